/*
 * Records one channel of the input into a ring of samples, cut into segments of sound, and tells
 * the note memory which notes have lost theirs. StoreBlock opens a segment when the input passes
 * the gate and closes it after a stretch of quiet or at the ring's end; CloseSegment keeps it or
 * rewinds over it. Kept segments lie between oldest_ and current_, and the oldest one's time is
 * published as the horizon. ApplyHorizon takes the horizon and the release requests over through
 * atomics and clears the audio of the notes concerned.
 */
#include "AudioMemory.h"

#include <cmath>
#include <new>

#include "Asio_IO_Info.h"
#include "Memory.h"
#include "NumericHelpers.h"
#include "UserDialogs.h"

namespace zelvo {

AudioMemory::SampleAllocator AudioMemory::WithinFreeMemory(uint64_t availableBytes) {
    return [availableBytes](int32_t n) {
        const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(std::atomic<float>);
        if (availableBytes != 0 && bytes > availableBytes) return Samples();
        return Samples(new (std::nothrow) std::atomic<float>[static_cast<size_t>(n)]);
    };
}

AudioMemory::AudioMemory(ListenerOwner* owner, int32_t samples, const Asio_IO_Info* stream,
                         UserDialogs* dialogs, const SampleAllocator& allocate)
    : owner_(owner), segments_(std::make_unique<AudioSegment[]>(kAudioSegments)), stream_(stream) {
    const SampleAllocator& alloc = allocate ? allocate : WithinFreeMemory(AvailableMemoryBytes());
    int32_t n = IMax(samples, kAudioMinimumSamples);
    // Halves the request until a ring fits, with the minimum M as the last size tried: a request
    // of 3M goes 3M, 1.5M, M (0.75M is raised), then ends as 0 with no buffer, which StoreBlock
    // tests for.
    for (;;) {
        buffer_ = alloc(n);
        if (buffer_) break;
        if (dialogs != nullptr)
            dialogs->MessageBox("Not enough RAM for audio-memory, I try again with 50%", "Message",
                                DialogButtons::Ok);
        if (n <= kAudioMinimumSamples) {
            n = 0;  // not even the smallest ring: the Listener records no audio
            break;
        }
        n = IMax(kAudioMinimumSamples, n / 2);
    }
    capacity_ = n;
    maxSegmentLength_ = n;
    // Counts up towards 0, so fill_ + maxSegmentLength_ is the segment's length so far: with a
    // ring of 1000, 300 stored samples give -700 and a length of 300.
    fill_ = -n;
    if (stream != nullptr) {
        sampleRate_ = stream->sampleRate.load(std::memory_order_relaxed);
        onsetGate_ = releaseGate_ = stream->inputGate.load(std::memory_order_relaxed);
    } else {
        onsetGate_ = releaseGate_ = kDefaultInputGate;
    }
}

AudioMemory::~AudioMemory() = default;

// Starts over in the same buffer. The stream is kept by pointer and read again in StoreBlock, so
// it must outlive that use. The old samples stay, but releaseAll_ makes the next ApplyHorizon
// clear the notes' audio.
void AudioMemory::PrepareStream(const Asio_IO_Info& stream) {
    stream_ = &stream;
    sampleRate_ = stream.sampleRate.load(std::memory_order_relaxed);
    onsetGate_ = releaseGate_ = stream.inputGate.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < kAudioSegments; ++i) {
        AudioSegment& s = segments_[static_cast<size_t>(i)];
        s.start = 0;
        s.length = 0;
        s.peak = 0.0f;
        s.timeMs = 0;
        s.noteIndex = -1;
        s.note = nullptr;
    }
    fill_ = -maxSegmentLength_;
    releaseCountdown_ = 5000;
    recording_ = 0;
    wrapped_ = 0;
    segmentPeak_ = 0.0f;
    closedAtLimit_ = false;
    current_ = 0;
    oldest_ = 0;
    kept_ = 0;
    position_.store(0, std::memory_order_release);
    horizonTimeMs_.store(0, std::memory_order_release);
    overwrites_.fetch_add(1, std::memory_order_acq_rel);
    releaseAll_.store(true, std::memory_order_release);
}

// Needs position_ below capacity_, which StoreBlock ensures by closing the segment once the end is
// reached. The sample is written before the position is released, so a reader that acquires the
// position sees it. The separate load and store allow for one writing thread only.
void AudioMemory::Store(float x) {
    const int32_t p = position_.load(std::memory_order_relaxed);
    buffer_[static_cast<size_t>(p)].store(x, std::memory_order_relaxed);
    position_.store(p + 1, std::memory_order_release);
    ++fill_;
}

