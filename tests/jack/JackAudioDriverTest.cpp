// The audio driver on the program's own JACK client, composed and started as the program
// does it: the program stays one client, its audio ports stand beside its MIDI ports, a
// known signal comes back whole buffers later through a pass-through callback, and a
// server that vanishes under the running stream stops it while MIDI goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AsioHost.h"
#include "AudioHookUp.h"
#include "JackAudioClient.h"
#include "JackAudioDriver.h"
#include "JackMidiClient.h"
#include "JackPorts.h"
#include "JackRig.h"
#include "JackTestServer.h"
#include "MidiMessages.h"
#include "PrivateJackServer.h"
#include "SettingsFiles.h"

namespace zelvo::test {
namespace {

// The audio callback of these tests: every output half h gets input half h, so the program
// plays what it heard as the driver framed it. Counts its calls and the calls whose half
// did not alternate.
struct PassThroughSeen {
    std::atomic<int> calls{0};
    std::atomic<int> halfRepeats{0};
    int32_t lastHalf = -1;  // the driver's thread
};
PassThroughSeen pass;

AsioTime* PassThrough(void* context, AsioTime* /*time*/, int32_t half, int32_t /*directProcess*/) {
    const auto* s = static_cast<AsioHostState*>(context);
    const auto frames = static_cast<size_t>(s->preferredSize);
    const auto* in =
        s->inputBuffers > 0 ? static_cast<const float*>(s->bufferInfos[0].buffers[half]) : nullptr;
    for (int k = 0; k < s->outputBuffers; ++k) {
        auto* out = static_cast<float*>(s->bufferInfos[s->inputBuffers + k].buffers[half]);
        if (in != nullptr) {
            std::copy(in, in + frames, out);
        } else {
            std::fill(out, out + frames, 0.0f);
        }
    }
    if (half == pass.lastHalf) pass.halfRepeats.fetch_add(1);
    pass.lastHalf = half;
    pass.calls.fetch_add(1);
    return nullptr;
}

// The audio hooked up on the rig's JACK devices as the program does it, the pass-through
// in place of the engine's callback, and the program's JACK driver saved as the one to
// start at start-up. Declared before the rig, so it outlives it.
struct AudioOnJack {
    std::unique_ptr<JackAudioDriverCatalog> catalog;
    std::unique_ptr<AudioHookUp> hookUp;
    AsioHost* host = nullptr;

    JackRig::Compose Compose() {
        return [this](EngineRoot::Options& o, JackRig& rig) {
            catalog = std::make_unique<JackAudioDriverCatalog>(rig.devices);
            hookUp = std::make_unique<AudioHookUp>(*catalog, &PassThrough);
            hookUp->Into(o);
            host = &hookUp->Host();
            ASSERT_TRUE(WriteAsioString(rig.base.Path() / "Accessories", kJackDriver, rig.dialogs));
        };
    }
};

class JackAudioDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        pass.calls = 0;
        pass.halfRepeats = 0;
        pass.lastHalf = -1;
        ZELVO_REQUIRE_JACK_SERVER();
    }
};

bool CallsGrowBy(int n) {
    const int from = pass.calls.load();
    return WaitFor([&] { return pass.calls.load() >= from + n; });
}

TEST_F(JackAudioDriverTest, TheProgramStaysOneClientAndPlaysWhatItHearsWholeBuffersLater) {
    AudioOnJack audio;
    JackRig rig({}, audio.Compose());
    ASSERT_TRUE(rig.root->AsioDriverStarted);
    EXPECT_EQ(rig.root->StartupProblem, 0);
    EXPECT_EQ(rig.root->AudioDriverNames().at(0), kJackDriver);

    // One client of the program, its MIDI and audio ports together.
    EXPECT_EQ(PortsOf("Zelvo2"),
              (std::set<std::string>{"Zelvo2:midi_in", "Zelvo2:midi_out", "Zelvo2:audio_in_1",
                                     "Zelvo2:audio_out_1", "Zelvo2:audio_out_2"}));

    // The stream as the driver reported it, and the engine made for it.
    const AsioHostState& s = audio.host->State();
    JackAudioClient player("zelvo-test-player", 0, true, 0);
    ASSERT_TRUE(player.Ok());
    const auto period = static_cast<int32_t>(player.BufferSize());
    EXPECT_STREQ(s.driverName, kJackDriver);
    EXPECT_EQ(s.inputBuffers, 1);
    EXPECT_EQ(s.outputBuffers, 2);
    EXPECT_EQ(s.preferredSize, period);
    EXPECT_EQ(s.channelInfos[0].type, kSampleFloat32);
    EXPECT_EQ(rig.Engine().StreamFormat(), AudioStreamFormat::FromDriver(period, s.sampleRate));
    EXPECT_EQ(rig.Engine().Module(1)->mixBlock.size(), 2u * static_cast<size_t>(period));

    constexpr int kPeriods = 40;
    JackAudioClient recorder("zelvo-test-recorder", 2, false, static_cast<size_t>(kPeriods * period));
    ASSERT_TRUE(recorder.Ok());
    player.Disconnect("system:capture_1", "Zelvo2:audio_in_1");  // only the known signal comes in
    ASSERT_TRUE(player.Connect(player.OutputPort(), "Zelvo2:audio_in_1"));
    ASSERT_TRUE(recorder.Connect("Zelvo2:audio_out_1", recorder.InputPort(0)));
    ASSERT_TRUE(recorder.Connect("Zelvo2:audio_out_2", recorder.InputPort(1)));
    ASSERT_TRUE(CallsGrowBy(8));  // the signal flows by now
    recorder.Record();
    ASSERT_TRUE(WaitFor([&] { return recorder.Full(); }));

    // Every sample came back unchanged on both outputs, all of them the same whole number of
    // buffers after they were played.
    std::vector<int> lags;
    for (int k = 0; k <= 8; ++k) {
        const auto lag = static_cast<jack_nframes_t>(k * period);
        bool all = true;
        for (size_t i = 0; i < recorder.Recorded() && all; ++i) {
            const float want = JackAudioClient::Signal(recorder.FrameAt(i) - lag);
            all = recorder.ValueAt(0, i) == want && recorder.ValueAt(1, i) == want;
        }
        if (all) lags.push_back(k);
    }
    const int xruns = player.Xruns() + recorder.Xruns();
    if (lags.size() != 1 && xruns > 0) GTEST_SKIP() << "the server reported " << xruns << " xruns";
    ASSERT_EQ(lags.size(), 1u) << "no single lag of whole buffers";
    RecordProperty("LagInBuffers", lags[0]);
    // Player, program and recorder run in that order in one cycle, and the driver plays
    // half h right after the call that filled it: it adds no buffer of its own.
    EXPECT_EQ(lags[0], 0);
    EXPECT_EQ(pass.halfRepeats.load(), 0);

    // Stopped, no call comes any more.
    rig.root->StopAsioSession();
    const int calls = pass.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pass.calls.load(), calls);
    EXPECT_TRUE(rig.root->AsioDriverStarted);
}

// jackd killed under the running stream: the stream stops, the program goes on with MIDI,
// stopping the driver then is harmless, and once a server runs again the driver starts
// on the program's new client.
TEST_F(JackAudioDriverTest, WhenTheServerVanishesTheStreamStopsAndMidiGoesOn) {
    PrivateJackServer server("audio-vanishing");
    ZELVO_START_PRIVATE_SERVER(server);
    std::atomic<int> told{0};
    JackMidiSetup setup;
    setup.jackServer = server.Name();
    setup.onServerGone = [&](const std::string&) { told.fetch_add(1); };
    AudioOnJack audio;
    JackRig rig(setup, audio.Compose());
    ZELVO_SKIP_UNLESS_TIMING_HELD(rig.root->AsioDriverStarted,
                                  "the program did not get through to the server just started", 0);
    ASSERT_TRUE(rig.root->AsioDriverStarted);
    ASSERT_TRUE(CallsGrowBy(10));

    server.Stop();
    ASSERT_TRUE(WaitFor([&] { return told.load() == 1; }));
    const int calls = pass.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pass.calls.load(), calls);

    // The room plays on; what it sends now goes nowhere.
    for (int k = 0; k < 10; ++k) rig.Engine().MidiInCallback(NoteOn(1, 60 + k, 100));
    for (int k = 0; k < 10; ++k) rig.Engine().MidiInCallback(NoteOff(1, 60 + k));
    EXPECT_TRUE(rig.Midi().MidiInputOpen());
    // Deleting the In module stops the driver of the vanished server.
    rig.Engine().DeleteModule(1);
    EXPECT_FALSE(audio.host->StreamRunning());
    EXPECT_EQ(audio.host->GetAsioDrivers().CurrentDriver(), nullptr);
    EXPECT_FALSE(rig.root->StartAsioSession(kJackDriver));

    ZELVO_START_PRIVATE_SERVER(server);
    const std::vector<std::string> drivers = rig.root->AudioDriverNames();
    ASSERT_FALSE(drivers.empty());
    EXPECT_EQ(drivers[0], kJackDriver);
    const bool again = rig.root->StartAsioSession(kJackDriver);
    ZELVO_SKIP_UNLESS_TIMING_HELD(again, "the program did not get through to the server just started", 0);
    ASSERT_TRUE(again);
    EXPECT_TRUE(CallsGrowBy(10));
    EXPECT_EQ(told.load(), 1);
}

// The server's period changed under the running stream (jack_bufsize, as another program
// asks for a new quantum): the driver asks for a restart, the GUI thread makes the stream
// anew for the new period, and the calls go on at it, only the cycles of the change lost.
TEST_F(JackAudioDriverTest, AChangedPeriodIsFollowedAfterTheCyclesOfTheChange) {
    PrivateJackServer server("audio-period");
    ZELVO_START_PRIVATE_SERVER(server);
    JackMidiSetup setup;
    setup.jackServer = server.Name();
    AudioOnJack audio;
    std::mutex postedMutex;
    std::vector<std::function<void()>> posted;  // what would run on the GUI thread
    JackRig rig(setup, [&](EngineRoot::Options& o, JackRig& r) {
        audio.Compose()(o, r);
        audio.hookUp->FollowDriverResets([&](std::function<void()> f) {
            std::lock_guard lock(postedMutex);
            posted.push_back(std::move(f));
        });
    });
    ZELVO_SKIP_UNLESS_TIMING_HELD(rig.root->AsioDriverStarted,
                                  "the program did not get through to the server just started", 0);
    ASSERT_TRUE(rig.root->AsioDriverStarted);
    ASSERT_TRUE(CallsGrowBy(10));
    const int32_t before = audio.host->State().preferredSize;
    ASSERT_EQ(before, 256);

    for (const int32_t period : {128, 512}) {
        SCOPED_TRACE(period);
        const std::string command = "JACK_DEFAULT_SERVER=" + server.Name() + " jack_bufsize " +
                                    std::to_string(period) + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);  // NOLINT(concurrency-mt-unsafe): this thread alone
        std::vector<std::function<void()>> work;
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard lock(postedMutex);
            work.swap(posted);
            return !work.empty();
        }));
        for (auto& f : work) f();  // the GUI thread's turn
        const AsioHostState& s = audio.host->State();
        EXPECT_TRUE(audio.host->StreamRunning());
        EXPECT_EQ(s.preferredSize, period);
        EXPECT_EQ(rig.Engine().StreamFormat(), AudioStreamFormat::FromDriver(period, s.sampleRate));
        EXPECT_TRUE(CallsGrowBy(20));
    }
}

}  // namespace
}  // namespace zelvo::test
