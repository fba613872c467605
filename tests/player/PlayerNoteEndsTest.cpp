// A Player answering a musician through In -> Listener -> Player -> Out on a hand-stepped
// clock, checked on what leaves the MIDI output: each Note-On ends once, on its own key,
// before the key is struck again; nothing sounds on once the Player stops; and no key goes
// out that nobody played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "DatListener.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "GracePeriod.h"
#include "ListenerRig.h"
#include "Memory.h"
#include "MidiInOut.h"
#include "Performance.h"
#include "Random.h"
#include "WireKinds.h"

namespace zelvo::test {

// What the MIDI output was sent, note by note, per channel and key.
struct PortNotes {
    int noteOns = 0;
    int restrikes = 0;    // a Note-On to a key still sounding on its channel
    int strayOffs = 0;    // an end (or a Note-On of velocity 0) for a key not sounding
    int keyZero = 0;      // messages for key 0
    int sounding = 0;     // Note-Ons without their end
    int noteOnsFrom = 0;  // Note-Ons at or after `from`

    PortNotes(const std::vector<uint32_t>& sent, const std::vector<int32_t>& at, int32_t from = 0) {
        std::map<std::pair<int, int>, int> open;
        for (size_t i = 0; i < sent.size(); ++i) {
            const uint32_t m = sent[i];
            const int status = static_cast<int>(m & 0xF0);
            if (status != 0x80 && status != 0x90) continue;
            const std::pair<int, int> key{static_cast<int>(m & 0x0F), static_cast<int>((m >> 8) & 0x7F)};
            if (key.second == 0) ++keyZero;
            int& n = open[key];
            if (status == 0x90 && ((m >> 16) & 0x7F) != 0) {
                ++noteOns;
                if (n > 0) ++restrikes;
                if (at[i] >= from) ++noteOnsFrom;
                ++n;
            } else if (n == 0) {
                ++strayOffs;
            } else {
                --n;
            }
        }
        for (const auto& [key, n] : open) sounding += n;
    }
};

struct PlayerNoteEndsStage : EngineFixture {
    static constexpr int32_t kStart = 1'000'000;

    PlayerNoteEndsStage() {
        clock.Set(kStart);
        in = Add<MidiInModul>();
        listener = Add<DatListener>(kDefaultMemoryNotes, 20000);
        outModule = Add<MidiOutModul>();
        player = Add<DatPlayer>();
        for (MidiModul* m : std::vector<MidiModul*>{in, listener, outModule, player})
            m->roomNumber = engine->ActiveRoom();
        Wire(in, listener);
        Wire(listener, player, kKindListenerToPlayer, kInputListener);
        Wire(player, outModule);
    }
    ~PlayerNoteEndsStage() { GracePeriod::Instance().Synchronize(); }

    int32_t Now() const { return clock.EngineTick(); }

    // Queues the notes' Note-On and Note-Off, as a keyboard plays them into the In module.
    void Queue(const std::vector<PlayedNote>& notes) {
        for (const PlayedNote& n : notes) {
            const int32_t id = nextId_++;
            events_.push_back(ListenerEvent(n.onset, kNoteOn, n.pitch, n.velocity, id));
            events_.push_back(ListenerEvent(n.onset + std::max(1, n.length), kNoteOff, n.pitch, 0, id));
        }
        std::stable_sort(
            events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(),
            [](const MidiChannelMessage& a, const MidiChannelMessage& b) { return a.dueTick < b.dueTick; });
    }

    // Steps the clock as the engine's threads would; `until` stops early once it holds.
    void RunTo(int32_t last, const std::function<bool()>& until = {}) {
        for (int32_t t = Now() + 1; t <= last; ++t) {
            clock.Set(t);
            while (next_ < events_.size() && events_[next_].dueTick <= t) {
                MidiChannelMessage e = events_[next_++];
                in->Receive(&e);
            }
            engine->TimerCallback();
            if (t % 4 == 0) {
                listener->SlowTick(t);
                if (player != nullptr) player->SlowTick(t);
            }
            while (sentAt.size() < out.sent.size()) sentAt.push_back(t);
            if (until && until()) return;
        }
    }

    // A phrase of notes 250 ms apart, each at most `longest` ticks long, for `ms` ms.
    static std::vector<PlayedNote> Phrase(int32_t first, int32_t ms, uint32_t seed, int32_t longest = 75) {
        static const int32_t scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
        std::vector<PlayedNote> notes;
        for (int32_t i = 0; i * 50 < ms / 5; ++i) {
            const auto step = static_cast<size_t>((seed + static_cast<uint32_t>(i) * 3) % 8);
            notes.push_back({first + i * 50, scale[step], 70 + (i * 11) % 40,
                             longest - (i * 13 + static_cast<int32_t>(seed)) % (longest / 2)});
        }
        return notes;
    }

    PortNotes Port(int32_t from = 0) const { return PortNotes(out.sent, sentAt, from); }

