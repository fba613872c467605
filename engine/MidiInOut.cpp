#include "MidiInOut.h"

#include "Modifier.h"
#include "NumericHelpers.h"
#include "ZelvoEngine.h"

namespace zelvo {

Modifier::Modifier(ZelvoEngine& engine) : MidiModul(engine) {
    type = kTypeModifier;
}

Modifier::~Modifier() = default;

void Modifier::ReceiveControl(MidiChannelMessage* event) {
    MidiModul::ReceiveControl(event);
    if (event->status != kController || event->data1 != 6) return;
    lastController6.store(event->data2, std::memory_order_relaxed);
    PostNotification(1);
}

MidiInModul::MidiInModul(ZelvoEngine& engine) : MidiModul(engine) {
    engine.OpenMidiDevices();
    type = kTypeIn;
}

void MidiInModul::Unpublishing() {
    // With the input open, deleting the In module closes both devices until a new In or
    // Out module is made; without it the Out modules keep their output.
    engine_.CloseMidiDevices();
}

MidiOutModul::MidiOutModul(ZelvoEngine& engine) : MidiModul(engine) {
    engine.OpenMidiDevices();
    type = kTypeOut;
    ProbeMemory(sizeof(Modifier));
    modifier_ = std::make_unique<Modifier>(engine);  // not one of the room's modules
    auxiliary = modifier_.get();
}

MidiOutModul::~MidiOutModul() {
    if (AudioOutputLink* audio = engine_.AudioOutput.load(std::memory_order_acquire))
        audio->ForgetModule(this);
}

void MidiOutModul::ReceiveAudio(float* block, int count) {
    AudioOutputLink* audio = engine_.AudioOutput.load(std::memory_order_acquire);
    if (audio == nullptr) return;
    audio->SetAudioOutModule(this);
    MixIntoOutputBuffer(block, count);
}

void MidiOutModul::MixIntoOutputBuffer(const float* block, int count) {
    AudioOutputLink* audio = engine_.AudioOutput.load(std::memory_order_acquire);
    if (audio != nullptr && block != nullptr) audio->MixIntoOutputBuffer(block, count);
}

void MidiOutModul::ReceiveAudioNote(EineAudioNote* note) {
    // Without an audio engine nothing queues the note: its producer still holds it.
    AudioOutputLink* audio = engine_.AudioOutput.load(std::memory_order_acquire);
    if (audio == nullptr || note == nullptr) return;
    audio->SetAudioOutModule(this);
    audio->AddNote(note);
}

float* MidiOutModul::ProcessAudioNoteChunk(MidiModul* /*caller*/, EineAudioNote* note, float* samples,
                                           int& /*start*/, int& /*count*/, bool first, bool last) {
    AudioOutputLink* audio = engine_.AudioOutput.load(std::memory_order_acquire);
    if (audio == nullptr || note == nullptr) return nullptr;
    if (first) {
        audio->SetAudioOutModule(this);
        audio->AddNoteWithSamples(note, samples);
    }
    if (last) audio->UpdateLength(note);
    return nullptr;
}

std::vector<MidiModul*> MidiOutModul::OwnModules() const {
    return {modifier_.get()};
}

void MidiOutModul::Receive(MidiChannelMessage* event) {
    // A player track names the remembered note whose marks go with the event; until
    // players exist no event carries one.
    const NoteCurve* remembered = nullptr;
    const int32_t steps = IClamp(1, 3, event->length / 20);
    if (event->sendAsMidi != 0) {
        event->rememberedNote = remembered;
        engine_.OutputSchedule.Add(*event);
        const bool quiet = (event->status == kNoteOff || event->status > kNoteOn) &&
                           engine_.HeldInputNotes.load(std::memory_order_relaxed) > 0;
        if (!quiet) {
            const int32_t hold = event->dueTick + (event->status <= kNoteOn ? event->length : 1000);
            QueueMeter(kMeterSignalInput, event->data2, hold, steps);
        }
    }
    if (event->replayControllerMarks != 0 && event->sendAsMidi == 0)
        QueueMeter(kMeterSignalInput, 64, event->dueTick + event->length, steps);
    if (remembered != nullptr) engine_.OutputSchedule.ScheduleNoteCurves(*event, remembered, true);
}

MidiThruModul::MidiThruModul(ZelvoEngine& engine) : MidiModul(engine) {
    type = kTypeThru;
    forwardAudio = 1;
}

}  // namespace zelvo
