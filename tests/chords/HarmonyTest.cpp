// The Harmony module with scripted random draws: the first note's chord, the order and
// shape of what it sends, the key change that cannot find a new key, pending resolutions
// that block every other move, which messages start and end chords, chords of notes that carry
// their length, and the chord names.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "DatHarmony.h"
#include "EngineFixture.h"

namespace zelvo::test {
namespace {

class HarmonyTest : public ::testing::Test {
protected:
    // A fresh module on the same engine; cases of a table call it again.
    void SetUp() override {
        HarmonyScaleRoot = 0;
        HarmonyScaleDegree = 0;
        script.clear();
        asked.clear();
        fallback = 0;
        h = f.Add<DatHarmony>();
        sink = f.Add<ProbeModule>();
        f.Wire(h, sink);
        h->draw = [this](uint32_t n) {
            asked.push_back(n);
            if (script.empty()) return fallback;
            const uint32_t v = script.front();
            script.pop_front();
            return v;
        };
    }
    void Deliver(int32_t status, int32_t data1, int32_t data2, int32_t noteId, int32_t length = kOpenLength) {
        MidiChannelMessage e(f.clock.EngineTick(), status, 3, data1, data2, length);
        e.noteId = noteId;
        h->Receive(&e);
    }
    void Play(int32_t velocity, int32_t noteId, int32_t status = kNoteOn, int32_t length = kOpenLength) {
        Deliver(status, 71, velocity, noteId, length);
    }
    std::vector<int32_t> SentPitches(size_t from = 0) const {
        std::vector<int32_t> p;
        for (size_t i = from; i < sink->signal.size(); ++i) p.push_back(sink->signal[i].data1);
        return p;
    }

