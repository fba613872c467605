/*
 * Gives the type registered under kTypeTempo its panel factory; if the registry has no such type,
 * nothing is changed.
 */
#include "MetronomePanels.h"

#include "GUIMetronome.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"

namespace zelvo {

void RegisterMetronomePanels(ModuleTypeRegistry& registry) {
    if (ModuleTypeInfo* t = registry.Find(kTypeTempo))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUIMetronome(&room); };
}

}  // namespace zelvo
