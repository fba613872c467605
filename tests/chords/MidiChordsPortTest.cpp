// MidiChords in a room, In -> MidiChords -> Out with its data output wired to the Out too,
// the output schedule stepped by hand: what the port plays when a pedal, the modulation
// wheel, bend, pressure or a program change comes while a chord sounds.
#include <gtest/gtest.h>

#include <map>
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
    // A message at the input, and a few ticks for what it causes to leave.
    void Play(uint32_t packed) {
        engine->MidiInCallback(packed);
        Step(5);
    }
    int StartedNotes() const {
        int n = 0;
        for (const uint32_t p : out.sent) n += StartsNote(p) ? 1 : 0;
        return n;
    }
    // The keys whose last message at the port started a note.
    std::vector<uint32_t> Sounding() const {
        std::map<uint32_t, bool> last;
        for (const uint32_t p : out.sent)
            if (StartsNote(p) || EndsNote(p)) last[NoteKey(p)] = StartsNote(p);
        std::vector<uint32_t> keys;
        for (const auto& [key, sounds] : last)
            if (sounds) keys.push_back(key);
        return keys;
    }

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

}  // namespace
}  // namespace zelvo::test
