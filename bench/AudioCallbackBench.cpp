// The audio callback, whole: 64 frames at 48 kHz (1.33 ms per buffer; the callback should
// stay within a tenth of that) with live voices, the input through In and Out modules and
// the output stage; and the voice mixer alone with all 1000 voices live.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AudioRig.h"
#include "MidiInOut.h"

namespace zelvo {
namespace {

// Kept notes that all play one long shared sound, queued again whenever one has finished,
// so `count` voices stay live however long the benchmark runs.
struct LiveVoices {
    LiveVoices(test::AudioRig& rig, int count) : rig_(rig), sound(480000, 0.001f) {
        for (int i = 0; i < count; ++i) {
            auto note = std::make_unique<EineAudioNote>();
            note->sampleCount = static_cast<int32_t>(sound.size()) - 64 * (i % 50);
            note->pan = i % 2 == 0 ? -30 : 30;
            note->owner = i;
            notes.push_back(std::move(note));
        }
        for (auto& note : notes) Queue(*note);
    }
    void Queue(EineAudioNote& note) {
        note.start = rig_.clock.EngineTick();
        rig_.audio->AudioVoices.AddNoteWithSamples(&note, sound.data());
    }
    void Refill() {
        for (auto& note : notes)
            if (note->playState.load(std::memory_order_relaxed) == kNoteFinished) Queue(*note);
    }

    test::AudioRig& rig_;
    std::vector<float> sound;
    std::vector<std::unique_ptr<EineAudioNote>> notes;
};

SteppingAsioDriver::Setup Shape64() {
    auto s = test::AudioRig::DefaultSetup();
    s.preferredSize = 64;
    s.sampleRate = 48000;
    s.inputTypes = {kSampleInt32};
    s.outputTypes = {kSampleInt32, kSampleInt32};
    s.capture = false;
    return s;
}

// Voices that sound, as the mixer's thread sees them after the run.
double LiveCount(test::AudioRig& rig) {
    int live = 0;
    for (int slot = 0; slot < AudioVoiceRing::kVoices; ++slot)
        live +=
            rig.audio->AudioVoices.Voice(slot).start != 0 && rig.audio->AudioVoices.Voice(slot).position > 0;
    return live;
}

void BM_AudioCallback(benchmark::State& state) {
    // The notes outlive the mixer that may still name them.
    std::unique_ptr<LiveVoices> voices;
    test::AudioRig rig(Shape64());
    auto* in = rig.Add<MidiInModul>();
    auto* out = rig.Add<MidiOutModul>();
    rig.Wire(in, out, kKindAudioFromIn, kInputSignal);
    rig.engine->SetActiveInModule(rig.engine->NumberOf(in));
    rig.driver->SetInput(0, {1e8, -3e8, 5e8});
    voices = std::make_unique<LiveVoices>(rig, static_cast<int>(state.range(0)));
    rig.driver->Step();
    for (auto _ : state) {
        rig.driver->Step();
        voices->Refill();
    }
    state.counters["live"] = LiveCount(rig);
}
BENCHMARK(BM_AudioCallback)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_MixThousandVoices(benchmark::State& state) {
    std::unique_ptr<LiveVoices> voices;
    test::AudioRig rig(Shape64());
    voices = std::make_unique<LiveVoices>(rig, AudioVoiceRing::kVoices);
    // A call two ticks on: every voice is due, none is late enough for a stall.
    rig.audio->Stream.callTimeMicros = rig.clock.EngineMicros() + 2 * kMicrosPerTick;
    int half = 0;
    for (auto _ : state) {
        rig.audio->AudioVoices.Mix(half);
        half ^= 1;
        voices->Refill();
    }
    state.counters["live"] = LiveCount(rig);
}
BENCHMARK(BM_MixThousandVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo
