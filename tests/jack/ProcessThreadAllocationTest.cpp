// The program's audio callback on the real JACK process thread of a server of the test's
// own, with Audio to Midi, a Listener and a running Metronome in the room while a client
// plays into the input: from its very first cycle on, nothing allocated, freed, locked or
// waited for.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "AsioHost.h"
#include "AudioEngine.h"
#include "AudioHookUp.h"
#include "AudioThreadCounters.h"
#include "DatListener.h"
#include "DatPitchToMidi.h"
#include "DatTempo.h"
#include "JackAudioClient.h"
#include "JackAudioDriver.h"
#include "JackRig.h"
#include "MidiInOut.h"
#include "PrivateJackServer.h"
#include "SettingsFiles.h"

namespace zelvo::test {
namespace {

// Counts the audio callbacks that have gone through WatchedCallback, which turns the watch on only
// while the engine's callback runs. The test clears the counters, starts the program with this
// wrapper installed as its callback, builds a room and lets a client play into it. Once enough
// further cycles have passed, it shuts the program down and expects the collected counts to equal
// an empty set.
std::atomic<int> watchedCalls{0};

// The engine's own callback, with the calling thread watched around it.
AsioTime* WatchedCallback(void* context, AsioTime* time, int32_t half, int32_t directProcess) {
    WatchThisThread(true);
    AsioTime* result = AsioBufferSwitchTimeInfo(context, time, half, directProcess);
    WatchThisThread(false);
    // Done after the watch is off, so the bookkeeping is not measured. Relaxed order is enough
    // because the number publishes no other data.
    watchedCalls.fetch_add(1, std::memory_order_relaxed);
    return result;
}

TEST(ProcessThreadAllocation, NothingIsAllocatedFreedLockedOrAwaitedFromTheFirstCycleOn) {
    PrivateJackServer server("allocation");
    ZELVO_START_PRIVATE_SERVER(server);
    JackMidiSetup setup;
    setup.jackServer = server.Name();
    // Declared outside the rig's block so that they outlive the rig, whose options are filled from
    // them.
    std::unique_ptr<JackAudioDriverCatalog> catalog;
    std::unique_ptr<AudioHookUp> hookUp;
    // The result is dropped: the call is made to clear what was counted earlier in this process,
    // so the final comparison covers this run alone.
    TakeAudioThreadCounts();
    watchedCalls.store(0);
    {
        // The lambda fills the options while the rig is being constructed, so the wrapper is in
        // place before the driver starts and the first cycle is watched too.
        JackRig rig(setup, [&](EngineRoot::Options& o, JackRig& r) {
            catalog = std::make_unique<JackAudioDriverCatalog>(r.devices);
            hookUp = std::make_unique<AudioHookUp>(*catalog, &WatchedCallback);
            hookUp->Into(o);
            ASSERT_TRUE(WriteAsioString(r.base.Path() / "Accessories", kJackDriver, r.dialogs));
        });
        // There are no clients to ask for xruns yet, hence the 0. If the macro does not skip, the
        // assertion below still fails the test.
        ZELVO_SKIP_UNLESS_TIMING_HELD(rig.root->AsioDriverStarted,
                                      "the program did not get through to the server just started", 0);
        ASSERT_TRUE(rig.root->AsioDriverStarted);
        ZelvoEngine& engine = rig.Engine();
        MidiModul* in = engine.Module(1);
        MidiModul* out = engine.Module(3);

        auto* tracker = rig.Add<DatPitchToMidi>();
        engine.AddFastModule(tracker);
        auto* listener = new DatListener(engine, kDefaultMemoryNotes, 20000);
        engine.AddModule(listener);
        engine.AddFastModule(listener->Tracker());
        auto* metronome = rig.Add<DatTempo>();
        engine.AddFastModule(metronome);
        const std::vector<MidiModul*> room = {tracker, listener, listener->Tracker(), metronome};
        for (MidiModul* m : room) m->roomNumber = engine.ActiveRoom();
        MidiModul::ConnectOutput(in, tracker, kKindAudioFromIn, kInputSignal, 0);
        MidiModul::ConnectOutput(tracker, out, kKindNotes, kInputSignal, 0);
        MidiModul::ConnectOutput(in, listener, kKindAudioFromIn, kInputSignal, 0);
        MidiModul::ConnectOutput(in, out, kKindAudioFromIn, kInputSignal, 0);
        MidiModul::ConnectOutput(metronome, out, kKindControl, kInputSignal, 0);
        listener->SetActive(true);
        ASSERT_TRUE(metronome->Start());

        JackAudioClient player("zelvo-test-alloc-player", 0, true, 1 << 16, server.Name());
        ASSERT_TRUE(player.Ok());
        player.SetLevel(0.5f);
        ASSERT_TRUE(player.Connect(player.OutputPort(), rig.devices.Client()->ClientName() + ":audio_in_1"));
        // Read after the player is connected, so the wait covers 200 further callbacks with its
        // sound wired in: from 35, it lasts until 235.
        const int from = watchedCalls.load();
        ASSERT_TRUE(WaitFor([&] { return watchedCalls.load() >= from + 200; }));
        ASSERT_GT(metronome->Running.load(), 0);
        rig.Shutdown();
    }
    EXPECT_GT(watchedCalls.load(), 200);
    // Taken after the rig is gone, so the counts include the callbacks that ran during shutdown.
    EXPECT_EQ(TakeAudioThreadCounts(), AudioThreadCounts{});
}

}  // namespace
}  // namespace zelvo::test
