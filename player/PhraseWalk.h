#pragma once
// One step through a Listener's note ring, as the Player's walks take it, and where its
// newest group starts. A walk ends at -1 and never takes more than one ring length of
// steps (WalkSteps). Any thread.
#include <cstdint>

#include "PhraseSource.h"

namespace zelvo {

// The slot after i: i + 1 below the last slot; past it 0 once the ring has wrapped, else
// -1 (nothing lies beyond the newest note yet: the walk ends).
inline int32_t StepForward(const PhraseRing& ring, int32_t i) {
    if (i < 0 || ring.capacity <= 0) return -1;
    if (i < ring.capacity - 1) return i + 1;
    return ring.wrapped ? 0 : -1;
}

// The slot before i: i - 1; below slot 0 the last slot once the ring has wrapped. Before
// it wrapped slot 0 holds no note, so a step down from 1 ends the walk (-1).
inline int32_t StepBack(const PhraseRing& ring, int32_t i) {
    if (i < 0 || ring.capacity <= 0 || i >= ring.capacity) return -1;
    if (ring.wrapped) return i > 0 ? i - 1 : ring.capacity - 1;
    return i > 1 ? i - 1 : -1;
}

// Where the newest group starts: the first slot of the group in progress; once a group has
// closed, the slot the next one will start at, so that the slot after the newest finished
// note equals it until a new note comes.
inline int32_t NewestGroupStart(const PhraseRing& ring) {
    return ring.nextGroupStart;
}

// The most steps a walk may take: one ring length.
inline int32_t WalkSteps(const PhraseRing& ring) {
    return ring.capacity > 0 ? ring.capacity : 0;
}

}  // namespace zelvo
