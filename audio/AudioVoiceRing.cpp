/*
 * Plays audio notes as voices in a fixed ring of slots. Producers never touch the slots: each
 * request becomes a command, and Mix applies the waiting commands before it adds the due voices to
 * one interleaved stereo half. Mix also leaves the peak envelope in the output module, and the
 * output stage, called after it on the same half, limits by that envelope, converts in place and
 * splits the result into the two channel buffers. A voice that ends either parks its note for
 * freeing or marks it finished.
 */
#include "AudioVoiceRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ASIOConvertSamples.h"
#include "AsioDriver.h"
#include "MidiModul.h"

namespace zelvo {

namespace {

// A released voice plays 100 more samples at its level and then fades over kFadeLength, so both
// parts must fit in what remains.
constexpr int32_t kReleaseSamples = AudioVoiceRing::kFadeLength + 100;

// Slot after this one, wrapping from the last to 0: with 1000 voices, 999 is followed by 0.
int Next(int slot) {
    return slot + 1 == AudioVoiceRing::kVoices ? 0 : slot + 1;
}

}  // namespace

AudioVoiceRing::AudioVoiceRing(Asio_IO_Info& stream, const Clock& clock, ParkedNoteList& parked,
                               const std::atomic<MidiModul*>& outModule)
    : stream_(stream), clock_(clock), parked_(parked), outModule_(outModule) {}

// Commands still waiting are applied first, so that their notes get a slot and ClearVoices can
// park them or mark them finished; otherwise those notes would stay queued for good.
AudioVoiceRing::~AudioVoiceRing() {
    commands_.Drain([this](const VoiceCommand& c) { Apply(c); });
    ClearVoices();
}

// --- producers ---

bool AudioVoiceRing::Queue(EineAudioNote* note, const float* samples) {
    // The command is a snapshot of the note's settings, so later changes to the note don't reach
    // the voice except through UpdateLength. Only the sample pointer is kept: the buffer must stay
    // in place and hold `count` samples until the voice ends.
    if (note == nullptr) return false;
    VoiceCommand c;
    c.kind = VoiceCommand::kAdd;
    c.note = note;
    c.samples = samples;
    // A whole note never plays past what it holds, and a note without samples plays none.
    c.count = samples == nullptr ? 0
              : samples == note->samples.data()
                  ? std::min(note->sampleCount, static_cast<int32_t>(note->samples.size()))
                  : note->sampleCount;
    // A note with count 0 still takes a slot and ends when it falls due, so its play state is
    // completed like that of other notes.
    c.count = std::max(c.count, 0);
    c.pan = std::clamp(note->pan, -100, 100);
    c.owner = note->owner;
    c.fadeIn = note->fadeIn != 0;
    c.fadeOut = note->fadeOut != 0;
    c.freeWhenFinished = note->freeWhenFinished != 0;
    // One buffer and one tick after its start tick; never 0, which marks a free voice.
    c.start = std::max(note->start + stream_.bufferDuration.load(std::memory_order_relaxed) / 5 + 1, 1);
    c.ticket = nextTicket_.fetch_add(1, std::memory_order_relaxed);
    // Ticket and state are stored before the push. Once the command is in, the mixer may end the
    // voice at once, and a later store would overwrite "finished" with "queued" or touch a note
    // that was already parked.
    note->voiceTicket = c.ticket;
    note->playState.store(kNoteQueued, std::memory_order_release);
    if (commands_.Push(c)) return true;
    // The ring was full, so no voice will ever end this note; its ending is done here as EndVoice
    // would do it.
    if (c.freeWhenFinished) {
        parked_.Park(note);
    } else {
        note->playState.store(kNoteFinished, std::memory_order_release);
    }
    return false;
}

bool AudioVoiceRing::AddNote(EineAudioNote* note) {
    return Queue(note, note != nullptr ? note->samples.data() : nullptr);
}

bool AudioVoiceRing::AddNoteWithSamples(EineAudioNote* note, const float* samples) {
    return Queue(note, samples);
}

// Finds the voice by the ticket of the note's latest queueing; if that voice has already ended,
// the command has no effect.
void AudioVoiceRing::UpdateLength(EineAudioNote* note) {
    if (note == nullptr) return;
    VoiceCommand c;
    c.kind = VoiceCommand::kUpdateLength;
    c.ticket = note->voiceTicket;
    c.count = std::max(note->sampleCount, 0);
    c.fadeOut = note->fadeOut != 0;
    commands_.Push(c);
}

// Passes the freeing of a note to its voice, or to the parked list if the voice is gone by then.
// On false the command was not taken and the note still belongs to the caller.
bool AudioVoiceRing::HandOver(EineAudioNote* note) {
    if (note == nullptr) return false;
    VoiceCommand c;
    c.kind = VoiceCommand::kHandOver;
    c.note = note;
    c.ticket = note->voiceTicket;
    return commands_.Push(c);
}

void AudioVoiceRing::ReleaseOwner(int32_t owner) {
    VoiceCommand c;
    c.kind = VoiceCommand::kReleaseOwner;
    c.owner = owner;
    commands_.Push(c);
}

void AudioVoiceRing::Clear() {
    VoiceCommand c;
    c.kind = VoiceCommand::kClear;
    commands_.Push(c);
}

// --- mixer ---

void AudioVoiceRing::AllocateHalves(int frames) {
    // Two floats per frame: 256 frames give 512. Pointers obtained from Half earlier may dangle
    // afterwards, and 0 frames make Half return null.
    for (auto& h : halves_) h.assign(static_cast<size_t>(std::max(frames, 0)) * 2, 0.0f);
}

float* AudioVoiceRing::Half(int half) {
    if (half != 0 && half != 1) return nullptr;
    std::vector<float>& h = halves_[half];
    return h.empty() ? nullptr : h.data();
}

// Visits the slots from the read index through the write index, both included, so at least one:
// read 998 and write 1 give 998, 999, 0, 1. Free slots in between are visited too, so visitors
// test `start`.
template <class Visit>
void AudioVoiceRing::ForEachSlot(Visit&& visit) {
    for (int slot = readIndex_;; slot = Next(slot)) {
        visit(voices_[static_cast<size_t>(slot)]);
        if (slot == writeIndex_) break;
    }
}

void AudioVoiceRing::Apply(const VoiceCommand& c) {
    switch (c.kind) {
        case VoiceCommand::kAdd:
            ApplyAdd(c);
            break;
        case VoiceCommand::kUpdateLength:
            if (AudioVoice* v = FindVoice(c.ticket); v != nullptr && v->queuedLength != c.count) {
                // Only the difference is applied, whatever has played: queued 1000, played 400,
                // remaining 600; a new length of 700 leaves 600 - 300 = 300.
                v->remaining = std::max(0, v->remaining - (v->queuedLength - c.count));
                // A second update of the same length changes nothing.
                v->queuedLength = c.count;
                if (c.fadeOut) v->fadeOutPosition = std::max(0, c.count - kFadeLength);
            }
            break;
        case VoiceCommand::kHandOver:
            // The note is compared as well as the ticket, so that a voice never takes over a note
            // it doesn't play.
            if (AudioVoice* v = FindVoice(c.ticket); v != nullptr && v->note == c.note) {
                v->freeNote = true;
            } else {
                parked_.Park(c.note);
            }
            break;
        case VoiceCommand::kReleaseOwner:
            ForEachSlot([&](AudioVoice& v) {
                if (v.start == 0 || v.owner != c.owner) return;
                v.remaining = std::min(v.remaining, kReleaseSamples);
                // The fade then reaches zero at position + 100 + kFadeLength - 1, the last of
                // kReleaseSamples. Voices queued without a fade-out keep -1 and get none.
                if (v.fadeOutPosition != -1) v.fadeOutPosition = v.position + 100;
            });
            break;
        case VoiceCommand::kClear:
            ClearVoices();
            break;
    }
}

void AudioVoiceRing::ApplyAdd(const VoiceCommand& c) {
    const int next = Next(writeIndex_);
    AudioVoice& v = voices_[static_cast<size_t>(next)];
    // The 1001st note takes the oldest slot; the note it held is not lost.
    if (v.start != 0) EndVoice(v);
    // With every slot in use the read index stood on this one: it moves to the next
    // oldest, so the other 999 voices stay in the range the mixer visits.
    if (readIndex_ == next) readIndex_ = Next(next);
    v.note = c.note;
    v.pan = c.pan;
    v.remaining = c.count;
    v.queuedLength = c.count;
    v.samples = c.samples;
    v.owner = c.owner;
    v.start = c.start;
    v.fadeInCounter = c.fadeIn ? 1 : 0;
    // -1 means no fade-out. A note no longer than kFadeLength gets 0, which Envelope also treats
    // as none.
    v.fadeOutPosition = c.fadeOut ? std::max(0, c.count - kFadeLength) : -1;
    v.position = 0;
    v.freeNote = c.freeWhenFinished;
    v.ticket = c.ticket;
    writeIndex_ = next;
}

AudioVoice* AudioVoiceRing::FindVoice(uint64_t ticket) {
    AudioVoice* found = nullptr;
    // Ticket 0 belongs to free slots and must not match.
    if (ticket == 0) return found;
    ForEachSlot([&](AudioVoice& v) {
        if (v.start != 0 && v.ticket == ticket) found = &v;
    });
    return found;
}

// After the note is parked or marked finished it may be reused elsewhere, so it is not touched
// again. Zeroing `start` frees the slot, and zeroing the ticket keeps late commands from finding
// it.
void AudioVoiceRing::EndVoice(AudioVoice& v) {
    if (v.note != nullptr) {
        if (v.freeNote) {
            parked_.Park(v.note);
        } else {
            v.note->playState.store(kNoteFinished, std::memory_order_release);
        }
    }
    v.start = 0;
    v.remaining = 0;
    v.note = nullptr;
    v.ticket = 0;
}

void AudioVoiceRing::ClearVoices() {
    ForEachSlot([this](AudioVoice& v) {
        if (v.start != 0) EndVoice(v);
    });
}

// Has a side effect: each call during the fade-in advances its counter. MixVoice calls it once per
// channel, so the counter rises by two per frame and the fade-in spans about kFadeLength / 2
// frames. The fade-out depends on the position alone and is reached only after the fade-in has
// ended.
float AudioVoiceRing::Envelope(AudioVoice& v) {
    float s = v.samples[v.position];
    if (v.fadeInCounter != 0) {
        s = static_cast<float>(v.fadeInCounter) * s / static_cast<float>(kFadeLength);
        if (++v.fadeInCounter == kFadeLength) v.fadeInCounter = 0;
    } else if (v.position > v.fadeOutPosition && v.fadeOutPosition > 0) {
        // The factor is (kFadeLength - 2) / kFadeLength one sample past fadeOutPosition and 0 at
        // fadeOutPosition + kFadeLength - 1, the note's last sample.
        s = static_cast<float>(kFadeLength - v.position + v.fadeOutPosition - 1) * s /
            static_cast<float>(kFadeLength);
    }
    return s;
}

void AudioVoiceRing::MixVoice(AudioVoice& v, float* out, int frames, int64_t callUs, int32_t rate) {
    int64_t o = 0;
    // Position 0 means not yet started. Only then is the start aligned to the clock; later buffers
    // continue at their first frame.
    if (v.position == 0) {
        // Samples from the buffer's start to the voice's start, by the call's time to the
        // microsecond: rounded down to its tick, a click would wander by up to 5 ms.
        const double d = static_cast<double>(int64_t{v.start} * kMicrosPerTick - callUs) * rate * 1e-6;
        // With 5 ms ticks at 48000 Hz, a start one tick after the call gives 5000 * 48000 * 1e-6 =
        // 240 frames, one tick before gives -240. The clamp keeps the value within what llround
        // can return.
        o = std::llround(std::clamp(d, -1e15, 1e15));
        if (o < 0) {
            // Late: the late part is skipped and the rest sounds from the buffer's start.
            if (-o >= v.remaining) {
                EndVoice(v);
                return;
            }
            v.position += static_cast<int32_t>(-o);
            v.remaining -= static_cast<int32_t>(-o);
            o = 0;
        }
        // Rounding can put a due voice just past this buffer; its position stays 0, so the next
        // call computes the offset anew.
        if (o >= frames) return;
    }
    float left = 1.0f, right = 1.0f;
    // Panning lowers the opposite channel and leaves the other at full level: pan 50 gives left
    // 0.5, right 1.
    if (v.pan > 0) left = static_cast<float>((100 - v.pan) * 0.01);
    if (v.pan < 0) right = static_cast<float>((100 + v.pan) * 0.01);
    const int first = static_cast<int>(o);
    const int n = std::min(v.remaining, frames - first);
    for (int i = first; i < first + n; ++i) {
        const float l = Envelope(v);
        const float r = Envelope(v);
        out[2 * i] += l * left;
        out[2 * i + 1] += r * right;
        ++v.position;
    }
    v.remaining -= n;
    if (v.remaining <= 0) EndVoice(v);
}

void AudioVoiceRing::Mix(int half) {
    VoiceCommandRings::MixerScope scope(commands_);
    // Done before the buffer checks, so commands are applied even when there is nothing to mix
    // into.
    commands_.Drain([this](const VoiceCommand& c) { Apply(c); });
    const int frames = stream_.frames.load(std::memory_order_relaxed);
    float* out = Half(half);
    if (out == nullptr || frames <= 0 || HalfSamples() < 2 * frames) return;
    // When `prefilled` is set, the half's present contents are kept and the voices are added on
    // top.
    if (!prefilled) std::fill(out, out + 2 * frames, 0.0f);

    // Stall: a call that has already taken two buffers ends every voice. Measured in
    // microseconds, so a buffer shorter than 1 ms is not taken for 0 ms.
    const int64_t callUs = stream_.callTimeMicros.load(std::memory_order_relaxed);
    const int64_t bufferUs = stream_.BufferMicros();
    if (clock_.EngineMicros() - callUs > 2 * bufferUs) stream_.voiceResetRequest = 1;
    if (stream_.voiceResetRequest != 0) {
        ClearVoices();
        stream_.voiceResetRequest = 0;
    }

    // Drops ended voices from the front of the range. It stops at the write index, because
    // ForEachSlot needs one slot to visit.
    while (readIndex_ != writeIndex_ && voices_[static_cast<size_t>(readIndex_)].start == 0)
        readIndex_ = Next(readIndex_);
    const int32_t rate = stream_.sampleRate.load(std::memory_order_relaxed);
    ForEachSlot([&](AudioVoice& v) {
        // Due when its start lies before the end of this buffer's time span.
        if (v.start != 0 && callUs + bufferUs > int64_t{v.start} * kMicrosPerTick)
            MixVoice(v, out, frames, callUs, rate);
    });
    prefilled = false;

    float peak = 0.0f;
    for (int k = 0; k < 2 * frames; ++k) peak = std::max(peak, std::fabs(out[k]));
    if (MidiModul* m = outModule_.load(std::memory_order_acquire)) {
        float env = m->outputEnvelope.load(std::memory_order_relaxed);
        // The envelope rises to a new peak at once. From 5 up it halves per buffer, from 1 to 5 it
        // falls by 0.01 but not below the peak; below 0.99 Limit lowers it.
        if (peak > env) {
            env = peak;
        } else if (env >= 5.0f) {
            env = env / 2.0f;
        } else if (env >= 1.0f) {
            env = std::max(env - 0.01f, peak);
        }
        m->outputEnvelope.store(env, std::memory_order_relaxed);
        m->outputLevel.store(peak, std::memory_order_relaxed);
    }
}

// --- output stage ---

void AudioVoiceRing::Limit(MidiModul* current, float* half, int count) {
    if (current == nullptr) return;
    float env = current->outputEnvelope.load(std::memory_order_relaxed);
    if (env >= 0.99f) {
        env += 0.01f;
        if (env > limiterDivisor) {
            // A rising divisor is ramped so the gain doesn't jump: from 1.0 with envelope 2.0 it
            // climbs toward 2.01 over the block, and the next block goes on from 2.01. A falling
            // one takes effect only in the next block.
            const float step = (env - limiterDivisor) / static_cast<float>(count);
            for (int k = 0; k < count; ++k) half[k] /= limiterDivisor + static_cast<float>(k) * step;
        } else {
            for (int k = 0; k < count; ++k) half[k] /= limiterDivisor;
        }
        limiterDivisor = env;
    } else {
        limiterDivisor = 1.0f;
    }
    // Takes back the 0.01 added above, so a loud envelope is stored unchanged; a quiet one falls
    // by 0.01 per buffer.
    current->outputEnvelope.store(env - 0.01f, std::memory_order_relaxed);
    current->UpdateAudioLevelMeters();
}

namespace {

// Frame i's left and right samples, `width` bytes each, from a half converted in place.
void WriteChannels(const float* half, int frames, int width, void* left, void* right) {
    const auto* packed = reinterpret_cast<const unsigned char*>(half);
    auto* l = static_cast<unsigned char*>(left);
    auto* r = static_cast<unsigned char*>(right);
    // With width 3, frame 2 has its left sample at byte 12 and its right at byte 15. A null
    // channel is skipped.
    for (int i = 0; i < frames; ++i) {
        if (l != nullptr) std::memcpy(l + static_cast<ptrdiff_t>(i) * width, packed + 2 * i * width, width);
        if (r != nullptr)
            std::memcpy(r + static_cast<ptrdiff_t>(i) * width, packed + (2 * i + 1) * width, width);
    }
}

}  // namespace

void AudioVoiceRing::OutputInt(MidiModul* current, float* half, int frames, void* left, void* right,
                               int32_t type) {
    if (half == nullptr || frames <= 0) return;
    // Runs before the type is looked at, so envelope and meters advance even for a type that
    // writes nothing.
    Limit(current, half, 2 * frames);
    switch (type) {
        case kSampleInt24:
            // The conversion overwrites the floats, so afterwards the half can't be limited or
            // mixed into until Mix has cleared it.
            ASIOConvertSamples::FloatToInt24(half, 2 * frames);
            WriteChannels(half, frames, 3, left, right);
            break;
        case kSampleInt32:
            ASIOConvertSamples::FloatToInt32(half, 2 * frames);
            WriteChannels(half, frames, 4, left, right);
            break;
        case kSampleFloat32:
            WriteChannels(half, frames, 4, left, right);
            break;
        default:
            break;
    }
}

void AudioVoiceRing::OutputInt16(MidiModul* current, float* half, int frames, void* left, void* right,
                                 int32_t type) {
    if (half == nullptr || frames <= 0) return;
    Limit(current, half, 2 * frames);
    if (type != kSampleInt16) return;
    ASIOConvertSamples::FloatToInt16(half, 2 * frames);
    WriteChannels(half, frames, 2, left, right);
}

}  // namespace zelvo
