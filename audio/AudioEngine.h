#pragma once
// The audio engine's state and its buffer callback: the stream record, the voice mixer
// with its park list, the current output module and the input's overload flag. One
// exists per engine; it installs itself as the engine's audio output while it lives and
// must outlive every stream and engine thread that can reach it.
//
// Threads: PrepareStream on the GUI thread while no stream runs (between the driver's
// buffer creation and its Start); BufferSwitch (through AsioBufferSwitchTimeInfo) on the
// driver's thread; FreeParkedAudioNotes on the slow thread; the AudioOutputLink
// operations on the threads each names.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "AsioHostState.h"
#include "Asio_IO_Info.h"
#include "AudioOutputLink.h"
#include "AudioVoiceRing.h"
#include "ParkedNoteList.h"

namespace zelvo {

class ZelvoEngine;
class MidiModul;

inline constexpr int32_t kOverloadHoldCalls = 150;  // calls silenced after an input overload

// The audio engine: stream record, voice mixer, parked notes and the buffer callback.
class AudioEngine final : public AudioOutputLink {
public:
    explicit AudioEngine(ZelvoEngine& engine);
    ~AudioEngine() override;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Sizes the stream for the driver the host has set up (its preferred buffer size and
    // rate): the stream record, the input and scratch blocks, the mixer's output halves
    // and every module's audio blocks. False, leaving the stream unprepared (no call does
    // anything but clear the outputs), when the size or rate cannot be used.
    bool PrepareStream(const AsioHostState& host);

    // One buffer switch of half 0 or 1: the whole audio path of one driver buffer.
    // `time`, when the driver gave one, dates its first frame.
    void BufferSwitch(const AsioHostState& host, int32_t half, const AsioTime* time = nullptr);

    // Frees the notes the mixer has finished with; returns how many. The slow thread.
    size_t FreeParkedAudioNotes() override { return ParkedAudioNotes.FreeAll(); }
    bool HasParkedAudioNotes() const override { return !ParkedAudioNotes.Empty(); }

    // AudioOutputLink.
    void SetAudioOutModule(MidiModul* m) override;
    void MixIntoOutputBuffer(const float* block, int count) override;
    void AddNote(EineAudioNote* note) override { AudioVoices.AddNote(note); }
    void AddNoteWithSamples(EineAudioNote* note, const float* samples) override {
        AudioVoices.AddNoteWithSamples(note, samples);
    }
    void UpdateLength(EineAudioNote* note) override { AudioVoices.UpdateLength(note); }
    void ReleaseOwner(int32_t owner) override { AudioVoices.ReleaseOwner(owner); }
    void ForgetModule(const MidiModul* m) override;
    int32_t SampleRate() const override { return Stream.sampleRate.load(std::memory_order_relaxed); }
    const Asio_IO_Info* StreamRecord() const override { return &Stream; }

    Asio_IO_Info Stream;
    ParkedNoteList ParkedAudioNotes;
    // The Out module that last passed audio or an audio note; its envelope drives the
    // output limiter. Engine threads set it, the audio thread reads it, inside read sections.
    std::atomic<MidiModul*> AudioOutModule{nullptr};
    AudioVoiceRing AudioVoices;
    // 1 from an input overload until the input recovers. The audio thread writes.
    std::atomic<int32_t> InputOverload{0};

private:
    // The engine's audio gate setting into the stream record.
    void CopyInputGate();
    void ReadInput(const AsioHostState& host, MidiModul& in, int inputs, int32_t half, int frames);
    void GuardOverload(MidiModul& in, float peak, int frames);

    ZelvoEngine& engine_;
};

// The driver's buffer-switch callback; `context` is the AsioHostState the host filled,
// whose `audio` names the AudioEngine. Its sample position dates the call. Returns null.
AsioTime* AsioBufferSwitchTimeInfo(void* context, AsioTime* time, int32_t half, int32_t directProcess);

}  // namespace zelvo
