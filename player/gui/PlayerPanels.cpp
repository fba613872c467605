#include "PlayerPanels.h"

#include "GUIPlayer.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"

namespace zelvo {

void RegisterPlayerPanels(ModuleTypeRegistry& registry) {
    if (ModuleTypeInfo* t = registry.Find(kTypePlayer))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUIPlayer(&room); };
}

}  // namespace zelvo
