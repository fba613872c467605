#pragma once
// The voice mixer: 1000 voices playing audio notes into the output half being prepared,
// each placed to the sample within its buffer, panned and faded, and the output stage
// that limits a half and writes it to the driver's first two output channels. Threads:
// producers (AddNote, AddNoteWithSamples, UpdateLength, HandOver, ReleaseOwner, Clear)
// on any thread: each only queues a command on its thread's ring, which Mix drains at its
// start, so the voices are the audio thread's alone. Mix, Envelope and the output stage
// on the audio thread, inside a grace-period read section: they never allocate, free,
// lock or wait; notes that finished go to the park list, which the slow thread empties.
// AllocateHalves on the GUI thread while no stream runs.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "Asio_IO_Info.h"
#include "Clock.h"
#include "EineAudioNote.h"
#include "ParkedNoteList.h"
#include "VoiceCommandRings.h"

namespace zelvo {

class MidiModul;

// One voice of the mixer.
struct AudioVoice {
    int32_t pan = 0;
    int32_t remaining = 0;     // samples still to play
    int32_t queuedLength = 0;  // the note's sample count when it was queued
    int32_t start = 0;         // engine tick at which it sounds; 0 = the voice is free
    const float* samples = nullptr;
    int32_t position = 0;          // the next sample to play
    int32_t fadeInCounter = 0;     // 0: no fade-in running; else its step 1..199
    int32_t fadeOutPosition = -1;  // -1: no fade-out; else the position after which it runs
    int32_t owner = 0;
    EineAudioNote* note = nullptr;
    bool freeNote = false;  // the note goes to the park list when the voice ends
    uint64_t ticket = 0;    // names the voice for length updates and hand-overs
};

// The voice mixer: 1000 voices mixed into the output half being prepared.
class AudioVoiceRing {
public:
    static constexpr int kVoices = 1000;
    static constexpr int kFadeLength = 200;

    AudioVoiceRing(Asio_IO_Info& stream, const Clock& clock, ParkedNoteList& parked,
                   const std::atomic<MidiModul*>& outModule);
    AudioVoiceRing(const AudioVoiceRing&) = delete;
    AudioVoiceRing& operator=(const AudioVoiceRing&) = delete;
    // The GUI thread, no stream running: notes still queued or playing that were to be
    // freed go to the park list.
    ~AudioVoiceRing();

    // --- producers: any thread ---
    // Queues a whole note; it sounds one buffer and one tick after its start tick. A
    // note with free when finished 1 is the mixer's from here on. False when the
    // thread's ring is full: a note to be freed is parked, a kept one marked finished.
    bool AddNote(EineAudioNote* note);
    // As AddNote, but the voice plays `samples` (the first chunk of a streamed note),
    // and the note's voice ticket names the voice for UpdateLength and HandOver.
    bool AddNoteWithSamples(EineAudioNote* note, const float* samples);
    // The note's sample count changed after it was queued (the last chunk).
    void UpdateLength(EineAudioNote* note);
    // The producer gives up a note it queued and kept: the mixer parks it once its voice
    // has ended, or at once when it already has. Only for a note queued once. False when
    // the thread's ring is full: the producer still holds the note and may try again.
    bool HandOver(EineAudioNote* note);
    // Every live voice of the owner plays at most 300 more samples, fading out over the
    // last 200.
    void ReleaseOwner(int32_t owner);
    // Ends every voice at once.
    void Clear();

    // --- GUI thread, no stream running ---
    void AllocateHalves(int frames);

    // --- audio thread ---
    // Clears the half unless an Out module already wrote it, ends every voice when the
    // call is late, mixes every due voice into it and updates the current output module's
    // envelope and output level from its peak.
    void Mix(int half);
    // The next sample of a voice with its fades; read twice per frame (left, then right).
    float Envelope(AudioVoice& voice);
    // The output stage on a float half of 2 x frames samples: limits it with the current
    // output module's envelope, converts it in place and writes frame i's left and right
    // sample to the two channel buffers (right may be null). OutputInt for sample types
    // above 16, OutputInt16 for 16 and below; a type without a conversion writes nothing.
    void OutputInt(MidiModul* current, float* half, int frames, void* left, void* right, int32_t type);
    void OutputInt16(MidiModul* current, float* half, int frames, void* left, void* right, int32_t type);
    // Half 0 or 1; null before AllocateHalves or for any other number.
    float* Half(int half);
    int HalfSamples() const { return static_cast<int>(halves_[0].size()); }
    // Marks the calling thread as the mixer's: its own commands go to a ring kept for it.
    VoiceCommandRings::MixerScope Scope() { return VoiceCommandRings::MixerScope(commands_); }

    // 1 when an Out module has written this call's output half; cleared by every mix.
    bool prefilled = false;
    float limiterDivisor = 1.0f;  // the output stage's previous divisor

    // Read by tests on the mixer's thread.
    const AudioVoice& Voice(int slot) const { return voices_[static_cast<size_t>(slot)]; }
    int WriteIndex() const { return writeIndex_; }
    int ReadIndex() const { return readIndex_; }

private:
    bool Queue(EineAudioNote* note, const float* samples);
    void Apply(const VoiceCommand& c);
    void ApplyAdd(const VoiceCommand& c);
    AudioVoice* FindVoice(uint64_t ticket);
    void EndVoice(AudioVoice& voice);
    void ClearVoices();
    void MixVoice(AudioVoice& voice, float* out, int frames, int64_t callUs, int32_t rate);
    void Limit(MidiModul* current, float* half, int count);
    template <class Visit>
    void ForEachSlot(Visit&& visit);

    Asio_IO_Info& stream_;
    const Clock& clock_;
    ParkedNoteList& parked_;
    const std::atomic<MidiModul*>& outModule_;
    VoiceCommandRings commands_;
    std::atomic<uint64_t> nextTicket_{1};
    std::array<AudioVoice, kVoices> voices_{};
    std::vector<float> halves_[2];
    int writeIndex_ = 0;  // the slot used last
    int readIndex_ = 0;   // the first slot that may hold a live voice
};

}  // namespace zelvo
