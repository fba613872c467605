// Audio to Midi on melodies a synthesizer renders with General MIDI instruments, sung block
// by block through the audio engine's callback on a stepping driver at the private JACK
// server's rate and buffer: the path the program on JACK runs, on a stepped clock, so each
// instrument's precision and recall, matched by pitch and onset, are the same on every run
// and must reach the instrument's floor. Each run prints its precision, recall and onset
// errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AudioRig.h"
#include "DatPitchToMidi.h"
#include "RenderedMelody.h"
#include "TempBaseFolder.h"

namespace zelvo::test {
namespace {

// The private JACK server's rate and buffer.
constexpr int kRenderRate = 48000;
constexpr int kRenderFrames = 256;
constexpr double kRenderTail = 1.5;  // seconds sung after the sound, for the last notes

// Keeps the tracker's notes as the MIDI bytes they leave as, at their due tick.
class HeardNoteSink : public MidiModul {
public:
    explicit HeardNoteSink(ZelvoEngine& engine) : MidiModul(engine) {}
    void Receive(MidiChannelMessage* e) override { events.push_back(*e); }
    std::vector<MidiChannelMessage> events;
};

// In -> Audio to Midi -> a sink of its notes, on a stepping driver whose clock moves on by
// a buffer per call.
struct SteppedTrackerRig : AudioRig {
    SteppedTrackerRig() : AudioRig(Setup()) {
        source = AddSource();
        module = Add<DatPitchToMidi>();
        sink = Add<HeardNoteSink>();
        Wire(source, module, kKindAudioFromIn, kInputSignal);
        Wire(module, sink, kKindNotes);
    }
    static SteppingAsioDriver::Setup Setup() {
        SteppingAsioDriver::Setup s = Shape(kRenderFrames, kRenderRate);
        s.capture = false;
        return s;
    }

    // Sings `sound` and kRenderTail of silence, a buffer a call, sending the module's
    // queue after each as the timer would; the messages that came, timed from the call
    // that took the sound's first sample.
    std::vector<TimedMessage> Sing(const std::vector<float>& sound) {
        const int32_t start = clock.EngineTick();
        const auto frames = static_cast<size_t>(Frames());
        const size_t total = sound.size() + static_cast<size_t>(kRenderTail * kRenderRate);
        std::vector<double> block(frames);
        for (size_t first = 0; first < total; first += frames) {
            for (size_t i = 0; i < frames; ++i)
                block[i] = first + i < sound.size() ? static_cast<double>(sound[first + i]) : 0.0;
            driver->SetInput(0, block);
            driver->Step();
            module->FastTick(clock.EngineTick());
        }
        std::vector<TimedMessage> heard;
        for (const MidiChannelMessage& e : sink->events) {
            const RawMidi m = RawMidi::Of({e.status | (e.channel - 1), e.data1, e.data2});
            heard.push_back({m, (e.dueTick - start) * 0.005});
        }
        return heard;
    }

    AudioSource* source = nullptr;
    DatPitchToMidi* module = nullptr;
    HeardNoteSink* sink = nullptr;
};

class RenderedMelodyStepped : public ::testing::TestWithParam<Instrument> {};

// The floors, the notes in order and every Note-On ended once; the onsets lie a buffer
// later than on JACK, where the first sample's cycle starts the clock.
TEST_P(RenderedMelodyStepped, ReachesThePrecisionAndRecallFloor) {
    const Instrument& instrument = GetParam();
    TempBaseFolder folder{"zelvo-rendered-melody"};
    const std::vector<MelodyNote> melody = Phrase(instrument.pitches);
    std::string why;
    const std::vector<float> sound =
        RenderWithSynth(folder.Path(), instrument.name, instrument.program, melody, kRenderRate, why);
    ASSERT_FALSE(sound.empty()) << why;

    SteppedTrackerRig rig;
    ASSERT_TRUE(rig.prepared);
    const std::vector<TimedMessage> heard = rig.Sing(sound);
    const std::vector<HeardNote> notes = NotesOf(heard);
    const double buffer = static_cast<double>(kRenderFrames) / kRenderRate;
    const Score s = Match(melody, notes, kNoteLag + buffer, kEarly, kLate);
    ReportScore(instrument.name, s, notes);

    EXPECT_GE(s.Precision(), instrument.precisionFloor) << "heard" << Describe(notes);
    EXPECT_GE(s.Recall(), instrument.recallFloor) << "heard" << Describe(notes);
    EXPECT_EQ(UnendedNotes(heard), "");
    // The queue sends its notes in the order of their due ticks.
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end(),
                               [](const TimedMessage& a, const TimedMessage& b) { return a.at < b.at; }));
}

INSTANTIATE_TEST_SUITE_P(Instruments, RenderedMelodyStepped, ::testing::ValuesIn(RenderedInstruments()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zelvo::test
