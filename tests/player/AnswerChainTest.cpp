// A musician's whole answering chain on a hand-stepped clock: In -> Listener -> Player (a plain
// track, a track with chord voices, a Quick Comment track) -> MidiChords -> Harmony -> Out, the
// keys also into MidiChords, fed ten minutes of phrases and rests with the sustain pedal, the
// modulation wheel and pitch bend. Checked on what the port sends: every note ends once, no
// note nobody played or computed, and nothing goes on after Forget, Muted or Delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "DatHarmony.h"
#include "DatListener.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayMidiChords.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "GracePeriod.h"
#include "MidiInOut.h"
#include "MidiMessages.h"
#include "Modifier.h"
#include "Performance.h"
#include "Random.h"
#include "WireKinds.h"

namespace zelvo::test {
namespace {

constexpr int32_t kTicksPerSecond = 200;

// A message the musician sends, at its tick.
struct Played {
    int32_t tick;
    uint32_t packed;
};

// Phrases of two to six bars with their chords, rests of two to six seconds between them,
// the sustain pedal held through every third phrase, a modulation-wheel sweep through every
// fourth and a pitch-bend wiggle through every fifth; all on channel 1, from the seed.
std::vector<Played> Playing(int32_t first, int32_t seconds, uint32_t seed, int32_t* longest) {
    std::vector<Played> out;
    std::mt19937 random(seed);
    int32_t t = first;
    const int32_t end = first + seconds * kTicksPerSecond;
    for (int phrase = 0; t < end; ++phrase) {
        PerformanceShape shape;
        shape.bars = 2 + static_cast<int32_t>(random() % 5);
        shape.chords = true;
        shape.rests = true;
        shape.seed = random();
        const std::vector<PlayedNote> notes = GeneratePerformance(shape, t);
        int32_t last = t;
        for (const PlayedNote& n : notes) {
            out.push_back({n.onset, NoteOn(1, n.pitch, n.velocity)});
            out.push_back({n.onset + n.length, NoteOff(1, n.pitch)});
            last = std::max(last, n.onset + n.length);
            *longest = std::max(*longest, n.length);
        }
        if (phrase % 3 == 0) {
            out.push_back({t, Controller(1, 64, 127)});
            out.push_back({last + 20, Controller(1, 64, 0)});
        }
        for (int32_t at = t; at < last; at += 4) {
            const double x = static_cast<double>(at - t) / std::max(1, last - t);
            if (phrase % 4 == 1)
                out.push_back({at, Controller(1, 1, static_cast<int>(127 * std::sin(x * M_PI)))});
            if (phrase % 5 == 2) {
                const int bend = 8192 + static_cast<int>(1500 * std::sin(x * 40.0));
                out.push_back({at, PitchBend(1, bend & 0x7F, bend >> 7)});
            }
        }
        if (phrase % 5 == 2) out.push_back({last, PitchBend(1, 0, 64)});
        t = last + (2 + static_cast<int32_t>(random() % 5)) * kTicksPerSecond;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Played& a, const Played& b) { return a.tick < b.tick; });
    return out;
}

// What the port sent, note by note: notes are paired with their ends per channel and key,
// first in first out.
struct PortNotes {
    std::map<uint32_t, std::deque<int32_t>> open;  // key -> start ticks
    int32_t noteOns = 0, strayEnds = 0, keyZero = 0;
    int32_t longest = 0;  // ticks

    void Take(uint32_t packed, int32_t tick) {
        const uint32_t status = packed & 0xF0;
        if (status != kNoteOn && status != kNoteOff) return;
        if (((packed >> 8) & 0x7F) == 0) ++keyZero;
        std::deque<int32_t>& starts = open[NoteKey(packed) & 0xFF0F];  // a Note-Off pairs as an end
        if (StartsNote(packed)) {
            ++noteOns;
            starts.push_back(tick);
            return;
        }
        if (starts.empty()) {
            ++strayEnds;
            return;
        }
        longest = std::max(longest, tick - starts.front());
        starts.pop_front();
    }
    int32_t Sounding() const {
        int32_t n = 0;
        for (const auto& [key, starts] : open) n += static_cast<int32_t>(starts.size());
        return n;
    }
};

// The longest note the Player handed on (its notes carry their length).
int32_t LongestLength(const std::vector<MidiChannelMessage>& sent) {
    int32_t longest = 0;
    for (const MidiChannelMessage& e : sent)
        if (e.status == kNoteOn && e.data2 > 0) longest = std::max(longest, e.length);
    return longest;
}

struct AnswerChainTest : ::testing::Test, EngineFixture {
    static constexpr int32_t kStart = 1'000'000;

