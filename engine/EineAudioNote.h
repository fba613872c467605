#pragma once
// Audio notes: a piece of mono audio to sound at an engine tick (a metronome click, a
// remembered note a player track asked for), its pitch-bend and controller marks, and the
// request a player track sends to have a remembered note played. Threads: a note belongs
// to its producer until it is queued with the voice mixer; from then on the producer
// reads and writes only its play state (atomic) unless it kept the note (free when
// finished 0), and a note handed over for freeing is the mixer's alone.
#include <atomic>
#include <cstdint>
#include <vector>

#include "MidiChannelMessage.h"

namespace zelvo {

// The marks recorded with a note: its pitch bends and its controllers.
struct NoteInfo {
    std::vector<NoteMark> pitchBends;
    std::vector<NoteMark> controllers;
};

// Play states of a note.
inline constexpr int32_t kNoteNotQueued = 0;
inline constexpr int32_t kNoteQueued = 1;
inline constexpr int32_t kNoteFinished = 2;  // set only for notes the mixer does not free

// One audio note (eine = one).
struct EineAudioNote {
    EineAudioNote() { alive_.fetch_add(1, std::memory_order_relaxed); }
    // A deep copy that starts unqueued and kept by its producer.
    EineAudioNote(const EineAudioNote& other);
    EineAudioNote& operator=(const EineAudioNote&) = delete;
    ~EineAudioNote() { alive_.fetch_sub(1, std::memory_order_relaxed); }

    // Notes alive at the moment: a note lost or freed twice shows in it.
    static int64_t Alive() { return alive_.load(std::memory_order_relaxed); }

    int32_t start = 0;     // engine tick at which the note is to sound
    int32_t pitch = 0;     // the MIDI note number it stands for
    int32_t velocity = 0;  // 0..127
    int32_t length = 0;    // in ticks
    NoteInfo marks;
    std::atomic<int32_t> playState{kNoteNotQueued};
    // 1: the mixer hands the note to the slow thread for freeing once it has played;
    // 0: the producer keeps it and may queue it again.
    int32_t freeWhenFinished = 0;
    // Names the voice AddNoteWithSamples queued it in, for length updates; 0 = none.
    uint64_t voiceTicket = 0;
    int32_t sampleCount = 0;     // samples that play; a whole note holds at least as many
    std::vector<float> samples;  // mono, at the driver's rate
    // The buffer an auxiliary module fills while the note streams through it; the note
    // owns it. On the last chunk it and `samples` trade places, so the samples a voice may
    // still be playing stay alive until the note itself is freed.
    std::vector<float> replacement;
    int32_t pan = 0;          // -100 left only .. 0 centre .. 100 right only
    int32_t fadeIn = 1;       // 1: fade in at the start
    int32_t fadeOut = 1;      // 1: fade out over the last 200 samples
    int32_t pitchOffset = 0;  // in 1/768 octave
    int32_t percent = 100;    // how much of the recorded pitch deviation a Modifier keeps
    int32_t madeFromRequest = 0;
    // The remembered note a request's note is made from, as recorded; -1: not known.
    int32_t recordedPitch = -1;
    int32_t recordedVelocity = -1;
    int32_t recordedLength = -1;
    int32_t owner = 0;  // the player track that asked for it; its voices are released together

    // The next parked note; the park list's link, so parking never allocates.
    EineAudioNote* parkedNext = nullptr;

private:
    static inline std::atomic<int64_t> alive_{0};
};

// A player track's request to have a remembered note played; filled field by field.
struct AudioNoteRequest {
    int32_t dueTick = 0;  // the tick at which the note is to sound
    int32_t pitch = 0;
    int32_t velocity = 0;
    int32_t length = 0;                       // in ticks
    const void* sourceReference = nullptr;    // the producer's note; carried, not read
    const void* alternativeMemory = nullptr;  // always null
    int32_t pan = 0;
    int32_t fadeIn = 1;
    int32_t fadeOut = 1;
    int32_t pitchOffset = 0;
    int32_t percent = 100;
    StableId sourceTrack = 0;  // the track whose Listener's memory is searched; 0: none
    int32_t memoryIndex = -1;  // a specific remembered note; -1: search
    int32_t owner = 0;
};

}  // namespace zelvo