void AudioMemory::StoreBlock(const float* block, int count) {
    const int32_t rate = sampleRate_;
    if (!buffer_ || capacity_ < kAudioRecordingMinimum || rate <= 0 || block == nullptr) return;
    const int n = count / 2;
    frames_ = n;
    // The gate follows the setting while the stream runs.
    if (stream_ != nullptr) onsetGate_ = releaseGate_ = stream_->inputGate.load(std::memory_order_relaxed);
    const int64_t callTime = stream_ != nullptr ? stream_->CallTime() : 0;
    float blockPeak = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float x = block[2 * i];
        if (recording_ == 0) {
            // Only a positive sample above the gate opens a segment, and NaN does not. After a
            // close at the limit the next sample opens one at whatever level, so a long sound goes
            // on without a gap.
            if (!(x > onsetGate_) && !closedAtLimit_) continue;
            closedAtLimit_ = false;
            AudioSegment& s = Segment(current_);
            // The block's last frame counts as the call time: frame 0 of 480 at 48000 Hz is 479 *
            // 1000 / 48000 = 9 ms earlier.
            s.timeMs = static_cast<int32_t>(callTime - int64_t{n - i - 1} * 1000 / rate);
            s.noteIndex = -1;
            s.note = nullptr;
            s.start = position_.load(std::memory_order_relaxed);
            recording_ = 1;
            releaseCountdown_ = kAudioReleaseHold;
            segmentPeak_ = 0.0f;
            Store(x);
            // A segment may start one sample before the end of the ring.
            if (fill_ >= 0 || position_.load(std::memory_order_relaxed) >= capacity_) CloseSegment();
            continue;
        }
        Store(x);
        // NOLINTNEXTLINE(bugprone-branch-clone): the last close waits for the quiet countdown
        if (fill_ >= 0 || position_.load(std::memory_order_relaxed) >= capacity_) {
            CloseSegment();
        } else if (std::fabs(x) >= releaseGate_) {
            releaseCountdown_ = kAudioReleaseHold;
            blockPeak = FMax(blockPeak, std::fabs(x));
        } else if (--releaseCountdown_ <= 0) {
            CloseSegment();
        }
    }
    DropOverwrittenSegments();
    Publish();
    if (blockPeak > segmentPeak_) segmentPeak_ = blockPeak;
}

// Keeps the segment if its peak lies strictly between the gate and the clip level. Otherwise the
// position goes back by the samples stored, and the same entry is used again: begun at 200 and
// closed at 500, writing returns to 200.
void AudioMemory::CloseSegment() {
    const int32_t samples = fill_ + maxSegmentLength_;
    const int32_t position = position_.load(std::memory_order_relaxed);
    closedAtLimit_ = fill_ >= 0 || position >= capacity_;
    releaseCountdown_ = kAudioReleaseHold;
    recording_ = 0;
    AudioSegment& s = Segment(current_);
    if (segmentPeak_ < kAudioClipPeak && segmentPeak_ > onsetGate_) {
        s.length = samples - 1;
        s.peak = segmentPeak_;
        kept_ = 1;
        StartNextSegment();
    } else {
        // Clipped or silent: writing continues at its start, so the notes that point
        // into it lose their audio.
        position_.store(position - samples, std::memory_order_release);
        overwrites_.fetch_add(1, std::memory_order_acq_rel);
        const int32_t held = s.noteIndex;
        s.noteIndex = -1;
        s.note = nullptr;
        int32_t none = -1;
        // A release already waiting starts at an older note and covers this one.
        if (held != -1) releaseFrom_.compare_exchange_strong(none, held, std::memory_order_acq_rel);
    }
    fill_ = -maxSegmentLength_;
}

void AudioMemory::StartNextSegment() {
    current_ = current_ + 1;
    if (current_ >= kAudioCompactAt) CompactSegments();
    AudioSegment& next = Segment(current_);
    next.noteIndex = -1;
    next.note = nullptr;
    next.length = 0;
    const int32_t position = position_.load(std::memory_order_relaxed);
    if (position >= capacity_) {
        position_.store(0, std::memory_order_release);
        next.start = 0;
        wrapped_ = 1;
        overwrites_.fetch_add(1, std::memory_order_acq_rel);
        DropOverwrittenSegments();
        Publish();
    } else {
        next.start = position;
    }
}

