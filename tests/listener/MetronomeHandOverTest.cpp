#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "DatTempo.h"
#include "EineAudioNote.h"
#include "Evaluation.h"
#include "ListenerStage.h"
#include "MetronomeStandIn.h"

namespace zelvo::test {
namespace {

// What the hand-over tests read of a Metronome. A Metronome type joins the typed tests
// below with a view of its own: whether it runs, the tempo and meter it took, how often it
// took a start and at which tick the last one.
template <class M>
struct MetronomeView;

// The stand-in's view: its own records.
template <>
struct MetronomeView<MetronomeStandIn> {
    static bool Running(const MetronomeStandIn& m) { return m.running; }
    static int32_t Tempo(const MetronomeStandIn& m) { return m.tempo; }
    static int32_t Numerator(const MetronomeStandIn& m) { return m.numerator; }
    static int32_t Denominator(const MetronomeStandIn& m) { return m.denominator; }
    static size_t Starts(const MetronomeStandIn& m) { return m.starts.size(); }
    static int32_t StartTick(const MetronomeStandIn& m) {
        return m.starts.empty() ? 0 : m.starts.back().tick;
    }
};

// The Metronome's view: its clock in force and its count of the Listener's starts.
template <>
struct MetronomeView<DatTempo> {
    static bool Running(const DatTempo& m) { return m.Running.load() != 0; }
    static int32_t Tempo(DatTempo& m) { return m.Settings().tempo; }
    static int32_t Numerator(DatTempo& m) { return m.Settings().numerator; }
    static int32_t Denominator(DatTempo& m) { return m.Settings().denominator; }
    static size_t Starts(const DatTempo& m) { return static_cast<size_t>(m.ListenerStarts.load()); }
    static int32_t StartTick(const DatTempo& m) { return m.LastListenerStart.load(); }
};

// How the Listener found its tempo before the hand-over.
struct Finding {
    const char* name;
    std::vector<int32_t> figure;  // pitches, one every 100 ticks
    int32_t notes;
    bool pulseSwitchesOn;
    int32_t numerator;
    int32_t denominator;
};

const std::vector<Finding> kFindings = {
    {"the pulse alone", {60, 62, 64, 65, 67}, 17, true, 4, 4},
    {"a loop of three notes", {60, 64, 67}, 24, false, 3, 4},
};

template <class M>
// A Listener with a Metronome of type M on its sync output, and the way to a predicted beat.
struct HandOverRig {
    using View = MetronomeView<M>;

    HandOverRig() : metronome(stage.AddSynced<M>()) {}
    Evaluation& eval() { return stage.eval(); }

    // Plays the finding's notes until a tempo and the next beat stand; true when they do
    // and the beat lies ahead.
    bool FindTempo(const Finding& f) {
        eval().PulseCanSwitchOn = f.pulseSwitchesOn ? 1 : 0;
        eval().PitchLoopCanSwitchOn = f.pulseSwitchesOn ? 0 : 1;
        for (const PlayedNote& n : EvenNotes(ListenerStage::kFirstNote, f.notes, 100, f.figure)) {
            stage.Play({n});
            if (eval().PerceivedTempo != 0 && eval().NextBeat != 0) break;
        }
        return eval().PerceivedTempo == 120 && eval().NextBeat > stage.Now();
    }
    // Runs to the predicted beat, where the Metronome arms the start; returns the deadline.
    int32_t RunToTheBeat() {
        beat = eval().NextBeat;
        stage.RunTo(beat);
        return eval().TempoStart;
    }