    EngineFixture f;
    DatHarmony* h = nullptr;
    ProbeModule* sink = nullptr;
    std::deque<uint32_t> script;
    uint32_t fallback = 0;
    std::vector<uint32_t> asked;  // the n of each draw, in order
};

// The first note in C major with no key change, switch, secondary dominant or modulation:
// the drawn degree's chord, built on the key, voiced in root position.
TEST_F(HarmonyTest, TheFirstNoteInCMajorGivesTheDrawnDegreesChord) {
    struct Case {
        uint32_t degree;
        const char* name;
    };
    const Case cases[] = {{0, "C Maj"}, {1, "Dm"}, {2, "Em"}, {3, "F Maj"}, {4, "G7"}, {5, "Am"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        script = {0, c.degree, 0, 0, 0};
        Play(87, 42);
        EXPECT_EQ(asked, (std::vector<uint32_t>{100, 6, 100, 100, 100}));
        EXPECT_EQ(h->Degree, static_cast<int32_t>(c.degree));
        EXPECT_EQ(HarmonyScaleRoot, 0);
        EXPECT_EQ(HarmonyScaleDegree, static_cast<int32_t>(c.degree));
        EXPECT_EQ(h->KeyRoot, 0);
        EXPECT_EQ(h->MinorKey, 0);
        EXPECT_EQ(h->LastChordRoot, DatHarmony::T(0, static_cast<int32_t>(c.degree)));
        EXPECT_EQ(h->Bass % 12, DatHarmony::T(0, static_cast<int32_t>(c.degree)));
        EXPECT_GE(h->Bass, 42);
        EXPECT_LE(h->Bass, 53);
        for (const int32_t u : h->Upper) {
            EXPECT_GE(u, 54);
            EXPECT_LE(u, 65);
        }
        EXPECT_EQ(HarmonyChordName(*h, 1), c.name);
        EXPECT_EQ(h->PreviousChordName, c.name);
        // Sent as U1, U2, U3, U4, B: Note-Ons on channel 1, open, the played velocity and id.
        ASSERT_EQ(sink->signal.size(), 5u);
        EXPECT_EQ(SentPitches(),
                  (std::vector<int32_t>{h->Upper[0], h->Upper[1], h->Upper[2], h->Upper[3], h->Bass}));
        for (const MidiChannelMessage& e : sink->signal) {
            EXPECT_EQ(e.status, kNoteOn);
            EXPECT_EQ(e.channel, 1);
            EXPECT_EQ(e.data2, 87);
            EXPECT_EQ(e.length, kOpenLength);
            EXPECT_EQ(e.noteId, 42);
            EXPECT_EQ(e.dueTick, f.clock.EngineTick());
        }
    }
}

TEST_F(HarmonyTest, G7IsVoicedFifthThirdRootSeventhOverItsBass) {
    script = {0, 4, 0, 0, 0};
    Play(100, 1);
    EXPECT_EQ(SentPitches(), (std::vector<int32_t>{62, 59, 55, 65, 43}));
    const HarmonyStatusLine line = h->StatusLine();
    EXPECT_STREQ(line.text.data(), "        G7       GR:          C       vorher:             ");
    EXPECT_EQ(line.x, 0);
    EXPECT_EQ(line.y, 290);
    std::vector<Notification> posted;
    f.notifier.Drain([&posted](const Notification& n) { posted.push_back(n); });
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, kHarmonyShowStatus);
    EXPECT_EQ(posted[0].module, h->Id());
}

TEST_F(HarmonyTest, ADegreeWhoseRootJustSoundedIsDrawnAgain) {
    h->LastChordRoot = 7;
    h->ChordRootBefore = 2;
    script = {0, 4, 1, 3, 0, 0, 0};  // G and D were the last two roots: F is taken
    Play(100, 1);
    EXPECT_EQ(asked, (std::vector<uint32_t>{100, 6, 6, 6, 100, 100, 100}));
    EXPECT_EQ(h->Degree, 3);
    EXPECT_EQ(h->LastChordRoot, 5);
    EXPECT_EQ(h->ChordRootBefore, 7);
}

TEST_F(HarmonyTest, TheKeyChangesOnlyOnDraws91To99) {
    for (const uint32_t d : {90u, 91u, 99u}) {
        SCOPED_TRACE(d);
        SetUp();
        script = {d, 0, 1, 0, 0, 0, 0};  // move 0 keeps the key and is drawn again; move 1 is +5
        Play(100, 1);
        EXPECT_EQ(h->KeyRoot, d > 90 ? 5 : 0);
        EXPECT_EQ(h->PreviousKeyRoot, d > 90 ? 5 : -1);
    }
}

// Every move of the set leads back to a key just left: the key stays and the note is
// answered, where the draw never ended.
TEST_F(HarmonyTest, AKeyChangeWithNoNewKeyKeepsTheKey) {
    h->PreviousKeyRoot = 5;
    h->KeyRootBefore = 7;
    script = {99};
    Play(100, 1);
    EXPECT_EQ(h->KeyRoot, 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 3u), 0);
    EXPECT_EQ(sink->signal.size(), 5u);

    // Draws that keep hitting the one excluded move give up after a bound, keeping the key.
    SetUp();
    script = {99};
    Play(100, 1);  // move 0 from degree 0 is the key itself
    EXPECT_EQ(h->KeyRoot, 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 3u), DatHarmony::kMaxDraws);
    EXPECT_EQ(sink->signal.size(), 5u);
}

