#include "DatPitchToMidi.h"

namespace zelvo {

DatPitchToMidi::DatPitchToMidi(ZelvoEngine& engine) : MidiModul(engine) {
    type = kTypePitchToMidi;
    forwardAudio = 1;
}

DatPitchToMidi::~DatPitchToMidi() = default;

}  // namespace zelvo
