#include "MidiInOut.h"

#include <algorithm>
#include <cmath>

#include "GracePeriod.h"
#include "NumericHelpers.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {
// Set by the Out module when it publishes a streamed note the mixer is to free; the
// streaming thread reads it instead of the note, which may be gone by then.
thread_local bool tlsNotePublished = false;
}  // namespace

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
    // Its own Modifier, made by the factory the program installs; not one of the room's
    // modules. Without a factory audio notes pass unchanged, as through an inactive one.
    if (engine.MakeOutModifier) modifier_ = engine.MakeOutModifier(engine);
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

bool MidiOutModul::ReceiveAudioNote(EineAudioNote* note) {
    // Without an audio engine nothing queues the note: its sender still holds it.
    AudioOutputLink* audio = engine_.AudioOutput.load(std::memory_order_acquire);
    if (audio == nullptr || note == nullptr) return false;
    audio->SetAudioOutModule(this);
    audio->AddNote(note);
    return true;
}

float* MidiOutModul::ProcessAudioNoteChunk(MidiModul* /*caller*/, EineAudioNote* note, float* samples,
                                           int& /*start*/, int& /*count*/, bool first, bool last) {
    AudioOutputLink* audio = engine_.AudioOutput.load(std::memory_order_acquire);
    if (audio == nullptr || note == nullptr) return nullptr;
    if (note->freeWhenFinished != 0) {
        if (last) {
            audio->SetAudioOutModule(this);
            tlsNotePublished = true;
            audio->AddNoteWithSamples(note, samples);
        }
        return nullptr;
    }
    if (first) {
        audio->SetAudioOutModule(this);
        audio->AddNoteWithSamples(note, samples);
    }
    if (last) audio->UpdateLength(note);
    return nullptr;
}

void MidiOutModul::ReceiveAudioNoteRequest(AudioNoteRequest* request) {
    if (request == nullptr) return;
    if (OnAudioThread()) {
        if (AudioOutputLink* audio = engine_.AudioOutput.load(std::memory_order_acquire))
            audio->SetAudioOutModule(this);
        deferred_.push(*request);
        engine_.WakeSlowThread();
        return;
    }
    ServeRequest(*request);
}

void MidiOutModul::SlowTick(int32_t /*tick*/) {
    deferred_.consume_all([this](const AudioNoteRequest& request) { ServeRequest(request); });
}

void MidiOutModul::ServeRequest(const AudioNoteRequest& request) {
    GracePeriod::ReadSection section;  // a memory replaced meanwhile outlives the copy
    if (AudioOutputLink* audio = engine_.AudioOutput.load(std::memory_order_acquire))
        audio->SetAudioOutModule(this);
    RememberedNoteLookup* lookup = engine_.RememberedNotes.load(std::memory_order_acquire);
    RememberedNoteAudio found;
    if (lookup == nullptr || !lookup->FindBestMemorySample(request, found)) return;
    // A forgotten or deleted memory plays nothing.
    if (found.note.Names() && !engine_.NoteSources.IsCurrent(found.note)) return;
    PlayRecordedNote(found, request);
}

void MidiOutModul::PlayRecordedNote(const RememberedNoteAudio& remembered, const AudioNoteRequest& request) {
    AudioOutputLink* audio = engine_.AudioOutput.load(std::memory_order_acquire);
    const double perTick = (audio != nullptr ? audio->SampleRate() : 0) * 0.005;
    // What the ring holds for the note bounds every read, whatever its link field says.
    const int32_t stored = remembered.ring != nullptr && remembered.ringSize > 0
                               ? std::clamp(remembered.count, 0, remembered.ringSize)
                               : 0;
    int32_t count = remembered.link >= 0 ? remembered.link
                                         : static_cast<int32_t>(std::trunc(remembered.length * perTick));
    if (request.length < remembered.length)
        count = static_cast<int32_t>(std::trunc(request.length * perTick));
    count = std::clamp(count, 0, stored);

    auto* note = new EineAudioNote;
    note->sampleCount = count;
    note->samples.assign(static_cast<size_t>(count), 0.0f);
    // The mixer frees it once it has played: set before anything can publish it.
    note->freeWhenFinished = 1;
    note->start = request.dueTick;
    note->pitch = request.pitch;
    note->velocity = request.velocity;
    note->length = request.length;
    note->pan = request.pan;
    note->fadeIn = request.fadeIn;
    note->fadeOut = request.fadeOut;
    note->pitchOffset = request.pitchOffset;
    note->percent = request.percent;
    note->madeFromRequest = 1;
    // What was recorded, so the own Modifier shapes the sound from it to what was asked.
    note->recordedPitch = remembered.pitch;
    note->recordedVelocity = remembered.velocity;
    note->recordedLength = remembered.length;
    note->owner = request.owner;
    if (remembered.marks != nullptr) {
        const auto within = [&](const NoteMark& m) { return m.time <= note->length; };
        std::copy_if(remembered.marks->pitchBends.begin(), remembered.marks->pitchBends.end(),
                     std::back_inserter(note->marks.pitchBends), within);
        std::copy_if(remembered.marks->controllers.begin(), remembered.marks->controllers.end(),
                     std::back_inserter(note->marks.controllers), within);
    }

    // Whole chunks, then the final call with what is left (possibly nothing); each sample
    // is copied and passed once.
    tlsNotePublished = false;
    float* samples = note->samples.data();
    int start = 0;
    bool first = true;
    const auto copy = [&](int from, int n) {
        for (int i = from; i < from + n; ++i) samples[i] = remembered.At(i);
    };
    for (; count - start >= chunkSize; start += chunkSize, first = false) {
        copy(start, chunkSize);
        PassAudioNoteChunk(this, this, note, samples, start, chunkSize, first, false);
    }
    copy(start, count - start);
    PassAudioNoteChunk(this, this, note, samples, start, count - start, first, true);
    if (!tlsNotePublished) delete note;
    tlsNotePublished = false;
}

std::vector<MidiModul*> MidiOutModul::OwnModules() const {
    if (modifier_ == nullptr) return {};
    return {modifier_.get()};
}

void MidiOutModul::Receive(MidiChannelMessage* event) {
    // A player track names the remembered note whose marks go with the event; one that
    // names only itself has the note found in its Listener's memory now.
    const bool curves = event->replayPitchBendMarks != 0 || event->replayControllerMarks != 0;
    if (curves && event->sourceTrack != 0 && !event->rememberedNote.Names()) {
        if (RememberedNoteLookup* lookup = engine_.RememberedNotes.load(std::memory_order_acquire))
            lookup->FindMemoryNoteForEvent(*event, event->rememberedNote);
    }
    const int32_t steps = IClamp(1, 3, event->length / 20);
    if (event->sendAsMidi != 0) {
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
    if (event->rememberedNote.Names()) engine_.OutputSchedule.ScheduleRememberedNote(*event, true);
}

MidiThruModul::MidiThruModul(ZelvoEngine& engine) : MidiModul(engine) {
    type = kTypeThru;
    forwardAudio = 1;
}

}  // namespace zelvo
