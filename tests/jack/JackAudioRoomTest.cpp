// A room playing audio on the program's JACK client, composed as the program composes it
// with the engine's own callback: In -> Out and In -> Thru -> a second Out, so that the two
// Out modules sum. A test client plays into Zelvo2:audio_in_1 and records both outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AsioHost.h"
#include "AudioEngine.h"
#include "AudioHookUp.h"
#include "JackAudioClient.h"
#include "JackAudioDriver.h"
#include "JackMidiClient.h"
#include "JackRig.h"
#include "JackTestServer.h"
#include "MidiInOut.h"
#include "SettingsFiles.h"

namespace zelvo::test {
namespace {

// The program's audio hook-up on the rig's devices, its JACK driver saved as the one to
// start at start-up. Declared before the rig, so it outlives it.
struct EngineAudioOnJack {
    std::unique_ptr<JackAudioDriverCatalog> catalog;
    std::unique_ptr<AudioHookUp> hookUp;

    JackRig::Compose Compose() {
        return [this](EngineRoot::Options& o, JackRig& rig) {
            catalog = std::make_unique<JackAudioDriverCatalog>(rig.devices);
            hookUp = std::make_unique<AudioHookUp>(*catalog);
            hookUp->Into(o);
            ASSERT_TRUE(WriteAsioString(rig.base.Path() / "Accessories", kJackDriver, rig.dialogs));
        };
    }
};

// The rig's room In -> Thru -> Out with audio wires along it, and a second Out straight
// from In.
struct AudioRoom {
    explicit AudioRoom(JackRig& rig) {
        ZelvoEngine& e = rig.Engine();
        in = e.Module(1);
        thru = e.Module(2);
        out = e.Module(3);
        direct = rig.Add<MidiOutModul>();
        MidiModul::ConnectOutput(in, direct, kKindAudioFromIn, kInputSignal, 0);
        MidiModul::ConnectOutput(in, thru, kKindAudioFromIn, kInputSignal, 0);
        MidiModul::ConnectOutput(thru, out, kKindAudio, kInputSignal, 0);
    }
    MidiModul* in = nullptr;
    MidiModul* thru = nullptr;
    MidiModul* out = nullptr;
    MidiModul* direct = nullptr;
};

constexpr int kMaxLag = 8;  // buffers
// How far a settled limiter's divisor may lie from 1, from its float steps.
constexpr float kSettled = 1e-5f;

// Plays into the program and records what it plays, the player's own output logged too.
class AudioRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZELVO_REQUIRE_JACK_SERVER();
        rig = std::make_unique<JackRig>(JackMidiSetup{}, audio.Compose());
        ASSERT_TRUE(rig->root->AsioDriverStarted);
        room = std::make_unique<AudioRoom>(*rig);
    }

    // Connects a player and a recorder of `periods` buffers; the player begins its log a few
    // cycles ahead of the recorder, so that every recorded frame finds what was played
    // up to kMaxLag buffers before it.
    void Connect(int periods, float level) {
        period = static_cast<jack_nframes_t>(audio.hookUp->Host().State().preferredSize);
        const auto capacity = static_cast<size_t>(periods) * period;
        player =
            std::make_unique<JackAudioClient>("zelvo-test-player", 0, true, capacity + kMaxLag * 2 * period);
        recorder = std::make_unique<JackAudioClient>("zelvo-test-recorder", 2, false, capacity);
        ASSERT_TRUE(player->Ok() && recorder->Ok());
        player->SetLevel(level);
        player->Disconnect("system:capture_1", "Zelvo2:audio_in_1");  // only the known signal comes in
        ASSERT_TRUE(player->Connect(player->OutputPort(), "Zelvo2:audio_in_1"));
        ASSERT_TRUE(recorder->Connect("Zelvo2:audio_out_1", recorder->InputPort(0)));
        ASSERT_TRUE(recorder->Connect("Zelvo2:audio_out_2", recorder->InputPort(1)));
        ASSERT_TRUE(Cycles(4));  // the signal flows by now
        player->Record();
        ASSERT_TRUE(Cycles(kMaxLag + 2));
        recorder->Record();
    }

