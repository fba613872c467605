// The MidiChords module: played notes become chords, "Thru" passes the played event first,
// muted voices, audio requests, and muting voices one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>

#include "ChordsFixture.h"
#include "ChordsModuleTypes.h"
#include "DatPlayMidiChords.h"

namespace zelvo::test {
namespace {

// Source -> MidiChords -> sink, with the data and audio outputs wired to the sink too.
struct MidiChordsFixture : EngineFixture {
    // The sink is wired before a test can add a wire of its own, so the loop tests further down
    // still find the chord at the sink after they feed the module back into itself.
    MidiChordsFixture() {
        // The chord search draws from the shared Random seed, so seeding here makes each fixture
        // start from the same draws, whichever tests ran before it.
        Random::Seed(424242);
        source = Add<ProbeModule>();
        chords = Add<DatPlayMidiChords>();
        sink = Add<ChordSink>();
        data = Add<ProbeModule>();
        Wire(source, chords);
        Wire(chords, sink);
        // Control events go to a probe of their own. A controller therefore shows up in
        // data->signal, and sink->signal holds only what the chord's signal output sent.
        Wire(chords, data, kKindControl, kInputSignal);
        MidiModul::ConnectOutput(chords, sink, kKindAudio, kInputAudio, 0);
    }
    // Hands the event straight to the chord module, bypassing source, and stamps it with the
    // engine's present tick. The tests give a release the same noteId as its Note-On.
    void Play(int status, int data1, int data2, int noteId) {
        MidiChannelMessage e(clock.EngineTick(), status, 1, data1, data2, -1);
        e.noteId = noteId;
        chords->Receive(&e);
    }
    // Only builds the request; the caller passes it to ReceiveAudioNoteRequest. The owner is a
    // mark that must reappear in the request of each further voice.
    AudioNoteRequest Request(int pitch, int velocity, int number) const {
        AudioNoteRequest r;
        r.dueTick = clock.EngineTick();
        r.pitch = pitch;
        r.velocity = velocity;
        r.length = 50;
        r.owner = number;
        return r;
    }

