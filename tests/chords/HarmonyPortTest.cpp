// Harmony in a room, In -> Harmony -> Out with the output schedule stepped by hand: what
// the port plays when keys come with a pedal, controllers, bend or pressure, and when a
// Player's notes, which carry their length, come in.
#include <gtest/gtest.h>

#include <vector>

#include "DatHarmony.h"
#include "EngineFixture.h"
#include "MidiInOut.h"
#include "MidiMessages.h"
#include "Random.h"

namespace zelvo::test {
namespace {

// One room; a table's cases each build their own.
struct HarmonyRoom : EngineFixture {
    HarmonyRoom() {
        Random::Seed(20261214);
        HarmonyScaleRoot = 0;
        HarmonyScaleDegree = 0;
        in = Add<MidiInModul>();
        harmony = Add<DatHarmony>();
        outModule = Add<MidiOutModul>();
        Wire(in, harmony);
        Wire(harmony, outModule);
        engine->SetActiveInModule(engine->NumberOf(in));
    }
    void Step(int32_t ticks) {
        for (int32_t i = 0; i < ticks; ++i) {
            clock.Advance(1);
            engine->OutputSchedule.ProcessDue();
        }
    }
    // A message at the input, and a few ticks for what it causes to leave.
    void Play(uint32_t packed) {
        engine->MidiInCallback(packed);
        Step(5);
    }
    int Count(bool (*what)(uint32_t)) const {
        int n = 0;
        for (const uint32_t p : out.sent) n += what(p) ? 1 : 0;
        return n;
    }
    // The keys whose last message at the port started a note.
    std::vector<uint32_t> Sounding() const { return SoundingKeys(out.sent); }

    MidiInModul* in = nullptr;
    DatHarmony* harmony = nullptr;
    MidiOutModul* outModule = nullptr;
};

// Two phrases of four keys, each key let go before the next, under the pedal (lifted and
// put down again between them); the last key and the pedal go up together at the end.
TEST(HarmonyPort, PhrasesUnderTheSustainPedalLeaveNothingSounding) {
    HarmonyRoom room;
    const int phrases[2][4] = {{60, 62, 64, 65}, {67, 65, 64, 62}};
    room.Play(Controller(1, 64, 127));
    for (int p = 0; p < 2; ++p) {
        if (p == 1) {
            room.Play(Controller(1, 64, 0));
            room.Play(Controller(1, 64, 127));
        }
        for (int k = 0; k < 4; ++k) {
            room.Play(NoteOn(1, phrases[p][k], 90));
            room.Step(20);
            if (p == 1 && k == 3) break;  // held to the end
            room.Play(NoteOff(1, phrases[p][k]));
        }
    }
    room.Play(NoteOff(1, 62));
    room.Play(Controller(1, 64, 0));
    room.Step(50);
    EXPECT_EQ(room.Count(StartsNote), 8 * 5) << "one chord per key";
    EXPECT_EQ(room.Sounding(), std::vector<uint32_t>{});
}

// A message between a key's press and its release changes nothing at the port.
TEST(HarmonyPort, ControllersBendAndPressureChangeNothingAtThePort) {
    struct Case {
        const char* what;
        uint32_t packed;
    };
    const Case cases[] = {
        {"modulation wheel", Controller(1, 1, 100)},
        {"modulation wheel at 0", Controller(1, 1, 0)},
        {"pitch bend", PitchBend(1, 0, 80)},
        {"channel pressure", PackShortMessage(kChannelPressure, 1, 90, 0)},
        {"poly pressure", PackShortMessage(kPolyPressure, 1, 60, 70)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HarmonyRoom room;
        room.Play(NoteOn(1, 60, 90));
        const size_t before = room.out.sent.size();
        room.Play(c.packed);
        room.Step(20);
        EXPECT_EQ(room.out.sent.size(), before);
        room.Play(NoteOff(1, 60));
        room.Step(20);
        EXPECT_EQ(room.Sounding(), std::vector<uint32_t>{});
        EXPECT_EQ(room.Count(StartsNote), 5);
    }
}

// A Player's track notes come with their length and no release: every chord note ends
// when the track note does.
TEST(HarmonyPort, APlayersNotesEndTheirChords) {
    HarmonyRoom room;
    constexpr int kNotes = 40;
    constexpr int32_t kLength = 40;  // 200 ms
    for (int n = 1; n <= kNotes; ++n) {
        MidiChannelMessage note(room.clock.EngineTick(), kNoteOn, 1, 60 + n % 12, 90, kLength);
        note.noteId = n;
        note.fromPlayerTrack = 1;
        room.harmony->Receive(&note);
        room.Step(kLength + 10);
    }
    EXPECT_EQ(room.Count(StartsNote), kNotes * 5);
    EXPECT_EQ(room.Count(EndsNote), kNotes * 5);
    EXPECT_EQ(room.Sounding(), std::vector<uint32_t>{});
}

}  // namespace
}  // namespace zelvo::test