    // Waits until the player has run n more cycles.
    bool Cycles(int n) const {
        const int from = player->Cycles();
        return WaitFor([&] { return player->Cycles() >= from + n; });
    }

    // What the player played `lag` buffers before recorded frame i.
    bool PlayedBefore(size_t i, int lag, float& value) const {
        return player->PlayedAt(recorder->FrameAt(i) - static_cast<jack_nframes_t>(lag) * period, value);
    }

    // The lags of whole buffers at which the left output of recorded frames [0, frames) is
    // exactly `gain` times what was played; the right output is silent throughout.
    std::vector<int> Lags(size_t frames, float gain) const {
        std::vector<int> lags;
        for (int k = 0; k <= kMaxLag; ++k) {
            bool all = true;
            for (size_t i = 0; i < frames && all; ++i) {
                float played = 0.0f;
                all = PlayedBefore(i, k, played) && recorder->ValueAt(0, i) == gain * played;
            }
            if (all) lags.push_back(k);
        }
        return lags;
    }

    int Xruns() const { return player->Xruns() + recorder->Xruns(); }

    EngineAudioOnJack audio;
    std::unique_ptr<JackRig> rig;
    std::unique_ptr<AudioRoom> room;
    std::unique_ptr<JackAudioClient> player;
    std::unique_ptr<JackAudioClient> recorder;
    jack_nframes_t period = 0;
};

// The In module fills the left (even) places of its block and leaves the right ones at 0:
// the left output carries both paths' sum, twice the input, and the right one silence.
TEST_F(AudioRoomTest, TwoOutModulesSumTheInputUnchangedWholeBuffersLater) {
    Connect(40, 0.5f);  // twice the signal stays below the limiter's threshold
    ASSERT_TRUE(WaitFor([&] { return recorder->Full(); }));

    const std::vector<int> lags = Lags(recorder->Recorded(), 2.0f);
    if (lags.size() != 1 && Xruns() > 0) GTEST_SKIP() << "the server reported " << Xruns() << " xruns";
    ASSERT_EQ(lags.size(), 1u) << "no single lag of whole buffers";
    // The engine plays the half it mixed during the previous call.
    EXPECT_EQ(lags[0], 1);
    for (size_t i = 0; i < recorder->Recorded(); ++i)
        ASSERT_EQ(recorder->ValueAt(1, i), 0.0f) << "frame " << i;
}

