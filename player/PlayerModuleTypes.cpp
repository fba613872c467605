#include "PlayerModuleTypes.h"

#include "DatPlayer.h"
#include "GracePeriod.h"
#include "NumericHelpers.h"
#include "PlayerSaveImage.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// The room fuzz target's check of a stored Player image that passed the rules: read into a
// fresh Player as a panel reads it, saved, and that save reads back to the same bytes.
ImageCheck MakePlayerImageCheck(ZelvoEngine& engine) {
    return [&engine](const RoomModuleImage& stored) -> std::string {
        const auto readAndSave = [&engine](std::span<const uint8_t> image) {
            auto* player = new DatPlayer(engine);
            const int number = engine.AddModule(player);
            PlayerPanelImage panel = ReadPlayerImage(image, *player);
            panel.outputCount = player->IndividualOutputCount;
            std::vector<uint8_t> saved = WritePlayerImage(*player, panel);
            engine.DeleteModule(number);
            GracePeriod::Instance().Synchronize();
            return saved;
        };
        const std::vector<uint8_t> saved = readAndSave(stored.image);
        if (const std::string problem = PlayerImageProblem(saved); !problem.empty())
            return "saved Player image refused: " + problem;
        if (readAndSave(saved) != saved) return "Player image differs once read back";
        return {};
    };
}

}  // namespace

void RegisterPlayerModuleTypes(ModuleTypeRegistry& registry) {
    ModuleTypeInfo player;
    player.code = kTypePlayer;
    player.menuCaption = "Player";
    player.makeModule = [](ZelvoEngine& e) -> MidiModul* {
        ProbeMemory(sizeof(DatPlayer));
        return new DatPlayer(e);
    };
    // A damaged Player image refuses the room before any module is built.
    player.imageProblem = PlayerImageProblem;
    player.makeImageCheck = MakePlayerImageCheck;
    registry.Register(std::move(player));
}

}  // namespace zelvo
