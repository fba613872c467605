#pragma once
// A track's note emission: MIDI notes with their recorded curves, audio-note requests and
// chord voices, on the Player's main or the track's individual outputs; and the look-ups
// the Out module makes into the track's Listener memory. Slow thread (the look-ups run on
// the thread that delivers the Player's events, which is the slow thread too).
#include <cstdint>

#include "EineAudioNote.h"
#include "MidiChannelMessage.h"
#include "PA_Note.h"
#include "RememberedNoteLookup.h"

namespace zelvo {

class DatOnePlayerTrack;

// Turns a track's scheduled notes into output.
class TrackEmission {
public:
    explicit TrackEmission(DatOnePlayerTrack& track) : Track(track) {}

    // Emits one note of an event; `offset` is the note's pitch offset within its event.
    void EmitTrackNote(PA_Note r, int32_t offset);
    // First step of every algorithm pass: a pending release falls due.
    void StopCheck(const PA_Note& current);
    // The panel's "Cont."/"Wait" button. GUI thread.
    void SetHold(int32_t unused, bool hold);
    // Mutes the chord voices one by one. The thread that applies the value.
    void ApplyOneByOneMute(int32_t percent, int32_t order);
    // The Out module's look-ups, on the thread that delivers the Player's events.
    bool FindBestMemorySample(const AudioNoteRequest& request, RememberedNoteAudio& found);
    bool FindMemoryNoteForEvent(const MidiChannelMessage& event, RememberedNoteRef& found);

    DatOnePlayerTrack& Track;
};

}  // namespace zelvo
