#include "PlayerPanels.h"

#include "GUIPlayer.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"
#include "PlayerRemoteEditor.h"
#include "SyncBoundControls.h"

namespace zelvo {

void RegisterPlayerPanels(ModuleTypeRegistry& registry) {
    if (ModuleTypeInfo* t = registry.Find(kTypePlayer))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUIPlayer(&room); };
    // The editor's long-number fields bind to the tracks' parameters.
    InstallLinkedFieldBinding();
    // The real-time control buttons of its parameters open its real-time control editors.
    PlayerRemoteEditor::InstallEditorHooks();
}

}  // namespace zelvo
