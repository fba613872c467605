/*
 * Gives the registered Modifier type the factory that builds its panel; a registry without that
 * type stays unchanged.
 */
#include "ModifierPanels.h"

#include "GUIModifier.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"

namespace zelvo {

void RegisterModifierPanels(ModuleTypeRegistry& registry) {
    if (ModuleTypeInfo* t = registry.Find(kTypeModifier))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUIModifier(&room); };
}

}  // namespace zelvo
