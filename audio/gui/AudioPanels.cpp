/*
 * Gives the kTypePitchToMidi entry a factory for its panel; if Find returns null, nothing is set
 * or reported.
 */
#include "AudioPanels.h"

#include "GUIPitchToMidi.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"

namespace zelvo {

void RegisterAudioPanels(ModuleTypeRegistry& registry) {
    if (ModuleTypeInfo* t = registry.Find(kTypePitchToMidi))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUIPitchToMidi(&room); };
}

}  // namespace zelvo