    ListenerStage stage;
    M* metronome;
    int32_t beat = 0;
};

template <class M>
// The hand-over tests, for each Metronome type.
class MetronomeHandOver : public ::testing::Test {};

using MetronomeTypes = ::testing::Types<MetronomeStandIn, DatTempo>;
TYPED_TEST_SUITE(MetronomeHandOver, MetronomeTypes);

TYPED_TEST(MetronomeHandOver, TheFirstNoteInsideTheWindowStartsItOnceWithTheListenersTempoAndMeter) {
    using View = MetronomeView<TypeParam>;
    for (const Finding& f : kFindings) {
        SCOPED_TRACE(f.name);
        HandOverRig<TypeParam> fresh;
        ASSERT_TRUE(fresh.FindTempo(f));
        EXPECT_FALSE(View::Running(*fresh.metronome));
        const int32_t tolerance = fresh.eval().BeatTolerance;
        const int32_t deadline = fresh.RunToTheBeat();
        EXPECT_EQ(deadline, fresh.beat + 2 * tolerance + 10);
        EXPECT_EQ(fresh.eval().NextBeat, 0);

        // The musician plays on the beat, then on.
        const int32_t onset = fresh.beat + tolerance + 1;
        fresh.stage.Play({{onset, 72, 100, 20}, {onset + 100, 74, 90, 20}});
        EXPECT_EQ(View::Starts(*fresh.metronome), 1u);
        EXPECT_EQ(View::StartTick(*fresh.metronome), onset);
        EXPECT_TRUE(View::Running(*fresh.metronome));
        EXPECT_EQ(View::Tempo(*fresh.metronome), 120);
        EXPECT_EQ(View::Numerator(*fresh.metronome), f.numerator);
        EXPECT_EQ(View::Denominator(*fresh.metronome), f.denominator);
        EXPECT_EQ(fresh.eval().TempoStart, 0);
        EXPECT_EQ(fresh.eval().PerceivedTempo, 120);
    }
}

TYPED_TEST(MetronomeHandOver, OnlyANoteBeforeTheDeadlineStarts) {
    using View = MetronomeView<TypeParam>;
    // Row: where the note falls, from the arming tick; whether it starts.
    struct Row {
        const char* name;
        int32_t after;  // ticks after arming; -1: at the deadline
        bool starts;
    };
    const std::vector<Row> rows = {
        {"right after arming", 1, true}, {"at the deadline", -1, true}, {"after the deadline", 15, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HandOverRig<TypeParam> fresh;
        ASSERT_TRUE(fresh.FindTempo(kFindings[0]));
        const int32_t deadline = fresh.RunToTheBeat();
        const int32_t onset = r.after < 0 ? deadline : fresh.beat + r.after;
        fresh.stage.Play({{onset, 72, 100, 20}});
        EXPECT_EQ(View::Starts(*fresh.metronome), r.starts ? 1u : 0u);
        EXPECT_EQ(View::Running(*fresh.metronome), r.starts);
    }
}

TYPED_TEST(MetronomeHandOver, ANoteOffStartsNothingAndAnExpiredWindowDropsTheTempoAndStopsOnce) {
    using View = MetronomeView<TypeParam>;
    HandOverRig<TypeParam> rig;
    rig.FindTempo({"held", {60, 62, 64, 65, 67}, 16, true, 4, 4});
    // The 17th note brings the tempo and the beat at 1700; it is held until 1705, inside
    // the window armed at 1700 (deadline 1710).
    rig.stage.Play({{ListenerStage::kFirstNote + 1600, 69, 90, 105}}, 0);
    const int32_t deadline = ListenerStage::kFirstNote + 1710;
    ASSERT_EQ(rig.eval().TempoStart, deadline);
    EXPECT_EQ(View::Starts(*rig.metronome), 0u);
    rig.stage.RunTo(deadline);
    EXPECT_EQ(rig.eval().PerceivedTempo, 120);
    rig.stage.RunTo(deadline + 1);
    // The reset: no tempo, and a stop request that the next fast tick takes, once.
    EXPECT_EQ(rig.eval().PerceivedTempo, 0);
    EXPECT_EQ(rig.eval().TempoStart, 0);
    EXPECT_EQ(rig.eval().StopRequest, 1);
    rig.stage.RunTo(deadline + 20);
    EXPECT_EQ(rig.eval().StopRequest, 0);
    EXPECT_FALSE(View::Running(*rig.metronome));
    EXPECT_EQ(View::Starts(*rig.metronome), 0u);
    if constexpr (std::is_same_v<TypeParam, MetronomeStandIn>) {
        EXPECT_EQ(rig.metronome->expiredAt, std::vector<int32_t>{deadline + 1});
        EXPECT_EQ(rig.metronome->stopsAt, std::vector<int32_t>{deadline + 2});
    }
}

TYPED_TEST(MetronomeHandOver, AnAudioNoteRequestStartsItToo) {
    using View = MetronomeView<TypeParam>;
    HandOverRig<TypeParam> rig;
    ASSERT_TRUE(rig.FindTempo(kFindings[0]));
    rig.RunToTheBeat();
    AudioNoteRequest request;
    request.dueTick = rig.beat + 2;
    request.pitch = 72;
    request.velocity = 100;
    request.length = 20;
    rig.stage.RunTo(rig.beat + 2);
    rig.stage.listener->ReceiveAudioNoteRequest(&request);
    EXPECT_EQ(View::Starts(*rig.metronome), 1u);
    EXPECT_EQ(View::Tempo(*rig.metronome), 120);
}

TEST(MetronomeHandOverStandIn, ATempoTheLoopSensorDropsIsAStopRequestTakenOnce) {
    ListenerStage stage;
    auto* metronome = stage.AddSynced<MetronomeStandIn>();
    Evaluation& e = stage.eval();
    e.LoopCanSwitchOff = 1;
    // The even pulse with few pitch changes switches the tempo on and the loop sensor off
    // again at once: a stop request without a start.
    stage.Play(EvenNotes(ListenerStage::kFirstNote, 17, 100, {60, 61, 60, 62, 61}));
    EXPECT_EQ(e.StopRequest, 0);
    EXPECT_EQ(metronome->stopsAt.size(), 1u);
    EXPECT_TRUE(metronome->starts.empty());
}

}  // namespace
}  // namespace zelvo::test