// While a resolution or a modulation is pending, no key change, degree draw, switch, new
// secondary dominant or modulation happens, though every chance comes up: the chord is the
// resolution.
TEST_F(HarmonyTest, PendingResolutionsBlockEveryOtherMove) {
    struct Case {
        const char* what;
        int32_t pending, modulation, minor, degree, key, scale, scaleRoot, scaleDegree;
        const char* chord;
        int32_t minorAfter;
    };
    const Case cases[] = {
        {"secondary dominant in major", 1, 0, 0, 2, 0, 1, 9, 4, "Em", 0},
        {"after a switch to minor", 2, 0, 1, 0, 9, 1, 9, 4, "Am", 1},
        {"secondary dominant in minor", 3, 0, 1, 4, 9, 0, 4, 4, "E7", 1},
        {"dominant of the relative major", 4, 0, 1, 2, 9, 0, 0, 4, "C Maj", 1},
        {"modulation to a major tonic", 0, 1, 0, 0, 7, 2, 7, 0, "G Maj", 0},
        {"modulation to a minor tonic", 0, 1, 0, 4, 9, 2, 9, 4, "Am", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        h->PendingResolution = c.pending;
        h->PendingModulation = c.modulation;
        h->MinorKey = c.minor;
        h->Degree = c.degree;
        h->KeyRoot = c.key;
        h->Scale = c.scale;
        HarmonyScaleRoot = c.scaleRoot;
        HarmonyScaleDegree = c.scaleDegree;
        fallback = 99;  // every chance comes up
        Play(100, 1);
        EXPECT_EQ(asked, (std::vector<uint32_t>{100, 100, 100, 100}));  // the four chances, no other draw
        EXPECT_EQ(h->KeyRoot, c.key);
        EXPECT_EQ(h->Degree, c.degree);
        EXPECT_EQ(h->PendingResolution, 0);
        EXPECT_EQ(h->PendingModulation, 0);
        EXPECT_EQ(h->MinorKey, c.minorAfter);
        EXPECT_EQ(HarmonyChordName(*h, 1), c.chord);
    }
}

TEST_F(HarmonyTest, Degree6InMinorIsFollowedByTheMinorTonic) {
    h->MinorKey = 1;
    h->KeyRoot = 9;
    h->Degree = 6;
    h->Scale = 1;
    h->LastChordRoot = 9;  // even when its root just sounded
    Play(100, 1);
    EXPECT_EQ(h->Degree, 0);
    EXPECT_EQ(HarmonyScaleRoot, 7);
    EXPECT_EQ(HarmonyScaleDegree, 1);
    EXPECT_EQ(HarmonyChordName(*h, 1), "Am");
}

// The scale root and degree are the program's, not a module's: a chord resolved in one
// module is built on the root another module's note left.
TEST_F(HarmonyTest, TwoModulesBuildOnTheSameScaleRoot) {
    auto* other = f.Add<DatHarmony>();
    other->draw = h->draw;
    f.Wire(other, sink);
    h->KeyRoot = 7;
    script = {0, 4, 0, 0, 0};  // D7 in G major
    Play(100, 1);
    ASSERT_EQ(HarmonyScaleRoot, 7);
    other->MinorKey = 1;
    other->KeyRoot = 9;
    other->Degree = 2;
    other->PendingResolution = 4;  // resolves to degree 0 of the scale in force
    MidiChannelMessage e(f.clock.EngineTick(), kNoteOn, 1, 60, 100, -1);
    other->Receive(&e);
    EXPECT_EQ(HarmonyChordName(*other, 1), "G Maj");
}

// A note-off ends the current chord, whatever note started it: U1..U4 and B, Note-Off on
// channel 1 with the ending note's id.
TEST_F(HarmonyTest, ANoteOffSendsTheFiveNoteOffsOfTheCurrentChord) {
    script = {0, 4, 0, 0, 0};
    Play(100, 1);
    script = {0, 0, 0, 0, 0};
    Play(100, 2);
    ASSERT_EQ(sink->signal.size(), 10u);
    const std::vector<int32_t> current = SentPitches(5);
    Play(0, 1, kNoteOn);
    ASSERT_EQ(sink->signal.size(), 15u);
    EXPECT_EQ(SentPitches(10), current);
    for (size_t i = 10; i < 15; ++i) {
        const MidiChannelMessage& e = sink->signal[i];
        EXPECT_EQ(e.status, kNoteOff);
        EXPECT_EQ(e.channel, 1);
        EXPECT_EQ(e.data2, 0);
        EXPECT_EQ(e.length, 0);
        EXPECT_EQ(e.noteId, 1);
    }
}

// A key released with a release velocity arrives as a Note-Off with data2 above 0: it ends
// the chord, where it started another that nothing would end.
TEST_F(HarmonyTest, ANoteOffWithReleaseVelocityEndsTheChord) {
    script = {0, 4, 0, 0, 0};
    Play(100, 7);
    asked.clear();
    Play(64, 7, kNoteOff);
    EXPECT_TRUE(asked.empty());  // no chord was chosen
    ASSERT_EQ(sink->signal.size(), 10u);
    EXPECT_EQ(SentPitches(5), (std::vector<int32_t>{62, 59, 55, 65, 43}));
    for (size_t i = 5; i < 10; ++i) {
        EXPECT_EQ(sink->signal[i].status, kNoteOff);
        EXPECT_EQ(sink->signal[i].data2, 0);
        EXPECT_EQ(sink->signal[i].noteId, 7);
    }
}

// A pedal, a controller, a bend or pressure is no key: it neither starts a chord nor ends
// one, and as Harmony has no Thru it goes no further.
TEST_F(HarmonyTest, OnlyNotesStartOrEndChords) {
    struct Case {
        const char* what;
        int32_t status, data1, data2;
    };
    const Case cases[] = {
        {"sustain pedal down", kController, 64, 127}, {"sustain pedal up", kController, 64, 0},
        {"modulation wheel", kController, 1, 100},    {"pitch bend", kPitchBend, 0, 80},
        {"pitch bend centred", kPitchBend, 0, 64},    {"channel pressure", kChannelPressure, 90, 0},
        {"poly pressure", kPolyPressure, 71, 70},     {"program change", kProgramChange, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        script = {0, 4, 0, 0, 0};
        Play(100, 1);
        asked.clear();
        Deliver(c.status, c.data1, c.data2, -1);
        EXPECT_TRUE(asked.empty()) << "no chord was chosen";
        ASSERT_EQ(sink->signal.size(), 5u) << "nothing was sent";
        Play(0, 1, kNoteOff);
        ASSERT_EQ(sink->signal.size(), 10u);
        EXPECT_EQ(SentPitches(5), (std::vector<int32_t>{62, 59, 55, 65, 43}));
    }
}

// A Player's note carries its length and never comes with a release: its chord gets that
// length, and a key's release still ends the key's own chord.
TEST_F(HarmonyTest, ANoteThatCarriesItsLengthGetsAChordOfThatLength) {
    for (const int32_t length : {40, 0}) {
        SCOPED_TRACE(length);
        SetUp();
        script = {0, 4, 0, 0, 0};
        Play(100, 1);  // a key: G7, open
        const std::vector<int32_t> key = SentPitches();
        script = {0, 0, 0, 0, 0};
        Play(90, 2, kNoteOn, length);  // a Player's note: C major
        ASSERT_EQ(sink->signal.size(), 10u);
        EXPECT_NE(SentPitches(5), key);
        for (size_t i = 5; i < 10; ++i) {
            EXPECT_EQ(sink->signal[i].status, kNoteOn);
            EXPECT_EQ(sink->signal[i].length, length);
            EXPECT_EQ(sink->signal[i].data2, 90);
            EXPECT_EQ(sink->signal[i].noteId, 2);
        }
        Play(0, 1, kNoteOff);
        ASSERT_EQ(sink->signal.size(), 15u);
        EXPECT_EQ(SentPitches(10), key);
    }
}

TEST_F(HarmonyTest, ChordNames) {
    struct Case {
        int32_t bass, u1, u2, u3, u4, seventh;
        const char* name;
    };
    const Case cases[] = {
        {48, 55, 52, 60, 59, 1, "C Maj"},     // C E G B
        {45, 64, 60, 57, 55, 1, "Am"},        // A C E G
        {43, 62, 59, 55, 65, 1, "G7"},        // G B D F
        {43, 62, 59, 55, 65, 0, "G Maj"},     // without its seventh
        {47, 62, 65, 59, 56, 1, "B dim."},    // B D F Ab
        {48, 56, 52, 60, 0, 0, "C +"},        // C E G#
        {48, 55, 53, 60, 58, 1, "C7sus4"},    // C G F Bb
        {53, 55, 60, 58, 65, 1, "C7sus4/F"},  // F bass under C F G Bb
        {52, 55, 60, 64, 0, 0, "C Maj/E"},    // the third in the bass
        {43, 60, 64, 55, 0, 0, "C Maj/G"},    // the fifth in the bass
        {47, 62, 65, 57, 59, 1, "Dm/B"},      // B D F A
        {48, 50, 52, 60, 0, 0, "C"},          // C D E: no chord
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h->Bass = c.bass;
        h->Upper = {c.u1, c.u2, c.u3, c.u4};
        EXPECT_EQ(HarmonyChordName(*h, c.seventh), c.name);
    }
}

}  // namespace
}  // namespace zelvo::test
