/*
 * Describes the Audio to Midi module in one record, with its code, caption, factory and image
 * checks, and hands that to the registry.
 */
#include "AudioModuleTypes.h"

#include "DatPitchToMidi.h"
#include "InOutSaveImage.h"

namespace zelvo {

void RegisterAudioModuleTypes(ModuleTypeRegistry& registry) {
    ModuleTypeInfo tracker;
    tracker.code = kTypePitchToMidi;
    tracker.menuCaption = "Audio to Midi";
    tracker.makeModule = [](ZelvoEngine& e) -> MidiModul* { return new DatPitchToMidi(e); };
    // Top and left, as a Midi Thru stores them.
    tracker.imageProblem = ThruSaveImage::Problem;
    tracker.ownParameters = 0;
    tracker.makeImageCheck = [](ZelvoEngine&) -> ImageCheck { return CheckThruImage; };
    // The record is moved from here, so a further type needs its own.
    registry.Register(std::move(tracker));
}

}  // namespace zelvo