    AnswerChainTest() {
        Random::Seed(42);
        HarmonyScaleRoot = 0;
        HarmonyScaleDegree = 0;
        clock.Set(kStart);
        // Room for all the port sends, so that growing the record never counts as a slow input.
        out.sent.reserve(size_t{1} << 21);
        out.late.reserve(size_t{1} << 21);
        in = Add<MidiInModul>();
        listener = Add<DatListener>(kDefaultMemoryNotes, 20000);
        player = Add<DatPlayer>();
        chords = Add<DatPlayMidiChords>();
        harmony = Add<DatHarmony>();
        outModule = Add<MidiOutModul>();
        for (MidiModul* m : std::vector<MidiModul*>{in, listener, player, chords, harmony, outModule})
            m->roomNumber = engine->ActiveRoom();
        engine->SetActiveInModule(engine->NumberOf(in));
        Wire(in, listener);
        Wire(in, chords);
        Wire(listener, player, kKindListenerToPlayer, kInputListener);
        Wire(player, chords);
        Wire(chords, harmony);
        Wire(harmony, outModule);
        // What the Player hands on, for the lengths of its own notes.
        answers = Add<ProbeModule>();
        answers->roomNumber = engine->ActiveRoom();
        Wire(player, answers);

        player->Tracks[0]->MidiChannel = 2;
        DatOnePlayerTrack* voiced = player->AddTrack();
        voiced->ChordsOn = 1;
        voiced->MidiChannel = 3;
        DatOnePlayerTrack* comment = player->AddTrack();
        comment->QuickComment = 100;
        comment->MidiChannel = 4;
    }
    ~AnswerChainTest() override { GracePeriod::Instance().Synchronize(); }

    // Steps the clock to `until`: what the musician plays goes into the MIDI input as it falls
    // due, the timer pass runs every tick and the slow thread's work every fourth.
    void RunTo(int32_t until) {
        for (int32_t t = clock.EngineTick() + 1; t <= until; ++t) {
            clock.Set(t);
            while (next_ < playing_.size() && playing_[next_].tick <= t) {
                const auto begin = std::chrono::steady_clock::now();
                engine->MidiInCallback(playing_[next_++].packed);
                const auto took = std::chrono::steady_clock::now() - begin;
                if (took > std::chrono::microseconds(kMicrosPerTick)) ++inputsOverATick;
                longestInput = std::max(longestInput, took);
            }
            engine->TimerCallback();
            if (t % 4 == 0) engine->SlowTick();
            for (; taken_ < out.sent.size(); ++taken_) {
                port.Take(out.sent[taken_], t);
                if (StartsNote(out.sent[taken_])) lastNoteOn = t;
            }
        }
    }
    // The musician plays for `seconds` from a little after now, and then rests 3 s.
    void Play(int32_t seconds) {
        const std::vector<Played> more = Playing(Now() + 100, seconds, seed_++, &longestPlayed);
        playing_.insert(playing_.end(), more.begin(), more.end());
        RunTo(more.back().tick + 3 * kTicksPerSecond);
    }
    int32_t Now() const { return clock.EngineTick(); }