    MidiInModul* in = nullptr;
    DatListener* listener = nullptr;
    MidiOutModul* outModule = nullptr;
    DatPlayer* player = nullptr;
    std::vector<int32_t> sentAt;  // the tick each message of out.sent went out at

private:
    std::vector<MidiChannelMessage> events_;
    size_t next_ = 0;
    int32_t nextId_ = 1;
};

struct PlayerNoteEndsSeedTest : PlayerNoteEndsStage, ::testing::TestWithParam<uint32_t> {};

// Three tracks on one channel, one of them with "Quick Comment" 100: a phrase, Forget, then
// three 4-s phrases with 4-s rests between them.
TEST_P(PlayerNoteEndsSeedTest, EveryNoteOnAtThePortEndsOnItsOwnKeyBeforeTheKeySoundsAgain) {
    Random::Seed(GetParam());
    player->Tracks[0]->QuickComment = 100;
    player->AddTrack();
    player->AddTrack();
    Queue(Phrase(kStart + 100, 4000, GetParam()));
    RunTo(kStart + 1700 + static_cast<int32_t>(GetParam()) * 137);
    listener->Forget();
    int32_t at = Now() + 100;
    for (uint32_t k = 0; k < 3; ++k, at += 1600) Queue(Phrase(at, 4000, GetParam() + k + 1));
    RunTo(at + 2000);
    player->active = 0;
    RunTo(Now() + 2000);

    const PortNotes port = Port();
    EXPECT_GT(port.noteOns, 100);
    EXPECT_EQ(port.restrikes, 0);
    EXPECT_EQ(port.strayOffs, 0);
    EXPECT_EQ(port.keyZero, 0);
    EXPECT_EQ(port.sounding, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlayerNoteEndsSeedTest, ::testing::Values(1u, 2u, 3u, 4u));

// The Player plays back a phrase of long notes; once one of its notes sounds, the Player
// stops in one of five ways: what it started ends within a slow pass and nothing new
// starts.
TEST(PlayerNoteEndsTest, MutingForgettingOrDeletingEndsEveryNoteThePlayerSounds) {
    struct Case {
        const char* name;
        std::function<void(PlayerNoteEndsStage&)> stop;
    };
    const Case cases[] = {
        {"the Player muted", [](PlayerNoteEndsStage& s) { s.player->mute = 1; }},
        {"the Player switched off", [](PlayerNoteEndsStage& s) { s.player->active = 0; }},
        {"the Listener forgets", [](PlayerNoteEndsStage& s) { s.listener->Forget(); }},
        {"the track muted", [](PlayerNoteEndsStage& s) { s.player->Tracks[0]->Mute = 1; }},
        {"the track deleted",
         [](PlayerNoteEndsStage& s) {
             s.player->DeleteTrack(s.player->Tracks[0]);
             GracePeriod::Instance().Synchronize();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerNoteEndsStage s;
        Random::Seed(3);
        const std::vector<PlayedNote> notes =
            PlayerNoteEndsStage::Phrase(PlayerNoteEndsStage::kStart + 100, 3000, 2, 300);
        s.Queue(notes);
        const int32_t played = notes.back().onset + notes.back().length;
        s.RunTo(played + 4000, [&] { return s.Now() > played && s.Port().sounding > 0; });
        ASSERT_GT(s.Port().sounding, 0) << "the Player plays the phrase back";
        c.stop(s);
        const int32_t stopped = s.Now();
        s.RunTo(stopped + 8);
        EXPECT_EQ(s.Port().sounding, 0) << "a note sounds on after the Player stopped";
        s.RunTo(stopped + 1000);
        EXPECT_EQ(s.Port(stopped + 9).noteOnsFrom, 0);
        EXPECT_EQ(s.Port().strayOffs, 0);
    }
}

// Nobody struck key 0 or a Note-On of velocity 0, so none of them leaves the port.
TEST(PlayerNoteEndsTest, NoKeyThatNobodyStruckLeavesThePort) {
    struct Case {
        const char* name;
        std::function<void(PlayerNoteEndsStage&)> after;  // once the phrase was played
    };
    const Case cases[] = {
        {"memory slots cleared under the phrase",
         [](PlayerNoteEndsStage& s) {
             Memory& m = *s.listener->CurrentMemory();
             for (int32_t i = 3; i < m.WriteIndex - 2; ++i) {
                 EineMemoryNote& n = m.Notes[static_cast<size_t>(i)];
                 for (Relaxed<int32_t>* w : {&n.Onset, &n.Pitch, &n.Velocity, &n.Length, &n.TicksToNext,
                                             &n.ChordSize, &n.ChordPosition, &n.IsMelody})
                     *w = 0;
             }
         }},
        {"a slowed track released after its last note ended",
         [](PlayerNoteEndsStage& s) {
             s.RunTo(s.Now() + 3000);
             s.listener->Forget();  // nothing more to play
             s.RunTo(s.Now() + 400);
             s.player->Tracks[0]->StopDeadline = s.Now();
         }},
        {"\"Veloc. %\" 1", [](PlayerNoteEndsStage& s) { s.player->Tracks[0]->VelocityPercent = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerNoteEndsStage s;
        Random::Seed(5);
        const std::vector<PlayedNote> notes =
            PlayerNoteEndsStage::Phrase(PlayerNoteEndsStage::kStart + 100, 3000, 4);
        s.Queue(notes);
        s.RunTo(notes.back().onset + notes.back().length + 1);
        c.after(s);
        s.RunTo(s.Now() + 4000);
        const PortNotes port = s.Port();
        EXPECT_EQ(port.keyZero, 0);
        EXPECT_EQ(port.strayOffs, 0);
        EXPECT_EQ(port.sounding, 0);
    }
}

}  // namespace zelvo::test