// Shifts the segments down until the oldest is in slot 0: with oldest_ 3, slot k moves to k - 3.
// Going upwards, no segment is overwritten before it has moved. With oldest_ at 0 a shift would
// free nothing, so the table starts over.
void AudioMemory::CompactSegments() {
    const int32_t oldest = oldest_;
    if (oldest == 0) {
        current_ = 0;
        return;
    }
    for (int32_t k = oldest; k <= kAudioCompactAt; ++k) {
        AudioSegment& to = Segment(k - oldest);
        const AudioSegment& from = Segment(k);
        to.start = from.start.Load();
        to.length = from.length.Load();
        to.peak = from.peak.Load();
        to.timeMs = from.timeMs.Load();
        to.noteIndex = from.noteIndex.Load();
        to.note = from.note.Load();
    }
    current_ = current_ - oldest;
    oldest_ = 0;
}

// Drops the oldest segment while its start is no further ahead than the block's frames plus the
// next segment's length. With 480 frames and a next length of 1200, a start 2000 samples ahead
// stays and one 1600 ahead goes. Once the segment at sample 0 is the oldest, nothing older lies
// ahead and wrapped_ goes off.
void AudioMemory::DropOverwrittenSegments() {
    const int32_t frames = frames_;
    const int32_t position = position_.load(std::memory_order_relaxed);
    while (wrapped_ != 0) {
        const int32_t oldest = oldest_;
        if (oldest >= current_) break;
        const int32_t next = oldest + 1;
        const int64_t ahead = int64_t{Segment(oldest).start} - position;
        if (ahead > int64_t{frames} + Segment(next).length) break;
        oldest_ = next;
        if (Segment(next).start == 0) wrapped_ = 0;
    }
}

void AudioMemory::Publish() {
    horizonTimeMs_.store(Segment(oldest_).timeMs, std::memory_order_release);
}

void AudioMemory::ApplyHorizon(Memory& memory) {
    if (releaseAll_.exchange(false, std::memory_order_acq_rel)) {
        for (int32_t i = 0; i < memory.Capacity; ++i)
            if (memory.Notes[static_cast<size_t>(i)].HasAudio()) memory.ClearNoteAudio(i);
        memory.OldestAudioNote = -1;
    }
    const int32_t from = releaseFrom_.exchange(-1, std::memory_order_acq_rel);
    if (from != -1) ReleaseNotesFrom(memory, from);
    ReleaseOverwrittenNotes(memory);
}

// Walks from the oldest note with audio towards the newest, clearing notes that began before the
// horizon. It stops at the first later one, which relies on the notes being in time order. If even
// the newest is too early, OldestAudioNote becomes -1.
void AudioMemory::ReleaseOverwrittenNotes(Memory& memory) {
    int32_t i = memory.OldestAudioNote;
    if (i < 0 || i > memory.LastIndex) return;
    const int32_t horizon = HorizonTimeMs();
    const int32_t newest = memory.WriteIndex;
    for (int32_t steps = 0; steps <= memory.Capacity; ++steps) {
        EineMemoryNote& note = memory.Notes[static_cast<size_t>(i)];
        if (i == newest) {
            if (note.TimeMs < horizon) {
                if (note.HasAudio()) memory.ClearNoteAudio(i);
                memory.OldestAudioNote = -1;
            }
            return;
        }
        if (note.TimeMs == 0 || note.TimeMs >= horizon) return;
        if (note.HasAudio()) memory.ClearNoteAudio(i);
        if (i >= memory.LastIndex) {
            i = 0;
            if (newest != 0) return;
        } else {
            ++i;
        }
    }
}

// Clears audio from the given note up to and including the newest. A slot with TimeMs 0 ends the
// walk, and the step limit keeps it to one round of the ring.
void AudioMemory::ReleaseNotesFrom(Memory& memory, int32_t index) {
    if (index < 0 || index > memory.LastIndex || memory.OldestAudioNote == -1) return;
    const int32_t stop = memory.NextSlot(memory.WriteIndex);
    int32_t i = index;
    for (int32_t steps = 0; steps < memory.Capacity; ++steps) {
        if (i == stop || memory.Notes[static_cast<size_t>(i)].TimeMs == 0) return;
        if (memory.Notes[static_cast<size_t>(i)].HasAudio()) memory.ClearNoteAudio(i);
        i = memory.NextSlot(i);
    }
}

}  // namespace zelvo
