#include <gtest/gtest.h>

#include <array>

#include "MidiInOut.h"
#include "MidiMessages.h"
#include "Modifier.h"
#include "ModifierFixture.h"
#include "ModifierProbe.h"

namespace zelvo::test {
namespace {

// What happens to the Modifier while the key is held.
enum class Meanwhile { Nothing, DelayOff, DelayOn, Mute, Thru, Unwire, FilterRejectsRelease };

// One key, pressed and released through In -> Modifier -> Out; what the output plays.
struct HeldCase {
    const char* what;
    bool delayAtPress;  // slot 10 "set" 100 ms (20 ticks)
    int32_t hold;       // ticks between press and release
    int32_t when;       // ticks after the press that `meanwhile` happens
    Meanwhile meanwhile;
    bool fullMap;
    int starts;      // Note-Ons on the output
    int ends;        // note ends on the output
    int32_t begin;   // ticks after the press the note starts
    int32_t length;  // ticks it sounds
};

// In -> Modifier -> Out with the output schedule stepped by hand.
class HeldNoteTest : public ::testing::Test, public EngineFixture {
protected:
    void SetUp() override {
        in = Add<MidiInModul>();
        mod = Add<Modifier>();
        outModule = Add<MidiOutModul>();
        Wire(in, mod);
        Wire(mod, outModule);
        engine->SetActiveInModule(engine->NumberOf(in));
    }
    // One tick on, with what falls due sent, and each message sent noted with its tick.
    void Step() {
        Collect();
        clock.Advance(1);
        engine->OutputSchedule.ProcessDue();
        Collect();
    }
    void Collect() {
        for (; seen < out.sent.size(); ++seen) timeline.push_back({clock.EngineTick(), out.sent[seen]});
    }
    // How many Note-Ons the delay slot can still pair: played in once the Out module is
    // unwired, so that nothing of the probe sounds.
    int FreeDelayPairs() { return ModifierProbe(*engine, *mod).FreeNotePairs(10, clock.EngineTick()); }

