#include "ChordsPanels.h"

#include "GUIHarmony.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"

namespace zelvo {

void RegisterChordsPanels(ModuleTypeRegistry& registry) {
    if (ModuleTypeInfo* t = registry.Find(kTypeHarmony))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUIHarmony(&room); };
}

}  // namespace zelvo