    ProbeModule* source = nullptr;
    DatPlayMidiChords* chords = nullptr;
    ChordSink* sink = nullptr;
    ProbeModule* data = nullptr;
};

// Keyboards send a release as a Note-On of velocity 0 or as a Note-Off, often with a
// release velocity: either ends the chord and chooses none.
TEST(MidiChords, ANoteBecomesFourNotesAndItsReleaseEndsThemAll) {
    for (const auto& [status, velocity] :
         {std::pair{kNoteOn, 0}, std::pair{kNoteOff, 0}, std::pair{kNoteOff, 64}}) {
        SCOPED_TRACE(testing::Message() << "release " << status << " " << velocity);
        // A new fixture for each release form: the counts of 4 and 8 hold only if the sink and the
        // chord memory start empty.
        MidiChordsFixture f;
        f.Play(kNoteOn, 60, 100, 3);
        ASSERT_EQ(f.sink->signal.size(), 4u);
        EXPECT_EQ(f.sink->signal[0].data1, 60);
        for (const auto& e : f.sink->signal) {
            EXPECT_EQ(e.status, kNoteOn);
            EXPECT_EQ(e.data2, 100);
            EXPECT_EQ(e.noteId, 3);
        }
        // This must be a copy. With a reference, the comparison after the release would set
        // PreviousChord against itself and could not show that the release had chosen a new chord.
        const std::array<int32_t, kMaxChordVoices> chosen = f.chords->Rules->PreviousChord;
        f.Play(status, 60, velocity, 3);
        ASSERT_EQ(f.sink->signal.size(), 8u);
        // Events 0 to 3 are the chord and 4 to 7 its release in the same voice order, so event 4 +
        // i must end the pitch of event i. The status goes out as it came in: a Note-On of
        // velocity 0 is not turned into a Note-Off.
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(f.sink->signal[4 + i].status, status);
            EXPECT_EQ(f.sink->signal[4 + i].data1, f.sink->signal[i].data1);
        }
        EXPECT_EQ(f.chords->Rules->PreviousChord, chosen);
        // A key of -1 marks a free slot. One still holding 60 would mean that the chord was not
        // taken out of the table.
        for (const SoundingChord& slot : f.chords->Rules->SoundingChordTable) EXPECT_EQ(slot.key, -1);
    }
}

TEST(MidiChords, ThruPassesThePlayedNoteFirstAndTheChordFollows) {
    MidiChordsFixture f;
    // An inactive module is in Thru; it still builds chords. One played note thus gives 1 + 4 = 5
    // events, and its release another five, which makes 10.
    f.chords->SetActive(false);
    f.Play(kNoteOn, 64, 80, 4);
    ASSERT_EQ(f.sink->signal.size(), 5u);
    EXPECT_EQ(f.sink->signal[0].data1, 64);
    EXPECT_EQ(f.sink->signal[1].data1, 64) << "the melody voice";
    f.Play(kNoteOff, 64, 0, 4);
    EXPECT_EQ(f.sink->signal.size(), 10u);
}

// A controller's number is no pitch: copies of it with chord pitches would reach the
// synthesizer as other controllers.
TEST(MidiChords, InThruAControllerPassesToTheDataOutputOnceAndGetsNoChord) {
    MidiChordsFixture f;
    f.chords->SetActive(false);
    f.Play(kController, 7, 100, -1);
    ASSERT_EQ(f.data->signal.size(), 1u);
    EXPECT_EQ(f.data->signal[0].status, kController);
    EXPECT_TRUE(f.sink->signal.empty());
}

TEST(MidiChords, AMutedVoiceSendsNoNoteOnButGetsItsNoteOff) {
    MidiChordsFixture f;
    f.chords->Rules->Edit([](AkkordProduktionsRegeln& r) { r.Voices[2].Mute = 1; });
    f.Play(kNoteOn, 60, 100, 6);
    EXPECT_EQ(f.sink->signal.size(), 3u);
    // Muting leaves the choice of chord alone: voice 2 still has a pitch in PreviousChord, and its
    // Note-Off must carry that pitch.
    const int32_t muted = f.chords->Rules->PreviousChord[2];
    // Emptied so that the index in the sink equals the voice again. The three Note-Ons would
    // otherwise shift the four Note-Offs.
    f.sink->signal.clear();
    f.Play(kNoteOff, 60, 0, 6);
    ASSERT_EQ(f.sink->signal.size(), 4u);
    EXPECT_EQ(f.sink->signal[2].data1, muted);
}

// The expected count includes the original request, so it is at least 1 and requests[0] can be
// read in each case. An active module with four voices gives 1 + 3 = 4; velocity 0 or an inactive
// module leaves just the original.
struct RequestCase {
    const char* name;
    int velocity;
    bool active;
    size_t requests;
};

class AudioRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(AudioRequestTest, RequestsPassedOn) {
    const RequestCase& c = GetParam();
    MidiChordsFixture f;
    f.chords->SetActive(c.active);
    // Per-voice mutes do not apply to audio notes.
    f.chords->Rules->Edit([](AkkordProduktionsRegeln& r) { r.Voices[1].Mute = 1; });
    AudioNoteRequest r = f.Request(60, c.velocity, 12);
    f.chords->ReceiveAudioNoteRequest(&r);
    ASSERT_EQ(f.sink->requests.size(), c.requests);
    EXPECT_EQ(f.sink->requests[0].pitch, 60) << "the request as it came, first";
    // Starts at 1 because the original request stands for the melody voice, which gets no second
    // one. Voice 1 is muted and must still appear here.
    for (size_t i = 1; i < c.requests; ++i) {
        EXPECT_EQ(f.sink->requests[i].pitch, f.chords->Rules->PreviousChord[i]);
        EXPECT_EQ(f.sink->requests[i].owner, 12);
        EXPECT_EQ(f.sink->requests[i].velocity, c.velocity);
    }
    EXPECT_TRUE(f.sink->signal.empty());
}

// The names become part of the test names, so googletest needs them unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Requests, AudioRequestTest,
                         ::testing::Values(RequestCase{"VelocityZero", 0, true, 1},
                                           RequestCase{"Played", 90, true, 4},
                                           RequestCase{"Thru", 90, false, 1}),
                         [](const auto& c) { return std::string(c.param.name); });

// walk[i] is the voice reached at step i, with voice 0 at the top and voices - 1 in the bass.
struct WalkCase {
    int32_t voices, order;
    std::vector<int32_t> walk;
};

class OneByOneTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(OneByOneTest, WalkVisitsEveryVoiceOnceInItsOrder) {
    const WalkCase& c = GetParam();
    const auto walk = DatPlayMidiChords::OneByOneWalk(c.voices, c.order);
    // Only the first c.voices entries are compared; the walk must be at least that long.
    EXPECT_EQ(std::vector<int32_t>(walk.begin(), walk.begin() + c.voices), c.walk);
}

// The inner-first orders set the last voice aside and spread from the middle of the rest, changing
// sides. With five voices and the top last, 1 to 4 remain and are visited 2, 3, 1, 4, then 0.
// Which side follows the middle differs between four and five voices, hence both counts.
INSTANTIATE_TEST_SUITE_P(Orders, OneByOneTest,
                         ::testing::Values(WalkCase{4, kInnerFirstTopLast, {2, 1, 3, 0}},
                                           WalkCase{5, kInnerFirstTopLast, {2, 3, 1, 4, 0}},
                                           WalkCase{4, kInnerFirstBassLast, {1, 2, 0, 3}},
                                           WalkCase{5, kInnerFirstBassLast, {2, 1, 3, 0, 4}},
                                           WalkCase{4, kBottomUpTopLast, {3, 2, 1, 0}},
                                           WalkCase{5, kBottomUpTopLast, {4, 3, 2, 1, 0}},
                                           WalkCase{4, kTopDownBassLast, {0, 1, 2, 3}},
                                           WalkCase{5, kTopDownBassLast, {0, 1, 2, 3, 4}}));

