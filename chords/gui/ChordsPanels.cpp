/*
 * Hands the type registry a factory for each of the two chord modules' panels; a type that the
 * registry does not find is skipped without an error.
 */
#include "ChordsPanels.h"

#include "GUIHarmony.h"
#include "GUIPlayMidiChords.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"

namespace zelvo {

void RegisterChordsPanels(ModuleTypeRegistry& registry) {
    if (ModuleTypeInfo* t = registry.Find(kTypeMidiChords))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUIPlayMidiChords(&room); };
    if (ModuleTypeInfo* t = registry.Find(kTypeHarmony))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUIHarmony(&room); };
}

}  // namespace zelvo
