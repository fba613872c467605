#pragma once
// How a Midi Out module finds the remembered note a request asks for: the player's
// search of its Listener's memory stands behind it. The audio it returns lies in a ring
// the audio thread keeps writing, so readers bound and wrap every index.
#include <cstdint>

#include "EineAudioNote.h"
#include "MidiChannelMessage.h"

namespace zelvo {

// A remembered note's recorded audio: `count` samples from `first`, wrapping at the end
// of a ring of `ringSize` samples.
struct RememberedNoteAudio {
    const float* ring = nullptr;
    int32_t ringSize = 0;
    int32_t first = 0;
    int32_t count = 0;                // samples stored for the note
    int32_t length = 0;               // in ticks
    int32_t pitch = -1;               // as recorded; -1: not known
    int32_t velocity = -1;            // as recorded; -1: not known
    int32_t link = -1;                // the sample count recorded with the note; negative: none
    const NoteInfo* marks = nullptr;  // null: none
    // The note in its Listener's memory: the Out module plays it only while that memory is
    // still in use. No handle: a note the lookup keeps alive itself.
    RememberedNoteRef note;

    // Sample i of the note (0 <= i < count), wherever it lies in the ring.
    float At(int32_t i) const {
        int64_t at = (int64_t{first} + i) % ringSize;
        if (at < 0) at += ringSize;
        return ring[at];
    }
};

// Finds the remembered note whose audio best fits a request, or whose curves go with an
// event (the player provides it).
class RememberedNoteLookup {
public:
    virtual ~RememberedNoteLookup() = default;
    // Fills `found` with the remembered note that best fits the request; false when the
    // memory holds none with audio. Only reads. The thread that serves the request.
    virtual bool FindBestMemorySample(const AudioNoteRequest& request, RememberedNoteAudio& found) = 0;
    // Names the remembered note whose recorded curves go with an event of the source track
    // it names; false when there is none. Only reads. The thread that delivers the event.
    virtual bool FindMemoryNoteForEvent(const MidiChannelMessage& /*event*/, RememberedNoteRef& /*found*/) {
        return false;
    }
};

}  // namespace zelvo
