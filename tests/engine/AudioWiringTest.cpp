#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EineAudioNote.h"
#include "EngineFixture.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

// Keeps every audio block it receives, and where it lay.
class AudioSink : public ProbeModule {
public:
    using ProbeModule::ProbeModule;
    void ReceiveAudio(float* block, int count) override {
        blocks.emplace_back(block, block + count);
        places.push_back(block);
    }
    std::vector<std::vector<float>> blocks;
    std::vector<const float*> places;
};

// A Thru with two counted sources sums both blocks of a driver buffer before it passes the
// sum to every module on its audio output. Its blocks are sized whether the driver started
// before the modules were built, after, or again with a larger buffer.
TEST(AudioWiringTest, TwoCountedSourcesAreSummedPerBufferAndTheSumReachesEveryTarget) {
    constexpr int kFrames = 256;
    constexpr int kSamples = 2 * kFrames;
    struct Case {
        const char* name;
        std::vector<int> startsBeforeBuilding;
        std::vector<int> startsAfterBuilding;
    };
    for (const Case& c :
         {Case{"driver started first", {kFrames}, {}}, Case{"modules built first", {}, {kFrames}},
          Case{"driver restarted with a larger buffer", {64}, {kFrames}}}) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        for (int frames : c.startsBeforeBuilding)
            f.engine->PrepareAudioStream(AudioStreamFormat::FromDriver(frames, 48000.0));
        auto* in = f.Add<ProbeModule>(kTypeIn);
        auto* tracker = f.Add<ProbeModule>(kTypePitchToMidi);
        auto* thru = f.Add<MidiThruModul>();
        auto* first = f.Add<AudioSink>();
        auto* last = f.Add<AudioSink>();
        f.Wire(in, thru, kKindAudioFromIn, kInputSignal);
        f.Wire(tracker, thru, kKindAudioFromIn, kInputAudio);
        f.Wire(thru, first, kKindAudio, kInputSignal);
        f.Wire(thru, last, kKindAudio, kInputSignal);
        for (int frames : c.startsAfterBuilding)
            f.engine->PrepareAudioStream(AudioStreamFormat::FromDriver(frames, 48000.0));

        for (int buffer = 1; buffer <= 2; ++buffer) {
            SCOPED_TRACE(buffer);
            f.engine->AudioCallCounter.fetch_add(1);
            std::vector<float> input(kSamples, 0.25f * static_cast<float>(buffer));
            std::vector<float> tracked(kSamples, 0.5f);
            in->SendAudio(input.data(), kSamples);
            EXPECT_EQ(last->blocks.size(), static_cast<size_t>(buffer - 1));  // waits for the second
            tracker->SendAudio(tracked.data(), kSamples);

            const std::vector<float> sum(kSamples, 0.25f * static_cast<float>(buffer) + 0.5f);
            for (AudioSink* sink : {first, last}) {
                ASSERT_EQ(sink->blocks.size(), static_cast<size_t>(buffer));
                EXPECT_EQ(sink->blocks.back(), sum);
            }
            // Only the last target gets the sum itself; the one before it a copy.
            EXPECT_EQ(last->places.back(), thru->mixBlock.data());
            EXPECT_NE(first->places.back(), thru->mixBlock.data());
        }
    }
}

// Two Thru modules wired to each other by audio pass a block round until the depth limit
// drops it, instead of recursing until the stack runs out.
TEST(AudioWiringTest, AnAudioLoopDropsTheBlockAtTheDepthLimit) {
    constexpr int kSamples = 64;
    EngineFixture f;
    f.engine->PrepareAudioStream(AudioStreamFormat::FromDriver(kSamples / 2, 48000.0));
    auto* a = f.Add<MidiThruModul>();
    auto* b = f.Add<MidiThruModul>();
    auto* sink = f.Add<AudioSink>();
    f.Wire(a, b, kKindAudio, kInputSignal);
    f.Wire(b, a, kKindAudio, kInputSignal);
    f.Wire(b, sink, kKindAudio, kInputSignal);
    std::vector<float> block(kSamples, 0.5f);
    f.engine->AudioCallCounter.fetch_add(1);
    a->SendAudio(block.data(), kSamples);
    EXPECT_EQ(sink->blocks.size(), static_cast<size_t>(kMaxDeliveryDepth / 2));
}

// Takes over every audio note it gets and keeps the requests.
class NoteSink : public ProbeModule {
public:
    using ProbeModule::ProbeModule;
    bool ReceiveAudioNote(EineAudioNote* note) override {
        notes.emplace_back(note);
        return true;
    }
    void ReceiveAudioNoteRequest(AudioNoteRequest* request) override { requests.push_back(*request); }
    std::vector<std::unique_ptr<EineAudioNote>> notes;
    std::vector<AudioNoteRequest> requests;
};

// A note or a request sent into two Thru modules wired round in a loop reaches the module
// behind them once, as an event does: where it would come back into a module passing it,
// it goes no further, the loop is reported, and the note is freed once.
TEST(AudioWiringTest, ANoteOrRequestRoundAThruLoopArrivesOnceAndTheLoopIsReported) {
    for (const bool request : {false, true}) {
        SCOPED_TRACE(request ? "request" : "note");
        EngineFixture f;
        f.engine->Settings.DebugAlerts = true;
        auto* source = f.Add<ProbeModule>(kTypePlayer);
        auto* a = f.Add<MidiThruModul>();
        auto* b = f.Add<MidiThruModul>();
        auto* sink = f.Add<NoteSink>();
        f.Wire(source, a, kKindAudioFromPlayer, kInputSignal);
        f.Wire(a, b, kKindAudio, kInputSignal);
        f.Wire(b, a, kKindAudio, kInputSignal);
        f.Wire(b, sink, kKindAudio, kInputSignal);
        const int64_t before = EineAudioNote::Alive();
        if (request) {
            AudioNoteRequest r;
            r.pitch = 60;
            source->SendAudioNoteRequest(&r);
        } else {
            auto* note = new EineAudioNote;
            note->samples = {0.1f, 0.2f};
            note->sampleCount = 2;
            source->SendAudioNote(note);
        }
        EXPECT_EQ(sink->notes.size(), request ? 0u : 1u);
        EXPECT_EQ(sink->requests.size(), request ? 1u : 0u);
        int alerts = 0;
        f.notifier.Drain([&](const Notification& n) { alerts += n.code == kAlertWiringLoop; });
        EXPECT_EQ(alerts, 1);
        sink->notes.clear();
        EXPECT_EQ(EineAudioNote::Alive(), before);
    }
}

}  // namespace
}  // namespace zelvo::test