    MidiInModul* in = nullptr;
    DatListener* listener = nullptr;
    DatPlayer* player = nullptr;
    DatPlayMidiChords* chords = nullptr;
    DatHarmony* harmony = nullptr;
    MidiOutModul* outModule = nullptr;
    ProbeModule* answers = nullptr;
    PortNotes port;
    int32_t longestPlayed = 0;
    int32_t lastNoteOn = 0;
    std::chrono::steady_clock::duration longestInput{};  // for the figures: never asserted
    int32_t inputsOverATick = 0;

private:
    std::vector<Played> playing_;
    size_t next_ = 0;
    size_t taken_ = 0;
    uint32_t seed_ = 7;
};

TEST_F(AnswerChainTest, TenMinutesOfPlayingEndEveryNoteAndStopsLeaveNothingSounding) {
    Play(600);
    const int32_t answeredLongest = LongestLength(answers->signal);
    std::printf(
        "ten minutes: the Player's longest note %d ms (longest played %d ms); at the port %d Note-Ons, "
        "longest %d ms; slowest MIDI input %.2f ms, %d of them over a timer period\n",
        answeredLongest * 5, longestPlayed * 5, port.noteOns, port.longest * 5,
        std::chrono::duration<double, std::milli>(longestInput).count(), inputsOverATick);
    EXPECT_GT(port.noteOns, 1000);
    EXPECT_EQ(port.keyZero, 0) << "a note on key 0, which nobody played";
    EXPECT_EQ(port.strayEnds, 0);
    RecordProperty("player_longest_note_ms", answeredLongest * 5);

    // Each way of stopping the Player, after more playing: a second later nothing sounds, and
    // no Note-On leaves from then on.
    struct Stop {
        const char* name;
        std::function<void()> apply;
    };
    const Stop stops[] = {
        {"Forget", [this] { listener->Forget(); }},
        {"Muted", [this] { player->active = 0; }},
        {"Delete",
         [this] {
             engine->DeleteModule(engine->NumberOf(player));
             player = nullptr;
             GracePeriod::Instance().Synchronize();
         }},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        if (player != nullptr) player->active = 1;
        Play(60);
        const int32_t quietFrom = Now() - 2 * kTicksPerSecond;  // the musician's last note has ended
        stop.apply();
        RunTo(Now() + kTicksPerSecond);
        EXPECT_EQ(port.Sounding(), 0) << "a note still sounds a second after the stop";
        const int32_t stopped = Now();
        RunTo(Now() + 20 * kTicksPerSecond);
        EXPECT_LT(lastNoteOn, stopped) << "a Note-On " << (lastNoteOn - stopped) * 5 << " ms after the stop";
        EXPECT_GT(lastNoteOn, quietFrom) << "the Player answered the minute before";
    }
    EXPECT_EQ(port.keyZero, 0);
    EXPECT_EQ(port.strayEnds, 0);
    EXPECT_EQ(port.Sounding(), 0);
}

// A default Modifier between Harmony and the Out: the chain's notes come many in one tick
// (a track's note becomes a chord of four, each of them a chord of five), and the Modifier
// passes every event as it came.
TEST_F(AnswerChainTest, ADefaultModifierBeforeTheOutPassesTheChainsNotesAsTheyCame) {
    auto* mod = Add<Modifier>();
    auto* into = Add<ProbeModule>();
    auto* from = Add<ProbeModule>();
    for (MidiModul* m : std::vector<MidiModul*>{mod, into, from}) m->roomNumber = engine->ActiveRoom();
    Unwire(harmony, outModule);
    Wire(harmony, into);
    Wire(harmony, mod);
    Wire(mod, from);
    Wire(mod, outModule);
    Play(120);
    player->active = 0;
    RunTo(Now() + kTicksPerSecond);
    EXPECT_EQ(port.Sounding(), 0) << "a note still sounds a second after the Player stopped";
    const auto noteOns = [](const ProbeModule* p) {
        return std::count_if(p->signal.begin(), p->signal.end(),
                             [](const MidiChannelMessage& e) { return e.status == kNoteOn && e.data2 > 0; });
    };
    std::printf(
        "two minutes through a Modifier: %td Note-Ons in, %td out; at the port %d Note-Ons, %d ends with "
        "no Note-On\n",
        noteOns(into), noteOns(from), port.noteOns, port.strayEnds);
    EXPECT_GT(noteOns(into), 1000);
    EXPECT_EQ(port.strayEnds, 0);
    ASSERT_EQ(from->signal.size(), into->signal.size());
    for (size_t i = 0; i < into->signal.size(); ++i) {
        const MidiChannelMessage &a = into->signal[i], &b = from->signal[i];
        ASSERT_EQ(std::tie(a.status, a.channel, a.data1, a.data2, a.dueTick, a.length, a.noteId),
                  std::tie(b.status, b.channel, b.data1, b.data2, b.dueTick, b.length, b.noteId))
            << "event " << i;
    }
}

}  // namespace
}  // namespace zelvo::test
