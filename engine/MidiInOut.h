#pragma once
// The modules that connect a room to the outside: the Audio/Midi In and Out modules and
// Midi Thru. Threads as in MidiModul: Receive and ReceiveControl run on the delivering
// thread, ReceiveAudio and ProcessAudio on the audio thread (no lock, no allocation), the
// rest on the GUI thread.
#include <memory>

#include "MidiModul.h"

namespace zelvo {

class Modifier;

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
    // A whole audio note: queued with the voice mixer. The delivering thread.
    void ReceiveAudioNote(EineAudioNote* note) override;
    // A streamed note: queued with its first chunk, its length settled with the last.
    float* ProcessAudioNoteChunk(MidiModul* caller, EineAudioNote* note, float* samples, int& start,
                                 int& count, bool first, bool last) override;
    // Copies the first block of a driver call into the output half being prepared and
    // adds the later ones. The audio thread.
    void MixIntoOutputBuffer(const float* block, int count);

    Modifier& OwnModifier() { return *modifier_; }
    std::vector<MidiModul*> OwnModules() const override;

private:
    std::unique_ptr<Modifier> modifier_;
};

// The Midi Thru module: passes notes, control and audio on unchanged.
class MidiThruModul final : public MidiModul {
public:
    explicit MidiThruModul(ZelvoEngine& engine);
    void Receive(MidiChannelMessage* event) override { SendToOutput(event); }
    void ReceiveControl(MidiChannelMessage* event) override { SendToDataOutput(event); }
    void ReceiveAudio(float* block, int count) override { ReceiveAudioMixed(block, count); }
    void ProcessAudio(float* /*block*/, int /*count*/) override {}
};

}  // namespace zelvo
