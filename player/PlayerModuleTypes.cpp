#include "PlayerModuleTypes.h"

#include "DatPlayer.h"
#include "NumericHelpers.h"

namespace zelvo {

void RegisterPlayerModuleTypes(ModuleTypeRegistry& registry) {
    ModuleTypeInfo player;
    player.code = kTypePlayer;
    player.menuCaption = "Player";
    player.makeModule = [](ZelvoEngine& e) -> MidiModul* {
        ProbeMemory(sizeof(DatPlayer));
        return new DatPlayer(e);
    };
    // No image of a Player can be read yet: a room file that stores one is refused whole
    // rather than opened with default tracks in its place.
    player.imageProblem = [](std::span<const uint8_t> /*image*/) -> std::string {
        return "is a Player, which this program cannot read from room files yet";
    };
    player.refuseSaving = kPlayerNotSavedYet;
    registry.Register(std::move(player));
}

}  // namespace zelvo
