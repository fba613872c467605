#pragma once
// The Audio to Midi module (DatPitchToMidi: the pitch-to-MIDI data module): the engine of a
// module of type 6. Its audio input is tracked on the audio thread; the notes, pitch bends
// and breath controller found go through its timed queue, which the timer thread sends.
// Its input also leaves through the audio output, delayed to line up with the notes.
#include "MidiModul.h"

namespace zelvo {

// The Audio to Midi module's engine.
class DatPitchToMidi : public MidiModul {
public:
    explicit DatPitchToMidi(ZelvoEngine& engine);
    ~DatPitchToMidi() override;
};

}  // namespace zelvo