TEST(OneByOne, EachStepOf127DivNMutesOneMoreVoice) {
    MidiChordsFixture f;
    auto muted = [&] {
        std::vector<int32_t> v;
        for (const auto& voice : f.chords->Rules->Voices) v.push_back(voice.Mute);
        return v;
    };
    // Four voices: step 31, walk 2, 1, 3, 0.
    f.chords->MuteVoicesOneByOne(32, kInnerFirstTopLast);
    EXPECT_EQ(muted(), (std::vector<int32_t>{0, 0, 1, 0}));
    // 63 is past two steps (2 * 31 = 62), so the first two voices of the walk, 2 and 1, are muted.
    // 127 is past 4 * 31 = 124 and mutes all four.
    f.chords->MuteVoicesOneByOne(63, kInnerFirstTopLast);
    EXPECT_EQ(muted(), (std::vector<int32_t>{0, 1, 1, 0}));
    f.chords->MuteVoicesOneByOne(127, kInnerFirstTopLast);
    EXPECT_EQ(muted(), (std::vector<int32_t>{1, 1, 1, 1}));
    // Each call sets the whole mute state rather than adding to it, so a lower value unmutes
    // voices again.
    f.chords->MuteVoicesOneByOne(0, kInnerFirstTopLast);
    EXPECT_EQ(muted(), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(MidiChords, RegistersItsTypeWithThePositionImage) {
    ModuleTypeRegistry registry;
    RegisterChordsModuleTypes(registry);
    const ModuleTypeInfo* t = registry.Find(kTypeMidiChords);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->menuCaption, "Midi Chords");
    const uint8_t good[8] = {10, 0, 0, 0, 20, 0, 0, 0};
    const uint8_t far[8] = {0x10, 0x27, 0x10, 0, 20, 0, 0, 0};
    EXPECT_EQ(t->imageProblem(good), "");
    EXPECT_NE(t->imageProblem(far), "");
    EngineFixture f;
    MidiModul* m = t->makeModule(*f.engine);
    f.engine->AddModule(m);
    EXPECT_EQ(m->type, kTypeMidiChords);
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

// The chord is sent after the rule set's lock is released. A chord wired back into the same
// module goes no further than the delivery guard, and the module still sends and ends it.
TEST(MidiChords, AChordWiredBackIntoItselfComesBackIntoAFreeLock) {
    MidiChordsFixture f;
    // With one voice the chord is the melody note alone, the smallest chord that can come back
    // through the loop.
    f.chords->Rules->SetVoiceCount(1);
    ASSERT_EQ(f.Wire(f.chords, f.chords), WireResult::Done);
    f.Play(kNoteOn, 60, 100, 2);
    EXPECT_FALSE(f.sink->signal.empty());
    f.Play(kNoteOff, 60, 0, 2);
    // Looks at the last event instead of a count: whatever the loop adds, no Note-On may follow
    // the release.
    EXPECT_EQ(f.sink->signal.back().status, kNoteOff);
}

// A Player's request into MidiChords whose audio output is wired back into itself: each
// voice's request would come back as a new chord search, one per level of the loop.
TEST(MidiChords, ARequestWiredBackIntoItselfIsAnsweredOnce) {
    for (const int32_t voices : {1, 4, 20}) {
        SCOPED_TRACE(testing::Message() << voices << " voices");
        MidiChordsFixture f;
        // A new rule set already has four voices, so the middle case runs on it as it was made.
        if (voices != f.chords->Rules->VoiceCount) f.chords->Rules->SetVoiceCount(voices);
        ASSERT_EQ(MidiModul::ConnectOutput(f.chords, f.chords, kKindAudio, kInputAudio, 0), WireResult::Done);
        f.engine->Settings.DebugAlerts = true;
        AudioNoteRequest r = f.Request(60, 90, 12);
        f.chords->ReceiveAudioNoteRequest(&r);
        // With 20 voices that is the original plus 19. If a returning request started a search of
        // its own, the sink would get more than that.
        EXPECT_EQ(f.sink->requests.size(), static_cast<size_t>(voices))
            << "the request and one per other voice";
        int alerts = 0;
        // Counts loop alerts only and ignores other notifications. Several voices' requests may
        // run into the loop, yet one alert is expected for 1, 4 and 20 voices alike.
        f.notifier.Drain([&](const Notification& n) { alerts += n.code == kAlertWiringLoop; });
        EXPECT_EQ(alerts, 1);
    }
}

}  // namespace
}  // namespace zelvo::test
