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
    registry.Register(std::move(tracker));
}

}  // namespace zelvo
