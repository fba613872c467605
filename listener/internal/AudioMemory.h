#pragma once
// A Listener's audio memory: a mono ring of the audio the Listener receives, cut into
// segments at the input gate, so that a remembered note can point at the sound of its
// own onset.
//
// Threads: built, and prepared for a stream, on the GUI thread while no stream runs;
// StoreBlock and the segment steps on the audio thread, which neither allocates nor
// frees and never touches a remembered note: it publishes an overwrite horizon (the
// oldest live segment's time) and the note a discarded segment held. The slow thread
// reads both before it takes input in and clears the audio of the notes they cover
// (ReleaseOverwrittenNotes, ReleaseNotesFrom). Readers on other threads check the
// horizon before and after they copy samples (Memory::CopyNoteAudio).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "Relaxed.h"

namespace zelvo {

class ListenerOwner;
class Memory;
class UserDialogs;
struct Asio_IO_Info;
struct EineMemoryNote;

inline constexpr int32_t kAudioSegments = 1000;
inline constexpr int32_t kAudioCompactAt = 990;
inline constexpr int32_t kAudioReleaseHold = 8000;        // quiet samples that end a segment
inline constexpr int32_t kAudioMinimumSamples = 1000;     // the halving on failed allocation stops here
inline constexpr int32_t kAudioRecordingMinimum = 10000;  // a smaller ring records nothing
inline constexpr float kAudioClipPeak = 0.92f;            // a segment this loud is discarded

// One recorded stretch of audio in the sample ring. The audio thread writes it; the slow
// thread attaches the first note and reads start and time.
struct AudioSegment {
    Relaxed<int32_t> start;   // position in the sample ring
    Relaxed<int32_t> length;  // samples
    Relaxed<float> peak;
    Relaxed<int32_t> timeMs;
    Relaxed<int32_t> noteIndex{-1};  // the first remembered note attached; -1 = none
    Relaxed<EineMemoryNote*> note{nullptr};
};

// The ring of recorded input audio and its segment table.
class AudioMemory {
public:
    using Samples = std::unique_ptr<std::atomic<float>[]>;
    // Allocates a ring of n samples; null when that much memory cannot be had.
    using SampleAllocator = std::function<Samples(int32_t)>;
    // Refuses a ring larger than `availableBytes` (0: no bound), as a failed allocation
    // would: on a machine that promises memory it does not have, a ring past what is free
    // would otherwise be taken and zeroed whole. The default takes what the machine has free.
    static SampleAllocator WithinFreeMemory(uint64_t availableBytes);

    // GUI thread. Halves the capacity, with a message each time, until the ring can be
    // allocated, down to kAudioMinimumSamples (below that: no ring). `stream` and
    // `dialogs` may be null (no audio engine; no messages).
    AudioMemory(ListenerOwner* owner, int32_t samples, const Asio_IO_Info* stream, UserDialogs* dialogs,
                const SampleAllocator& allocate = {});
    ~AudioMemory();
    AudioMemory(const AudioMemory&) = delete;
    AudioMemory& operator=(const AudioMemory&) = delete;

    // GUI thread, while no stream runs: takes the rate and gate of the stream about to
    // start and starts the ring afresh; the audio recorded so far is released (the slow
    // thread clears the notes' references).
    void PrepareStream(const Asio_IO_Info& stream);

    // Audio thread: records the left channel of one interleaved stereo block of `count`
    // floats; nothing while no stream was prepared or the ring is below
    // kAudioRecordingMinimum.
    void StoreBlock(const float* block, int count);

    // Slow thread: clears the audio of notes older than the oldest live segment.
    void ReleaseOverwrittenNotes(Memory& memory);
    // Slow thread: clears the audio of the notes from `index` to the newest.
    void ReleaseNotesFrom(Memory& memory, int32_t index);
    // Slow thread, before input is taken in: applies what the audio thread published.
    void ApplyHorizon(Memory& memory);

    // Any thread.
    int32_t Capacity() const { return capacity_; }
    int32_t SampleRate() const { return sampleRate_.Load(); }
    int32_t WritePosition() const { return position_.load(std::memory_order_acquire); }
    bool Kept() const { return kept_.Load() != 0; }
    int32_t CurrentSegmentIndex() const { return current_.Load(); }
    int32_t OldestSegmentIndex() const { return oldest_.Load(); }
    const AudioSegment& Segment(int32_t i) const { return segments_[static_cast<size_t>(i)]; }
    AudioSegment& Segment(int32_t i) { return segments_[static_cast<size_t>(i)]; }
    // The time of the oldest live segment: audio of notes older than this may be gone.
    int32_t HorizonTimeMs() const { return horizonTimeMs_.load(std::memory_order_acquire); }
    // Counts every pass of the writer over old audio (a wrap, a discard, a fresh start):
    // a reader that sees it change while copying drops what it copied.
    uint32_t OverwriteCount() const { return overwrites_.load(std::memory_order_acquire); }
    // The note a discarded segment held, waiting for the slow thread; -1 = none.
    int32_t PendingRelease() const { return releaseFrom_.load(std::memory_order_acquire); }
    float Sample(int32_t position) const {
        return buffer_[static_cast<size_t>(position)].load(std::memory_order_relaxed);
    }
    float OnsetGate() const { return onsetGate_; }

private:
    void Store(float x);
    void CloseSegment();
    void CompactSegments();
    void DropOverwrittenSegments();
    void StartNextSegment();
    void Publish();

    ListenerOwner* owner_;
    int32_t capacity_ = 0;
    Relaxed<int32_t> sampleRate_;
    Samples buffer_;
    std::unique_ptr<AudioSegment[]> segments_;
    const Asio_IO_Info* stream_;

    // Audio thread only.
    int32_t fill_ = 0;  // counts up from minus the maximum length while recording
    int32_t releaseCountdown_ = 5000;
    int32_t recording_ = 0;
    float onsetGate_ = 0.0f;
    float releaseGate_ = 0.0f;
    int32_t maxSegmentLength_ = 0;
    int32_t wrapped_ = 0;
    float segmentPeak_ = 0.0f;
    bool closedAtLimit_ = false;
    int32_t frames_ = 0;  // frames of the block being stored

    // Written by the audio thread, read by others.
    Relaxed<int32_t> current_{0};
    Relaxed<int32_t> oldest_{0};
    Relaxed<int32_t> kept_{0};
    std::atomic<int32_t> position_{0};
    std::atomic<int32_t> horizonTimeMs_{0};
    std::atomic<uint32_t> overwrites_{0};
    std::atomic<int32_t> releaseFrom_{-1};
    // Set by PrepareStream: every note's audio is gone. The slow thread takes it.
    std::atomic<bool> releaseAll_{false};
};

}  // namespace zelvo
