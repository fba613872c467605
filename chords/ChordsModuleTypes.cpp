#include "ChordsModuleTypes.h"

#include "DatHarmony.h"
#include "DatPlayMidiChords.h"
#include "InOutSaveImage.h"
#include "NumericHelpers.h"
#include "ZelvoEngine.h"

namespace zelvo {

void RegisterChordsModuleTypes(ModuleTypeRegistry& registry) {
    ModuleTypeInfo chords;
    chords.code = kTypeMidiChords;
    chords.menuCaption = "Midi Chords";
    chords.makeModule = [](ZelvoEngine& e) -> MidiModul* {
        ProbeMemory(sizeof(DatPlayMidiChords));
        return new DatPlayMidiChords(e);
    };
    // The panel's image is its position alone, laid out as the Thru panel's.
    chords.imageProblem = ThruSaveImage::Problem;
    chords.makeImageCheck = [](ZelvoEngine&) -> ImageCheck { return CheckThruImage; };
    chords.ownParameters = 0;
    registry.Register(std::move(chords));

    ModuleTypeInfo harmony;
    harmony.code = kTypeHarmony;
    harmony.makeModule = [](ZelvoEngine& e) -> MidiModul* {
        ProbeMemory(sizeof(DatHarmony));
        return new DatHarmony(e);
    };
    // Its image is the Thru panel's: int32 top, int32 left.
    harmony.imageProblem = ThruSaveImage::Problem;
    harmony.makeImageCheck = [](ZelvoEngine&) -> ImageCheck { return CheckThruImage; };
    harmony.ownParameters = 0;
    registry.Register(std::move(harmony));
}

}  // namespace zelvo
