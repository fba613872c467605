#include "PlayerModuleTypes.h"

#include "DatPlayer.h"
#include "NumericHelpers.h"
#include "PlayerSaveImage.h"

namespace zelvo {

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
    registry.Register(std::move(player));
}

}  // namespace zelvo
