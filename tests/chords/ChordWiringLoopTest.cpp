// Chord modules wired into a loop, in a room In -> ... -> Out with the output schedule stepped
// by hand: every delivery into MidiChords is a chord search sending one copy per voice, so
// a loop branches. One played note through the loop costs what it costs without the wire
// that closes the loop, give or take, and the loop is reported once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "DatHarmony.h"
#include "DatPlayMidiChords.h"
#include "EngineFixture.h"
#include "MidiInOut.h"
#include "MidiMessages.h"
#include "Random.h"

namespace zelvo::test {
namespace {

// Counts the events that reach a module's signal input.
template <class M>
class Counted : public M {
public:
    using M::M;
    void Receive(MidiChannelMessage* event) override {
        ++received;
        M::Receive(event);
    }
    int received = 0;
};

enum class Loop { ChordsIntoItself, HarmonyIntoItself, ChordsAndHarmonyIntoEachOther };

struct LoopCase {
    const char* name;
    Loop loop;
    int32_t voices;
};

void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << c.name;
}

struct LoopRoom : EngineFixture {
    LoopRoom(const LoopCase& c, bool closed) {
        Random::Seed(20261214);
        engine->Settings.DebugAlerts = true;
        in = Add<MidiInModul>();
        chords = Add<Counted<DatPlayMidiChords>>();
        if (c.voices != chords->Rules->VoiceCount) chords->Rules->SetVoiceCount(c.voices);
        harmony = Add<Counted<DatHarmony>>();
        outModule = Add<MidiOutModul>();
        switch (c.loop) {
            case Loop::ChordsIntoItself:
                Wire(in, chords);
                if (closed) Wire(chords, chords);
                Wire(chords, outModule);
                break;
            case Loop::HarmonyIntoItself:
                Wire(in, harmony);
                if (closed) Wire(harmony, harmony);
                Wire(harmony, outModule);
                break;
            case Loop::ChordsAndHarmonyIntoEachOther:
                Wire(in, chords);
                Wire(chords, harmony);
                if (closed) Wire(harmony, chords);
                Wire(chords, outModule);
                Wire(harmony, outModule);
                break;
        }
        engine->SetActiveInModule(engine->NumberOf(in));
    }
    void Play(uint32_t packed) {
        engine->MidiInCallback(packed);
        for (int i = 0; i < 5; ++i) {
            clock.Advance(1);
            engine->OutputSchedule.ProcessDue();
        }
    }
    // One key struck and let go.
    void PlayOneNote() {
        Play(NoteOn(1, 60, 100));
        Play(NoteOff(1, 60));
    }
    int Deliveries() const { return chords->received + harmony->received; }
    int LoopAlerts() {
        int alerts = 0;
        notifier.Drain([&](const Notification& n) { alerts += n.code == kAlertWiringLoop; });
        return alerts;
    }

    MidiInModul* in = nullptr;
    Counted<DatPlayMidiChords>* chords = nullptr;
    Counted<DatHarmony>* harmony = nullptr;
    MidiOutModul* outModule = nullptr;
};

class ChordWiringLoopTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(ChordWiringLoopTest, OneNoteThroughTheLoopCostsAboutWhatItCostsWithoutIt) {
    const LoopCase& c = GetParam();
    LoopRoom open(c, false);
    open.PlayOneNote();
    LoopRoom closed(c, true);
    closed.PlayOneNote();

    ASSERT_GT(open.Deliveries(), 0);
    ASSERT_GT(open.out.sent.size(), 0u);
    EXPECT_LE(closed.Deliveries(), 2 * open.Deliveries());
    EXPECT_LE(closed.out.sent.size(), 2 * open.out.sent.size());
    EXPECT_EQ(open.LoopAlerts(), 0);
    EXPECT_EQ(closed.LoopAlerts(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, ChordWiringLoopTest,
    ::testing::Values(LoopCase{"ChordsIntoItselfFourVoices", Loop::ChordsIntoItself, 4},
                      LoopCase{"ChordsIntoItselfTwentyVoices", Loop::ChordsIntoItself, 20},
                      LoopCase{"HarmonyIntoItself", Loop::HarmonyIntoItself, 4},
                      LoopCase{"ChordsAndHarmonyIntoEachOther", Loop::ChordsAndHarmonyIntoEachOther, 4}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace zelvo::test
