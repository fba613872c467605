// A performance played in real time by a JACK client into a room In -> Listener -> Player
// -> Out on the engine's own timer and slow threads: the client hears the Player answer
// with the performed pitches, and every answer it hears ends.
#include <gtest/gtest.h>

#if __has_include("DatPlayer.h")
#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "DatListener.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "JackMidiClient.h"
#include "JackPerformer.h"
#include "JackRig.h"
#include "JackTestServer.h"
#include "MidiMessages.h"
#include "Performance.h"

namespace zelvo::test {
namespace {

TEST(PlayerOnJack, APerformanceIsAnsweredWithItsOwnPitchesAndEveryAnswerEnds) {
    ZELVO_REQUIRE_JACK_SERVER();
    JackRig rig;
    ZelvoEngine& engine = rig.Engine();
    MidiModul* in = engine.Module(1);
    MidiModul* thru = engine.Module(2);
    MidiModul* out = engine.Module(3);
    auto* listener = new DatListener(engine, kDefaultMemoryNotes, 20000);
    listener->roomNumber = engine.ActiveRoom();
    engine.AddModule(listener);
    auto* player = rig.Add<DatPlayer>();
    player->roomNumber = engine.ActiveRoom();
    // Answers come soon: rests between phrases of at most half a second.
    player->Tracks[0]->MinRest = 100;
    player->Tracks[0]->MaxRest = 500;
    // The client hears only the Player, not the performance passed through.
    MidiModul::DisconnectOutput(thru, out, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(in, listener, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(listener, player, kKindListenerToPlayer, kInputListener, 0);
    MidiModul::ConnectOutput(player, out, kKindNotes, kInputSignal, 0);

    // Four bars at 150 bpm with chords and a rest: about six seconds.
    PerformanceShape shape;
    shape.bpm = 150;
    shape.bars = 4;
    shape.chords = true;
    shape.rests = true;
    shape.seed = 30;
    const std::vector<PlayedNote> notes = GeneratePerformance(shape, 0);
    std::set<int> performed;
    for (const PlayedNote& n : notes) performed.insert(n.pitch);

    JackMidiClient sender("zelvo-test-performer", true, false);
    JackMidiClient receiver("zelvo-test-listener", false, true, 4000);
    ASSERT_TRUE(sender.Ok() && receiver.Ok());
    ASSERT_TRUE(sender.Connect(sender.OutputPort(), sender.FindPort("^Zelvo2:midi_in$", JackPortIsInput)));
    ASSERT_TRUE(
        receiver.Connect(receiver.FindPort("^Zelvo2:midi_out$", JackPortIsOutput), receiver.InputPort()));
    PlayPerformance(sender, notes);
    const bool played = WaitFor([&] { return sender.DonePlaying(); }, PlayingBound(notes));
    ZELVO_SKIP_UNLESS_TIMING_HELD(played, "the performance took more than three times its length",
                                  sender.Xruns() + receiver.Xruns());
    ASSERT_TRUE(played);
    const bool answered = WaitFor([&] { return receiver.ReceivedCount() >= 20; }, std::chrono::seconds(5));
    if (!answered && receiver.Xruns() + sender.Xruns() > 0) GTEST_SKIP() << "the server reported xruns";
    ASSERT_TRUE(answered) << "heard " << receiver.ReceivedCount() << " messages";
    // The Player stops; what it handed out ends within the longest note.
    player->active = 0;
    const auto key = [](uint32_t p) { return p & 0x7F0F; };
    const auto allEnded = [&] {
        std::map<uint32_t, int> open;
        for (const uint32_t p : receiver.ReceivedPacked()) {
            if (StartsNote(p)) ++open[key(p)];
            if ((EndsNote(p) || (p & 0xF0) == kNoteOff) && open[key(p)] > 0) --open[key(p)];
        }
        return std::all_of(open.begin(), open.end(), [](const auto& o) { return o.second == 0; });
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const bool endedInTime = allEnded();
    if (TimingToCheck(endedInTime, "the ends within the longest note", receiver.Xruns() + sender.Xruns())) {
        EXPECT_TRUE(endedInTime);
    }
    // Late, they still end.
    EXPECT_TRUE(WaitFor(allEnded));

    int noteOns = 0;
    std::map<uint32_t, int> sounding;  // channel and pitch -> Note-Ons not yet ended
    for (const uint32_t p : receiver.ReceivedPacked()) {
        if (StartsNote(p)) {
            ++noteOns;
            ++sounding[key(p)];
            EXPECT_TRUE(performed.contains(static_cast<int>((p >> 8) & 0x7F))) << "not a performed pitch";
        } else if (EndsNote(p) || (p & 0xF0) == kNoteOff) {
            EXPECT_GT(sounding[key(p)]--, 0) << "a Note-Off without its Note-On";
        }
    }
    EXPECT_GE(noteOns, 10);
    for (const auto& [note, n] : sounding) EXPECT_EQ(n, 0) << "pitch " << (note >> 8);
    rig.Shutdown();
}

}  // namespace
}  // namespace zelvo::test
#endif
