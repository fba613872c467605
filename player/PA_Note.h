#pragma once
// The note record the player algorithms compute and hand to a track's note emission.
#include <cstdint>

namespace zelvo {

// One scheduled event's note (PA = player algorithm).
struct PA_Note {
    int32_t time = 0;  // start, engine tick
    int32_t pitch = 0;
    int32_t velocity = 0;
    int32_t length = 0;        // ticks
    int32_t noChord = 0;       // 1 = add no chord voices (replayed notes)
    int32_t chord = 0;         // 1 = the event is a chord
    int32_t deltaBefore = 0;   // ticks from the previous event's start
    int32_t deltaAfter = 0;    // ticks to the next event's start
    int32_t interval = 0;      // semitones to the previous event's pitch, absolute
    int32_t eventNumber = -1;  // the track's event counter at emission; -1 while computed
};

}  // namespace zelvo
