/*
 * Gives the Listener's module type its panel factory, and does nothing when the registry holds no
 * such type.
 */
#include "ListenerPanels.h"

#include "GUIListener.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"

namespace zelvo {

void RegisterListenerPanels(ModuleTypeRegistry& registry) {
    if (ModuleTypeInfo* t = registry.Find(kTypeListener))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUILokalMemListener(&room); };
}

}  // namespace zelvo
