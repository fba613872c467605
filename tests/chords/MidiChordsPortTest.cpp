// MidiChords in a room, In -> MidiChords -> Out with its data output wired to the Out too,
// the output schedule stepped by hand: what the port plays when a pedal, the modulation
// wheel, bend, pressure or a program change comes while a chord sounds, and when played
// notes reach the module late because the input thread has fallen behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DatPlayMidiChords.h"
#include "EngineFixture.h"
#include "MidiInOut.h"
#include "MidiMessages.h"
#include "Random.h"

namespace zelvo::test {
namespace {

struct MidiChordsRoom : EngineFixture {
    explicit MidiChordsRoom(bool active) {
        Random::Seed(20261215);
        in = Add<MidiInModul>();
        chords = Add<DatPlayMidiChords>();
        outModule = Add<MidiOutModul>();
        Wire(in, chords);
        Wire(chords, outModule);
        Wire(chords, outModule, kKindControl, kInputSignal);
        chords->SetActive(active);
        engine->SetActiveInModule(engine->NumberOf(in));
    }
    void Step(int32_t ticks) {
        for (int32_t i = 0; i < ticks; ++i) {
            clock.Advance(1);
            engine->OutputSchedule.ProcessDue();
        }
    }
    // A message at the input, taken `waitedMicros` after it arrived, and a few ticks for
    // what it causes to leave.
    void Play(uint32_t packed, int64_t waitedMicros = 0) {
        engine->MidiInCallback(packed, waitedMicros);
        Step(5);
    }
    int StartedNotes() const {
        int n = 0;
        for (const uint32_t p : out.sent) n += StartsNote(p) ? 1 : 0;
        return n;
    }
    // The keys whose last message at the port started a note.
    std::vector<uint32_t> Sounding() const { return SoundingKeys(out.sent); }

    MidiInModul* in = nullptr;
    DatPlayMidiChords* chords = nullptr;
    MidiOutModul* outModule = nullptr;
};

// Whatever is not a key's press or release reaches the port once, as it was played, and
// neither starts nor ends a chord; in "Thru" as when active.
TEST(MidiChordsPort, EveryOtherMessageLeavesOnceUnchangedAndTouchesNoChord) {
    struct Case {
        const char* what;
        uint32_t packed;
    };
    const Case cases[] = {
        {"sustain pedal down", Controller(1, 64, 127)},
        {"sustain pedal up", Controller(1, 64, 0)},
        {"modulation wheel at 127", Controller(1, 1, 127)},
        {"modulation wheel at 100", Controller(1, 1, 100)},
        {"modulation wheel at 0", Controller(1, 1, 0)},
        {"pitch bend", PitchBend(1, 0, 80)},
        {"channel pressure", PackShortMessage(kChannelPressure, 1, 90, 0)},
        {"poly pressure on the held key", PackShortMessage(kPolyPressure, 1, 60, 70)},
        {"program change 0", PackShortMessage(kProgramChange, 1, 0, 0)},
        {"program change 60", PackShortMessage(kProgramChange, 1, 60, 0)},
    };
    for (const bool active : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (active ? ", active" : ", thru"));
            MidiChordsRoom room(active);
            room.Play(NoteOn(1, 60, 90));
            const int chord = room.StartedNotes();
            ASSERT_GE(chord, 4);
            const size_t before = room.out.sent.size();
            room.Play(c.packed);
            room.Step(20);
            EXPECT_EQ(std::vector<uint32_t>(room.out.sent.begin() + static_cast<std::ptrdiff_t>(before),
                                            room.out.sent.end()),
                      std::vector<uint32_t>{c.packed});
            room.Play(NoteOff(1, 60));
            room.Step(20);
            EXPECT_EQ(room.StartedNotes(), chord) << "no chord but the key's";
            EXPECT_EQ(room.Sounding(), std::vector<uint32_t>{});
        }
    }
}

// A played note that waited at the input up to 50 ms still gets its chord; one that waited
// longer goes on alone and is counted, and its release ends it; in "Thru" the note passed
// on is all that sounds. Nothing stays sounding.
TEST(MidiChordsPort, ANoteTakenMoreThan50MsAfterItArrivedGoesOnWithoutItsChord) {
    struct Case {
        int64_t waitedMicros;
        bool active;
        int notes;  // Note-Ons at the port
        int leftOut;
    };
    const Case cases[] = {
        {0, true, 4, 0},       {50'000, true, 4, 0},  {50'001, true, 1, 1},  {0, false, 5, 0},
        {50'000, false, 5, 0}, {50'001, false, 1, 1}, {900'000, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "waited " << c.waitedMicros << (c.active ? " us, active" : " us, thru"));
        MidiChordsRoom room(c.active);
        room.Play(NoteOn(1, 60, 90), c.waitedMicros);
        EXPECT_EQ(room.StartedNotes(), c.notes);
        EXPECT_EQ(room.engine->ChordsLeftOut.load(), c.leftOut);
        if (c.leftOut > 0) {
            EXPECT_EQ(room.Sounding(), std::vector<uint32_t>{NoteKey(NoteOn(1, 60, 90))});
        }
        room.Play(NoteOff(1, 60), c.waitedMicros);
        room.Step(20);
        EXPECT_EQ(room.Sounding(), std::vector<uint32_t>{});
    }
}

// A flood on a busy machine: a note arrives every tick, a chord search holds the input
// thread 8 ms and a note passed on alone 0.1 ms. The thread takes each message when it is
// free; it never falls more than a search behind the 50 ms, chords come whenever it has
// caught up, and every note the port starts ends.
TEST(MidiChordsPort, UnderAFloodTheInputThreadStaysWithinASearchOf50MsBehind) {
    MidiChordsRoom room(true);
    struct Arrival {
        int64_t micros;
        uint32_t packed;
    };
    std::vector<Arrival> arrivals;
    const int64_t first = room.clock.EngineMicros();
    for (int k = 0; k < 400; ++k) {
        const int64_t on = first + int64_t{k} * kMicrosPerTick;
        const auto key = static_cast<int>(36 + (k * 7) % 48);
        arrivals.push_back({on, NoteOn(1 + k % 3, key, 90)});
        arrivals.push_back({on + 3 * kMicrosPerTick, NoteOff(1 + k % 3, key)});
    }
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const Arrival& a, const Arrival& b) { return a.micros < b.micros; });
    int64_t free = first;
    int64_t worst = 0;
    for (const Arrival& a : arrivals) {
        const int64_t taken = std::max(a.micros, free);
        while (room.clock.EngineMicros() + kMicrosPerTick <= taken) room.Step(1);
        room.clock.SetMicros(taken);
        const int32_t leftOut = room.engine->ChordsLeftOut.load();
        const bool key = StartsNote(a.packed);
        room.engine->MidiInCallback(a.packed, taken - a.micros);
        const bool searched = key && room.engine->ChordsLeftOut.load() == leftOut;
        free = taken + (searched ? 8'000 : 100);
        worst = std::max(worst, taken - a.micros);
    }
    room.Step(200);
    const int leftOut = room.engine->ChordsLeftOut.load();
    EXPECT_LE(worst, kLateChordMicros + 8'000);
    EXPECT_GT(leftOut, 100) << "a search costs more than the time between notes";
    EXPECT_LT(leftOut, 400) << "chords still come";
    EXPECT_EQ(room.Sounding(), std::vector<uint32_t>{});
}

}  // namespace
}  // namespace zelvo::test