// A cycle at full level overloads the input: the left places fade to 0 over 100 frames, the
// input stays silent for the guard's 150 calls and then fades in again.
TEST_F(AudioRoomTest, ABurstAtFullLevelFadesOutAndTheInputStaysSilentForTheGuardsCalls) {
    constexpr int kLead = 6;  // buffers recorded before the burst
    Connect(kLead + kOverloadHoldCalls + 12, 0.5f);
    ASSERT_GT(period, 100u);
    ASSERT_TRUE(WaitFor([&] { return recorder->Recorded() >= kLead * size_t{period}; }));
    player->Burst(1.0f);
    ASSERT_TRUE(WaitFor([&] { return player->BurstPlayed(); }));
    ASSERT_TRUE(WaitFor([&] { return recorder->Full(); }));

    const jack_nframes_t burst = player->BurstFrame();
    std::vector<int> lags = Lags(2 * size_t{period}, 2.0f);
    if (lags.size() != 1 && Xruns() > 0) GTEST_SKIP() << "the server reported " << Xruns() << " xruns";
    ASSERT_EQ(lags.size(), 1u);
    const jack_nframes_t heard = burst + static_cast<jack_nframes_t>(lags[0]) * period;

    // Frame by frame from the burst on, as the guard shapes the left output.
    float last = 2.0f;
    size_t checked = 0;
    for (size_t i = 0; i < recorder->Recorded(); ++i) {
        const jack_nframes_t f = recorder->FrameAt(i);
        if (f - heard >= 0x80000000u) continue;  // before the burst
        const jack_nframes_t call = (f - heard) / period;
        const jack_nframes_t at = (f - heard) % period;
        const float left = recorder->ValueAt(0, i);
        ASSERT_EQ(recorder->ValueAt(1, i), 0.0f);
        if (call == 0 && at < 100) {
            // Faded from full level, limited: falling, and never above full level.
            EXPECT_GT(left, 0.0f) << "frame " << at;
            EXPECT_LT(left, last) << "frame " << at;
            EXPECT_LE(left, 1.0f);
            last = left;
        } else if (call <= jack_nframes_t{kOverloadHoldCalls}) {
            ASSERT_EQ(left, 0.0f) << "call " << call << " frame " << at;
        } else if (call == jack_nframes_t{kOverloadHoldCalls} + 1) {
            // The limiter has settled on the quiet input by now (its divisor within float
            // steps of 1): the fade-in comes whole.
            float played = 0.0f;
            ASSERT_TRUE(PlayedBefore(i, lags[0], played));
            const float fade = static_cast<float>(std::min<int>(static_cast<int>(at), 100) * 0.01);
            const float want = 2.0f * (played * fade);
            ASSERT_NEAR(left, want, kSettled * want) << "frame " << at;
        } else {
            float played = 0.0f;
            ASSERT_TRUE(PlayedBefore(i, lags[0], played));
            ASSERT_NEAR(left, 2.0f * played, kSettled * 2.0f * played) << "call " << call << " frame " << at;
        }
        ++checked;
    }
    if (checked < recorder->Recorded() - kLead * size_t{period} && Xruns() > 0)
        GTEST_SKIP() << "the server reported " << Xruns() << " xruns";
    EXPECT_GE(checked, (kOverloadHoldCalls + 2) * size_t{period});
    EXPECT_EQ(audio.hookUp->Audio()->InputOverload.load(), 0);
}

// Two paths of a loud input sum above full level: the current Out module's envelope divides
// the output down, so no sample leaves above 1.0, and the sound keeps its shape.
TEST_F(AudioRoomTest, ASumAboveFullLevelComesOutLimitedByTheOutModulesEnvelope) {
    Connect(60, 1.6f);  // the input stays below the overload guard's 1.0; the sum reaches 1.6
    ASSERT_TRUE(WaitFor([&] { return recorder->Full(); }));
    const std::vector<int> exact = Lags(recorder->Recorded(), 2.0f);
    EXPECT_TRUE(exact.empty()) << "the sum came out unlimited";

    // The lag the unlimited room has; every frame then scales what was played by a
    // divisor that never lets it pass 1.0.
    int lag = 1;
    float peak = 0.0f;
    bool missing = false;
    for (size_t i = 0; i < recorder->Recorded(); ++i) {
        const float left = recorder->ValueAt(0, i);
        float played = 0.0f;
        if (!PlayedBefore(i, lag, played)) {
            missing = true;
            continue;
        }
        ASSERT_LE(left, 1.0f) << "frame " << i;
        ASSERT_EQ(recorder->ValueAt(1, i), 0.0f);
        const float sum = 2.0f * played;
        ASSERT_GT(left, 0.0f);
        ASSERT_LE(left, sum) << "frame " << i;
        EXPECT_GT(left, sum / 1.7f) << "frame " << i;
        peak = std::max(peak, left);
    }
    if (missing && Xruns() > 0) GTEST_SKIP() << "the server reported " << Xruns() << " xruns";
    EXPECT_FALSE(missing);
    EXPECT_GT(peak, 0.95f);
    // The current Out module's envelope follows the sum's peak.
    EXPECT_GE(std::max(room->out->outputEnvelope.load(), room->direct->outputEnvelope.load()), 1.5f);
}

}  // namespace
}  // namespace zelvo::test