    // A sent message and the tick it went out.
    struct Sent {
        int32_t tick;
        uint32_t packed;
    };
    MidiInModul* in = nullptr;
    Modifier* mod = nullptr;
    MidiOutModul* outModule = nullptr;
    size_t seen = 0;
    std::vector<Sent> timeline;
};

TEST_F(HeldNoteTest, MovedNotesEndOnceAndSoundAsLongAsTheKeyWasHeld) {
    const HeldCase cases[] = {
        {"held longer than the delay", true, 50, 0, Meanwhile::Nothing, false, 1, 1, 20, 50},
        {"held shorter than the delay", true, 5, 0, Meanwhile::Nothing, false, 1, 1, 20, 5},
        {"delay switched off while held", true, 50, 10, Meanwhile::DelayOff, false, 1, 1, 20, 50},
        {"delay switched on while held", false, 50, 10, Meanwhile::DelayOn, false, 1, 1, 0, 50},
        {"the filters reject the release", true, 50, 0, Meanwhile::FilterRejectsRelease, false, 1, 1, 20, 50},
        {"muted while the moved note waits", true, 5, 2, Meanwhile::Mute, false, 1, 1, 20, 5},
        {"set to Thru while the moved note waits", true, 5, 2, Meanwhile::Thru, false, 1, 1, 20, 5},
        {"unwired while the moved note waits", true, 5, 2, Meanwhile::Unwire, false, 0, 0, 0, 0},
        {"unwired while the moved note sounds", true, 50, 30, Meanwhile::Unwire, false, 1, 1, 20, 30},
        {"the note map is full", true, 50, 0, Meanwhile::Nothing, true, 1, 1, 0, 50},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();  // a fresh room each time
        mod->Slots[10].Operation = c.delayAtPress ? kOpSet : kOpKeep;
        mod->Slots[10].SetValue = 100;
        if (c.meanwhile == Meanwhile::FilterRejectsRelease) {
            mod->Filters[3].Comparison = kCmpEqual;  // passes the Note-On, never a Note-Off
            mod->Filters[3].Left = 60;
        }
        if (c.fullMap) {  // held notes of other ids, whose ends never come
            Unwire(mod, outModule);
            for (int i = 0; i < kModifierMapPairs; ++i) {
                MidiChannelMessage held(clock.EngineTick(), kNoteOn, 2, 30, 100, -1);
                held.noteId = 100000 + i;
                mod->Receive(&held);
            }
            Wire(mod, outModule);
        }
        timeline.clear();
        seen = out.sent.size();
        const int32_t press = clock.EngineTick();
        engine->MidiInCallback(NoteOn(1, 60, 100));
        for (int32_t t = 1; t <= 200; ++t) {
            Step();
            if (t == c.when) {
                switch (c.meanwhile) {
                    case Meanwhile::DelayOff:
                        mod->Slots[10].Operation = kOpKeep;
                        break;
                    case Meanwhile::DelayOn:
                        mod->Slots[10].Operation = kOpSet;
                        break;
                    case Meanwhile::Mute:
                        mod->SetMute(true);
                        break;
                    case Meanwhile::Thru:
                        mod->SetActive(false);
                        break;
                    case Meanwhile::Unwire:
                        Unwire(mod, outModule);
                        break;
                    default:
                        break;
                }
            }
            if (t == c.hold) engine->MidiInCallback(NoteOff(1, 60));
        }
        int starts = 0;
        int ends = 0;
        int32_t begin = -1;
        int32_t end = -1;
        for (const Sent& s : timeline) {
            if (StartsNote(s.packed)) {
                ++starts;
                begin = s.tick - press;
            }
            if (EndsNote(s.packed)) {
                ++ends;
                end = s.tick - press;
            }
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(ends, c.ends);
        if (c.starts > 0) {
            EXPECT_EQ(begin, c.begin);
            EXPECT_EQ(end - begin, c.length);
        }
        EXPECT_EQ(engine->HeldInputNotes.load(), 0);
        // Every pair this note took is free again.
        Unwire(mod, outModule);
        EXPECT_EQ(FreeDelayPairs(), c.fullMap ? 0 : kModifierMapPairs);
    }
}

// A legato melody whose velocities a "plus" on the velocity slot pushes down: what the
// output plays.
struct SilencedCase {
    const char* what;
    int32_t plusAtPress;    // while a key goes down
    int32_t plusAtRelease;  // while it comes up
    bool delay;             // slot 10 "set" 100 ms as well
    int starts;
    int ends;
};

// A Note-On with velocity 0 reads as a Note-Off: the note is dropped with its own end, so
// the melody is silent rather than a row of ends without a start.
TEST_F(HeldNoteTest, ANoteWhoseVelocityFallsToZeroIsDroppedWithItsEnd) {
    const SilencedCase cases[] = {
        {"plus -127, what a controller at rest gave", -127, -127, false, 0, 0},
        {"exactly 0", -100, -100, false, 0, 0},
        {"velocity 1 still sounds", -99, -99, false, 8, 8},
        {"delayed as well", -127, -127, true, 0, 0},
        {"raised again while the key is held", -127, 0, false, 0, 0},
        {"lowered to 0 while the key is held", 0, -127, false, 8, 8},
    };
    for (const SilencedCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        mod->Slots[6].Operation = kOpPlus;
        mod->Slots[10].Operation = c.delay ? kOpSet : kOpKeep;
        mod->Slots[10].SetValue = 100;
        timeline.clear();
        seen = out.sent.size();
        // Each key comes up after the next went down.
        for (int n = 0; n <= 8; ++n) {
            mod->Slots[6].PlusValue = c.plusAtPress;
            if (n < 8) engine->MidiInCallback(NoteOn(1, 60 + n, 100));
            for (int t = 0; t < 10; ++t) Step();
            mod->Slots[6].PlusValue = c.plusAtRelease;
            if (n > 0) engine->MidiInCallback(NoteOff(1, 59 + n));
            for (int t = 0; t < 30; ++t) Step();
        }
        int starts = 0;
        int ends = 0;
        std::array<int, 128> sounding{};
        for (const Sent& s : timeline) {
            const size_t pitch = (s.packed >> 8) & 0x7F;
            if (StartsNote(s.packed)) {
                ++starts;
                ++sounding[pitch];
            }
            if (EndsNote(s.packed)) {
                ++ends;
                EXPECT_EQ(sounding[pitch], 1) << "an end without its start, key " << pitch;
                sounding[pitch] = 0;
            }
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(ends, c.ends);
        Unwire(mod, outModule);
        EXPECT_EQ(FreeDelayPairs(), kModifierMapPairs);
    }
}

TEST_F(HeldNoteTest, AThousandDelayedNotesLeaveTheMapEmpty) {
    mod->Slots[10].Operation = kOpSet;
    mod->Slots[10].SetValue = 100;
    int starts = 0;
    int ends = 0;
    for (int n = 0; n < 1200; ++n) {
        engine->MidiInCallback(NoteOn(1, 40 + n % 40, 100));
        Step();
        if (n % 3 == 0) mod->SetMute(n % 2 == 0);  // the release reaches a muted module at times
        mod->Filters[2].Comparison = n % 5 == 0 ? kCmpEqual : kCmpIgnore;  // and filters it rejects
        mod->Filters[2].Left = 1;
        engine->MidiInCallback(NoteOff(1, 40 + n % 40));
        Step();
    }
    for (int t = 0; t < 100; ++t) Step();
    // Every note that starts ends before its key starts again, and none is left sounding;
    // a release whose note never left the Modifier may go out on its own.
    std::array<bool, 128> sounding{};
    for (const Sent& s : timeline) {
        const size_t pitch = (s.packed >> 8) & 0x7F;
        if (StartsNote(s.packed)) {
            EXPECT_FALSE(sounding[pitch]) << pitch;
            sounding[pitch] = true;
            ++starts;
        }
        if (EndsNote(s.packed)) {
            ends += sounding[pitch] ? 1 : 0;
            sounding[pitch] = false;
        }
    }
    EXPECT_EQ(starts, ends);
    EXPECT_GT(starts, 0);
    Unwire(mod, outModule);
    EXPECT_EQ(FreeDelayPairs(), kModifierMapPairs);
}

}  // namespace
}  // namespace zelvo::test
