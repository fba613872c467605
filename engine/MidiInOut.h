#pragma once
// The modules that connect a room to the outside: the Audio/Midi In and Out modules and
// Midi Thru. Threads as in MidiModul: Receive and ReceiveControl run on the delivering
// thread, ReceiveAudio and ProcessAudio on the audio thread (no lock, no allocation), the
// rest on the GUI thread.
#include <boost/lockfree/spsc_queue.hpp>
#include <memory>

#include "EineAudioNote.h"
#include "MidiModul.h"
#include "RememberedNoteLookup.h"

namespace zelvo {

// The Audio/Midi In module: passes what the MIDI input plays on to its wires.
class MidiInModul final : public MidiModul {
public:
    explicit MidiInModul(ZelvoEngine& engine);
    void Receive(MidiChannelMessage* event) override { SendToOutput(event); }
    // The driver's input: its level on the meters, then along the audio wires.
    void ReceiveAudio(float* block, int count) override {
        UpdateAudioLevelMeters();
        SendAudio(block, count);
    }
    int32_t AudioOutputKind() const override { return kKindAudioFromIn; }
    bool IsRoomInput() const override { return true; }

protected:
    void Unpublishing() override;
};

// The Audio/Midi Out module: hands what reaches it to the MIDI output schedule.
class MidiOutModul final : public MidiModul {
public:
    explicit MidiOutModul(ZelvoEngine& engine);
    ~MidiOutModul() override;
    void Receive(MidiChannelMessage* event) override;
    void ReceiveControl(MidiChannelMessage* event) override { SendToDataOutput(event); }
    // Audio that reaches the module goes to the audio engine's output, and the module
    // becomes its current output module. The audio thread.
    void ReceiveAudio(float* block, int count) override;
    // A whole audio note: queued with the voice mixer, which takes it over. The delivering
    // thread. False without an audio engine.
    bool ReceiveAudioNote(EineAudioNote* note) override;
    // Plays the remembered note the request asks for. A note is never prepared on the
    // audio thread: a request arriving there waits for the slow thread (dropped when
    // kDeferredRequests already wait).
    void ReceiveAudioNoteRequest(AudioNoteRequest* request) override;
    // A streamed note. One the producer keeps is queued with its first chunk and its length
    // settled with the last; one to be freed when finished is whole by its last chunk and
    // published then, once, after which only the mixer touches it.
    float* ProcessAudioNoteChunk(MidiModul* caller, EineAudioNote* note, float* samples, int& start,
                                 int& count, bool first, bool last) override;
    // Serves the requests that arrived on the audio thread.
    void SlowTick(int32_t tick) override;
    bool ServesOnSlowThread() const override { return true; }
    bool WantsSlowTick() const override { return deferred_.read_available() > 0; }
    // Makes a note from the remembered one to the request's pitch, velocity and length and
    // streams it through the module in chunks of chunkSize; the serving thread.
    void PlayRecordedNote(const RememberedNoteAudio& remembered, const AudioNoteRequest& request);

    static constexpr size_t kDeferredRequests = 256;
    // Copies the first block of a driver call into the output half being prepared and
    // adds the later ones. The audio thread.
    void MixIntoOutputBuffer(const float* block, int count);

    // The module's own Modifier; null when the program installed no factory for it.
    MidiModul* OwnModifier() { return modifier_.get(); }
    std::vector<MidiModul*> OwnModules() const override;

private:
    void ServeRequest(const AudioNoteRequest& request);

    std::unique_ptr<MidiModul> modifier_;
    // Requests from the audio thread (its only producer) for the slow thread.
    boost::lockfree::spsc_queue<AudioNoteRequest, boost::lockfree::capacity<kDeferredRequests>> deferred_;
};

// The Midi Thru module: passes notes, control, audio notes, their requests and audio on
// unchanged.
class MidiThruModul final : public MidiModul {
public:
    explicit MidiThruModul(ZelvoEngine& engine);
    void Receive(MidiChannelMessage* event) override { SendToOutput(event); }
    void ReceiveControl(MidiChannelMessage* event) override { SendToDataOutput(event); }
    // Along the audio wires; what no receiver takes over is freed there, so the note is
    // always taken.
    bool ReceiveAudioNote(EineAudioNote* note) override {
        SendAudioNote(note);
        return true;
    }
    void ReceiveAudioNoteRequest(AudioNoteRequest* request) override { SendAudioNoteRequest(request); }
    void ReceiveAudio(float* block, int count) override { ReceiveAudioMixed(block, count); }
    void ProcessAudio(float* /*block*/, int /*count*/) override {}
};

}  // namespace zelvo
