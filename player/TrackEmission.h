#pragma once
// A track's note emission: MIDI notes with their recorded curves, audio-note requests and
// chord voices, on the Player's main or the track's individual outputs; and the look-ups
// the Out module makes into the track's Listener memory. Slow thread (the look-ups run on
// the thread that delivers the Player's events, which is the slow thread too).
#include <cstdint>

#include "PA_Note.h"

namespace zelvo {

class DatOnePlayerTrack;

// Turns a track's scheduled notes into output.
class TrackEmission {
public:
    explicit TrackEmission(DatOnePlayerTrack& track) : Track(track) {}

    // Emits one note of an event; `offset` is the note's pitch offset within its event.
    void EmitTrackNote(PA_Note r, int32_t offset);

    DatOnePlayerTrack& Track;
};

}  // namespace zelvo
