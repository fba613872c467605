// Dense playing and many held notes through In -> Modifier -> Out with the output schedule
// stepped by hand: what the port sends, note by note; and notes a Modifier drops, which
// take their own ends with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <vector>

#include "MidiInOut.h"
#include "MidiMessages.h"
#include "Modifier.h"
#include "ModifierFixture.h"

namespace zelvo::test {
namespace {

// A message at the input and the tick it arrives.
struct Played {
    int32_t tick;
    uint32_t packed;
};

// `count` notes spread at random over `ticks`, on channels 1..4, random keys, lengths
// 1..100 ticks; a key struck again while it is held is struck once it is up.
std::vector<Played> DenseNotes(int32_t first, int32_t count, int32_t ticks, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> onset(0, ticks - 1), channel(1, 4), key(0, 127), length(1, 100);
    std::vector<int32_t> onsets(static_cast<size_t>(count));
    for (int32_t& t : onsets) t = first + onset(random);
    std::sort(onsets.begin(), onsets.end());
    std::map<uint32_t, int32_t> upAt;  // channel and key -> the tick its last note ends
    std::vector<Played> out;
    for (int32_t t : onsets) {
        const int c = channel(random), k = key(random);
        int32_t& up = upAt[static_cast<uint32_t>(c * 128 + k)];
        const int32_t on = std::max(t, up + 1);
        up = on + length(random);
        out.push_back({on, NoteOn(c, k, 1 + static_cast<int>(random() % 127))});
        out.push_back({up, NoteOff(c, k)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Played& a, const Played& b) { return a.tick < b.tick; });
    return out;
}

// What the port sent: starts and ends paired per channel and key.
struct PortCount {
    std::map<uint32_t, int> open;
    int noteOns = 0, ends = 0, strayEnds = 0;

    void Take(uint32_t packed) {
        if (StartsNote(packed)) {
            ++noteOns;
            ++open[NoteKey(packed)];
        } else if (EndsNote(packed)) {
            ++ends;
            int& n = open[NoteKey(packed)];
            if (n == 0)
                ++strayEnds;
            else
                --n;
        }
    }
    int Sounding() const {
        int n = 0;
        for (const auto& [key, count] : open) n += count;
        return n;
    }
};

struct DenseRoom : EngineFixture {
    DenseRoom() {
        in = Add<MidiInModul>();
        mod = Add<Modifier>();
        outModule = Add<MidiOutModul>();
        Wire(in, mod);
        Wire(mod, outModule);
        engine->SetActiveInModule(engine->NumberOf(in));
        out.sent.reserve(size_t{1} << 17);
    }
    // Plays the messages, each at its tick, and steps on until `after` ticks past the last.
    PortCount Play(const std::vector<Played>& played, int32_t after) {
        PortCount port;
        size_t next = 0, seen = 0;
        const int32_t end = played.back().tick + after;
        while (clock.EngineTick() < end) {
            clock.Advance(1);
            for (; next < played.size() && played[next].tick <= clock.EngineTick(); ++next)
                engine->MidiInCallback(played[next].packed);
            engine->OutputSchedule.ProcessDue();
            for (; seen < out.sent.size(); ++seen) port.Take(out.sent[seen]);
        }
        return port;
    }

    MidiInModul* in = nullptr;
    Modifier* mod = nullptr;
    MidiOutModul* outModule = nullptr;
};

// 2,000 and 4,000 notes a second, ten seconds of each: a default Modifier changes nothing.
TEST(ModifierDenseNotes, ADefaultModifierPassesEveryNoteOfAnyDensity) {
    for (const int32_t perSecond : {2000, 4000}) {
        SCOPED_TRACE(testing::Message() << perSecond << " notes a second");
        DenseRoom room;
        const int32_t notes = perSecond * 10;
        const std::vector<Played> played = DenseNotes(room.clock.EngineTick() + 1, notes, 2000, 53);
        const PortCount port = room.Play(played, 200);
        EXPECT_EQ(port.noteOns, notes);
        EXPECT_EQ(port.ends, notes);
        EXPECT_EQ(port.strayEnds, 0);
        EXPECT_EQ(port.Sounding(), 0);
        std::printf("%d notes a second: %d Note-Ons, %d ends, %d with no Note-On\n", perSecond, port.noteOns,
                    port.ends, port.strayEnds);
    }
}

// The rules that drop a played note: its velocity pushed to 0 (which would read as an end),
// or its status set to "Mute". Both act only on soft notes (filter: velocity below 64), so
// no release is touched by them.
enum class DropRule { VelocityZero, MuteSlot };

void SetDropRule(Modifier& mod, DropRule rule) {
    mod.Filters[5] = {kCmpSmaller, 64, 0, {}};
    if (rule == DropRule::VelocityZero) {
        mod.Slots[6].Operation = kOpPlus;
        mod.Slots[6].PlusValue = -127;
    } else {
        mod.Slots[0].Operation = kOpSet;
        mod.Slots[0].SetValue = -1;
    }
}

// 300 keys held at once, every other one soft, released in a shuffled order: the soft ones
// never sound, their ends stay at the Modifier, and every loud one ends once.
TEST(ModifierDenseNotes, NotesItDropsTakeTheirEndsWithThemHoweverManyAreOpen) {
    for (const DropRule rule : {DropRule::VelocityZero, DropRule::MuteSlot}) {
        SCOPED_TRACE(rule == DropRule::VelocityZero ? "velocity pushed to 0" : "status set to Mute");
        DenseRoom room;
        SetDropRule(*room.mod, rule);
        std::vector<Played> played;
        std::vector<uint32_t> releases;
        int32_t t = room.clock.EngineTick() + 1;
        for (int channel = 1; channel <= 4; ++channel) {
            for (int key = 20; key < 95; ++key) {
                const bool soft = (channel + key) % 2 == 0;
                played.push_back({t++, NoteOn(channel, key, soft ? 40 : 100)});
                releases.push_back(NoteOff(channel, key));
            }
        }
        std::shuffle(releases.begin(), releases.end(), std::mt19937(7));
        t += 50;
        for (const uint32_t r : releases) played.push_back({t++, r});
        const PortCount port = room.Play(played, 50);
        EXPECT_EQ(port.noteOns, 150);
        EXPECT_EQ(port.ends, 150);
        EXPECT_EQ(port.strayEnds, 0);
        EXPECT_EQ(port.Sounding(), 0);
    }
}

// A chord module's voices share the note id of the key they answer, and the output pairs
// ends by id: a dropped voice's end is taken with it, and the voice that sounds ends once.
TEST(ModifierDenseNotes, ADroppedVoiceOfAChordTakesOneEndOfItsId) {
    for (const DropRule rule : {DropRule::VelocityZero, DropRule::MuteSlot}) {
        SCOPED_TRACE(rule == DropRule::VelocityZero ? "velocity pushed to 0" : "status set to Mute");
        ModifierFixture f;
        SetDropRule(*f.mod, rule);
        auto* outModule = f.Add<MidiOutModul>();
        f.Wire(f.mod, outModule);
        f.Play(kNoteOn, 60, 40, -1, 1, 7);
        f.Play(kNoteOn, 64, 100, -1, 1, 7);
        for (const int key : {64, 60}) {
            f.clock.Advance(10);
            f.engine->OutputSchedule.ProcessDue();
            f.Play(kNoteOff, key, 0, 0, 1, 7);
        }
        f.clock.Advance(10);
        f.engine->OutputSchedule.ProcessDue();
        EXPECT_EQ(f.out.sent, (std::vector<uint32_t>{NoteOn(1, 64, 100), NoteEnd(1, 64)}));
    }
}

}  // namespace
}  // namespace zelvo::test
