#include "PlayerPanels.h"

#include "GUIPlayer.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"
#include "SyncBoundControls.h"

namespace zelvo {

void RegisterPlayerPanels(ModuleTypeRegistry& registry) {
    if (ModuleTypeInfo* t = registry.Find(kTypePlayer))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUIPlayer(&room); };
    // The editor's long-number fields bind to the tracks' parameters.
    InstallLinkedFieldBinding();
}

}  // namespace zelvo
