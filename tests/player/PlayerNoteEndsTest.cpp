// A Player answering a musician through In -> Listener -> Player -> Out on a hand-stepped
// clock, checked on what leaves the MIDI output: each Note-On ends once, on its own key,
// before the key is struck again; nothing sounds on once the Player stops; and no key goes
// out that nobody played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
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
#include "Songs.h"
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
        engine->SetActiveInModule(engine->NumberOf(in));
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

    // Messages the keyboard plays into the MIDI input, in the order of their ticks.
    void Play(const std::vector<KeyboardMessage>& played) {
        keys_.insert(keys_.end(), played.begin(), played.end());
        std::stable_sort(keys_.begin() + static_cast<std::ptrdiff_t>(nextKey_), keys_.end(),
                         [](const KeyboardMessage& a, const KeyboardMessage& b) { return a.tick < b.tick; });
    }

    // From now on the timer's passes come up to `timerTicks` ticks apart, each serving the
    // ticks since the last one together, and the slow thread's passes 3 to 5 ticks apart,
    // one in 50 held up by as much as 40 ticks more: a machine under load, from the seed.
    void RunLate(uint32_t seed, int32_t timerTicks = 5) {
        late_.seed(seed);
        timerTicks_ = timerTicks;
    }

    // Steps the clock as the engine's threads would; `until` stops early once it holds.
    void RunTo(int32_t last, const std::function<bool()>& until = {}) {
        for (int32_t t = Now() + 1; t <= last; ++t) {
            clock.Set(t);
            while (next_ < events_.size() && events_[next_].dueTick <= t) {
                MidiChannelMessage e = events_[next_++];
                in->Receive(&e);
            }
            while (nextKey_ < keys_.size() && keys_[nextKey_].tick <= t)
                engine->MidiInCallback(keys_[nextKey_++].packed);
            if (timerTicks_ == 0 || t >= timerDue_) {
                engine->TimerCallback();
                if (timerTicks_ > 0)
                    timerDue_ = t + 1 + static_cast<int32_t>(late_() % static_cast<uint32_t>(timerTicks_));
            }
            if (timerTicks_ == 0 ? t % 4 == 0 : t >= slowDue_) {
                listener->SlowTick(t);
                if (player != nullptr) player->SlowTick(t);
                slowDue_ = t + 3 + static_cast<int32_t>(late_() % 3);
                if (late_() % 50 == 0) slowDue_ += static_cast<int32_t>(late_() % 40);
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
    std::vector<KeyboardMessage> keys_;
    size_t nextKey_ = 0;
    std::mt19937 late_;
    int32_t timerTicks_ = 0;  // 0: a pass every tick, the slow thread every fourth
    int32_t timerDue_ = 0;
    int32_t slowDue_ = 0;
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

// Songs of three voices on three channels, each played twice through the keyboard into
// In -> Listener -> Player (its default track) -> Out, at two tempi, while the timer comes
// late and serves several ticks at once and the slow thread is held up now and then. At the
// port every Note-On finds its key silent on its channel, every end ends a sounding note of
// its own channel and key, and nothing sounds once the Player stopped.
TEST(PlayerNoteEndsTest, RealSongsReplayedOnABusyMachinePairEveryEndWithItsOwnNote) {
    const std::filesystem::path data = std::filesystem::path(ZELVO_SOURCE_DIR) / "tests" / "player" / "data";
    const char* const songs[] = {"songs/ode_to_joy.song",    "songs/twinkle.song",
                                 "songs/minuet_in_g.song",   "songs/greensleeves.song",
                                 "songs/canon_in_d.song",    "songs/frere_jacques.song",
                                 "songs/boogie_in_c.song",   "songs/fur_elise.song",
                                 "songs/amazing_grace.song", "piano_4-4_70bpm.notes.txt"};
    int runs = 0, played = 0, noteOns = 0, faults = 0;
    uint32_t seed = 0;
    for (const char* song : songs) {
        const std::vector<SongNote> notes = ReadAnySong(data / song);
        ASSERT_GT(notes.size(), 40u) << song;
        for (const double speed : {1.0, 1.3}) {
            SCOPED_TRACE(std::string(song) + " at " + std::to_string(speed));
            ++seed;
            PlayerNoteEndsStage s;
            Random::Seed(seed);
            s.RunLate(seed);
            const std::vector<KeyboardMessage> first = PlaySong(notes, s.Now() + 100, speed, seed);
            const std::vector<KeyboardMessage> again =
                PlaySong(notes, first.back().tick + 400, speed, seed + 1000);
            s.Play(first);
            s.Play(again);
            s.RunTo(again.back().tick + 3000);
            s.player->active = 0;
            s.RunTo(s.Now() + 2000);

            const PortNotes port = s.Port();
            EXPECT_GT(port.noteOns, 20);
            EXPECT_EQ(port.restrikes, 0);
            EXPECT_EQ(port.strayOffs, 0);
            EXPECT_EQ(port.sounding, 0);
            ++runs;
            played += 2 * static_cast<int>(notes.size());
            noteOns += port.noteOns;
            faults += port.restrikes + port.strayOffs + port.sounding;
        }
    }
    std::printf("[ song replay ] %zu songs, %d runs, %d notes played, %d Note-Ons at the port, %d unpaired\n",
                std::size(songs), runs, played, noteOns, faults);
}

// Four tracks with three chord voices each, all on channel 1, play the musician's phrases
// back while the track list changes under them: the last track moved to the front, a track
// deleted, a track added. Their notes stay weighed together: no key sounds twice.
TEST(PlayerNoteEndsTest, TracksMovedDeletedOrAddedWhilePlayingStillShareTheirKeys) {
    PlayerNoteEndsStage s;
    Random::Seed(11);
    s.RunLate(11);
    const auto withChords = [](DatOnePlayerTrack* t) {
        t->ChordsOn = 1;
        t->SetVoiceCount(3);
    };
    withChords(s.player->Tracks[0]);
    for (int k = 0; k < 3; ++k) withChords(s.player->AddTrack());
    int32_t at = s.Now() + 100;
    for (uint32_t k = 0; k < 4; ++k, at += 1600) s.Queue(PlayerNoteEndsStage::Phrase(at, 4000, k + 7, 150));
    const std::function<void()> changes[] = {
        [&] { s.player->MoveTrack(3, 0); },
        [&] {
            s.player->DeleteTrack(s.player->Tracks[1]);
            GracePeriod::Instance().Synchronize();
        },
        [&] { withChords(s.player->AddTrack()); },
        [&] { s.player->MoveTrack(0, 2); },
    };
    for (const auto& change : changes) {
        s.RunTo(s.Now() + 1500);
        change();
    }
    s.RunTo(at + 2000);
    s.player->active = 0;
    s.RunTo(s.Now() + 2000);

    const PortNotes port = s.Port();
    EXPECT_GT(port.noteOns, 300);
    EXPECT_EQ(port.restrikes, 0);
    EXPECT_EQ(port.strayOffs, 0);
    EXPECT_EQ(port.sounding, 0);
}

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
