// A generated performance played through In -> Listener -> Players -> Out on a hand-stepped
// clock, checked on the MIDI the Out module is handed and sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "DatLines.h"
#include "DatListener.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "GracePeriod.h"
#include "ListenerRig.h"
#include "MidiInOut.h"
#include "Performance.h"
#include "Random.h"
#include "ReceiveParameter.h"
#include "TrackEmission.h"
#include "WireKinds.h"

namespace zelvo::test {

// One entry of what happened, in order: a LINES note handed to the emission, or an event
// that reached the recording module beside the Out module.
struct EndToEndEntry {
    bool emitted = false;  // a LINES note (note, offset), else an event
    const DatOnePlayerTrack* track = nullptr;
    PA_Note note;
    int32_t offset = 0;
    MidiChannelMessage event;
    int32_t at = 0;  // the engine tick it happened at
};

// Records what the Players hand to the Out module into the shared log.
class EndToEndProbe : public ProbeModule {
public:
    EndToEndProbe(ZelvoEngine& engine, std::vector<EndToEndEntry>& log) : ProbeModule(engine), log_(log) {}
    void Receive(MidiChannelMessage* e) override {
        EndToEndEntry entry;
        entry.event = *e;
        entry.at = engine_.Now();
        log_.push_back(entry);
    }

private:
    std::vector<EndToEndEntry>& log_;
};

// A Player that keeps the notes its Quick Comment scheduler computes, with the tick of
// the run, before they wait for their time.
class CommentingPlayer : public DatPlayer {
public:
    using DatPlayer::DatPlayer;
    struct Computed {
        int32_t at = 0;
        PA_Note note;
    };
    std::vector<Computed> computed;

protected:
    void EmitReplayedNote(DatOnePlayerTrack& track, const PA_Note& note) override {
        computed.push_back({Engine().Now(), note});
        DatPlayer::EmitReplayedNote(track, note);
    }
};

struct PlayerEndToEndStage : ::testing::Test, EngineFixture {
    static constexpr int32_t kStart = 1'000'000;
    static constexpr int32_t kQuickChannel = 5;
    static constexpr int32_t kVoiceChannel = 11;  // voice v plays on channel 11 + v

    PlayerEndToEndStage() {
        Random::Seed(30);
        clock.Set(kStart);
        in = Add<MidiInModul>();
        listener = Add<DatListener>(kDefaultMemoryNotes, 20000);
        outModule = Add<MidiOutModul>();
        probe = Add<EndToEndProbe>(log);
        for (MidiModul* m : std::vector<MidiModul*>{in, listener, outModule, probe})
            m->roomNumber = engine->ActiveRoom();
        Wire(in, listener);
        solo = AddPlayer();
        trio = AddPlayer();
        quick = AddPlayer<CommentingPlayer>();

        // The second Player: speed 200 with a register and "Pitch + -", speed -100, chord voices.
        DatOnePlayerTrack* fast = trio->Tracks[0];
        fast->PlaySpeed = 200;
        fast->Transpose = 3;
        fast->PitchRegister = 48;
        fast->MidiChannel = 2;
        DatOnePlayerTrack* back = trio->AddTrack();
        back->PlaySpeed = -100;
        back->MidiChannel = 3;
        DatOnePlayerTrack* chords = trio->AddTrack();
        chords->ChordsOn = 1;
        chords->MidiChannel = 4;
        // The chord rules weigh a voice's range against the other rules: here the range
        // alone counts (weight 10, the others 0), so every voice stays inside its range.
        for (int32_t k = 0; k < 5; ++k) chords->SetChordPriority(k, k == kWeightRange ? 0 : 127);
        chords->Rules->Edit([](AkkordProduktionsRegeln& rules) {
            for (size_t v = 0; v < rules.Voices.size(); ++v)
                rules.Voices[v].MidiChannel = kVoiceChannel + static_cast<int32_t>(v);
        });
        // Quick Comment alone: a stopped track plays only what the scheduler replays.
        DatOnePlayerTrack* comment = quick->Tracks[0];
        comment->StartStop = 0;
        comment->QuickComment = 100;
        comment->MidiChannel = kQuickChannel;
        for (DatPlayer* p : {solo, trio})
            for (DatOnePlayerTrack* t : p->TickList()) Watch(*t);
    }
    ~PlayerEndToEndStage() override { GracePeriod::Instance().Synchronize(); }

    template <typename T = DatPlayer>
    T* AddPlayer() {
        auto* p = Add<T>();
        p->roomNumber = engine->ActiveRoom();
        Wire(listener, p, kKindListenerToPlayer, kInputListener);
        Wire(p, outModule);
        Wire(p, probe);
        players.push_back(p);
        return p;
    }

    // Which track a LINES note came from.
    struct Watcher {
        PlayerEndToEndStage* stage;
        const DatOnePlayerTrack* track;
    };
    void Watch(DatOnePlayerTrack& t) {
        watchers_.push_back({this, &t});
        t.Algorithm->OnEmit = &PlayerEndToEndStage::Emitted;
        t.Algorithm->EmitContext = &watchers_.back();
    }
    static void Emitted(void* context, const PA_Note& note, int32_t offset) {
        const auto* watcher = static_cast<Watcher*>(context);
        PlayerEndToEndStage* stage = watcher->stage;
        EndToEndEntry entry;
        entry.emitted = true;
        entry.track = watcher->track;
        entry.note = note;
        entry.offset = offset;
        entry.at = stage->engine->Now();
        stage->log.push_back(entry);
    }

    // Queues the notes' Note-On and Note-Off, as a keyboard plays them into the In module.
    void Queue(const std::vector<PlayedNote>& notes) {
        for (const PlayedNote& n : notes) {
            const int32_t id = nextId_++;
            events_.push_back(ListenerEvent(n.onset, kNoteOn, n.pitch, n.velocity, id));
            events_.push_back(ListenerEvent(n.onset + std::max(1, n.length), kNoteOff, n.pitch, 0, id));
            performed.insert(n.pitch);
        }
        std::stable_sort(
            events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(),
            [](const MidiChannelMessage& a, const MidiChannelMessage& b) { return a.dueTick < b.dueTick; });
    }

    // Steps the clock: events due go into the In module, the timer pass runs each tick, and
    // every fourth tick the slow thread's work (the Listener, then each Player's tracks).
    void RunTo(int32_t until) {
        for (int32_t t = clock.EngineTick() + 1; t <= until; ++t) {
            clock.Set(t);
            while (next_ < events_.size() && events_[next_].dueTick <= t) {
                MidiChannelMessage e = events_[next_++];
                in->Receive(&e);
            }
            engine->TimerCallback();
            if (t % 4 != 0) continue;
            listener->SlowTick(t);
            for (DatPlayer* p : players) p->SlowTick(t);
        }
    }

    void PlayUntilHeld(DatOnePlayerTrack& held);
    // Once the Players are stopped, every Note-On the Out module sent ends within 5 s
    // (a held note would last a minute).
    void ExpectEveryNoteEndedSoon();
    void QuickCommentAnswersRestsWithTheMelodyJustHeard(const std::vector<PlayedNote>& notes);
    std::vector<PlayedNote> Performance(uint32_t seed, int32_t bars, int32_t first) const {
        PerformanceShape shape;
        shape.bars = bars;
        shape.chords = true;
        shape.rests = true;
        shape.seed = seed;
        return GeneratePerformance(shape, first);
    }

    int32_t Now() const { return clock.EngineTick(); }
    size_t EventsSince(size_t from) const {
        size_t n = 0;
        for (size_t i = from; i < log.size(); ++i) n += log[i].emitted ? 0 : 1;
        return n;
    }

    MidiInModul* in = nullptr;
    DatListener* listener = nullptr;
    MidiOutModul* outModule = nullptr;
    EndToEndProbe* probe = nullptr;
    DatPlayer *solo = nullptr, *trio = nullptr;
    CommentingPlayer* quick = nullptr;
    std::vector<DatPlayer*> players{};
    std::vector<EndToEndEntry> log;
    std::set<int32_t> performed;

private:
    std::deque<Watcher> watchers_;  // stays where it is: the tracks point into it
    std::vector<MidiChannelMessage> events_;
    size_t next_ = 0;
    int32_t nextId_ = 1;
};

// Note-Ons sent minus Note-Offs sent, per channel and key; a Note-Off without a sounding
// note counts as an error.
struct SoundingNotes {
    std::map<std::pair<int, int>, int> open;
    int strayOffs = 0;
    int noteOns = 0;
    void Take(const std::vector<uint32_t>& sent) {
        for (uint32_t m : sent) {
            const int status = static_cast<int>(m & 0xF0);
            const int channel = static_cast<int>(m & 0x0F);
            const int key = static_cast<int>((m >> 8) & 0x7F);
            const int velocity = static_cast<int>((m >> 16) & 0x7F);
            if (status == 0x90 && velocity > 0) {
                ++open[{channel, key}];
                ++noteOns;
            } else if (status == 0x80 || status == 0x90) {
                int& n = open[{channel, key}];
                if (n == 0)
                    ++strayOffs;
                else
                    --n;
            }
        }
    }
    int Sounding() const {
        int n = 0;
        for (const auto& [note, count] : open) n += count;
        return n;
    }
};

using PlayerEndToEndTest = PlayerEndToEndStage;

// The performed melody: every note but a chord's lower notes, which follow a tick or two
// after its top note.
std::vector<int32_t> PerformedMelody(const std::vector<PlayedNote>& notes) {
    std::vector<int32_t> melody;
    for (const PlayedNote& n : notes) {
        const bool lower = std::any_of(notes.begin(), notes.end(), [&](const PlayedNote& top) {
            return (top.onset == n.onset - 1 && top.pitch == n.pitch + 4) ||
                   (top.onset == n.onset - 2 && top.pitch == n.pitch + 7);
        });
        if (!lower) melody.push_back(n.pitch);
    }
    return melody;
}

// Each replay (the notes one scheduler run computes) is a stretch of the performed melody
// moved by -5, -2, 0, 2 or 5, computed in a rest that began less than 1100 ms before a
// scheduler run (they come every 200 ticks).
void PlayerEndToEndStage::QuickCommentAnswersRestsWithTheMelodyJustHeard(
    const std::vector<PlayedNote>& notes) {
    std::map<int32_t, std::vector<int32_t>> replays;
    for (const CommentingPlayer::Computed& c : quick->computed) replays[c.at].push_back(c.note.pitch);
    ASSERT_GE(replays.size(), 3u);
    const std::vector<int32_t> melody = PerformedMelody(notes);
    for (const auto& [at, pitches] : replays) {
        SCOPED_TRACE(at - kStart);
        bool found = false;
        for (const int32_t t : {-5, -2, 0, 2, 5})
            for (size_t start = 0; !found && start + pitches.size() <= melody.size(); ++start)
                found = std::equal(pitches.begin(), pitches.end(),
                                   melody.begin() + static_cast<std::ptrdiff_t>(start),
                                   [t](int32_t played, int32_t heard) { return played - t == heard; });
        EXPECT_TRUE(found) << "not the melody just heard, transposed";
        int32_t restSince = 0;
        for (const PlayedNote& n : notes) {
            EXPECT_FALSE(n.onset <= at && at < n.onset + n.length) << "a replay while the musician plays";
            if (n.onset + n.length <= at) restSince = std::max(restSince, n.onset + n.length);
        }
        EXPECT_LT(at - restSince, 1100 / 5 + 200);
    }
}

TEST_F(PlayerEndToEndTest, APerformanceIsAnsweredInTimeWithItsOwnPitchesAndEveryNoteEnds) {
    const std::vector<PlayedNote> notes = Performance(3, 24, kStart + 100);
    Queue(notes);
    RunTo(notes.back().onset + 2000);

    DatOnePlayerTrack* fast = trio->Tracks[0];
    DatOnePlayerTrack* chords = trio->Tracks[2];
    std::map<const DatOnePlayerTrack*, int32_t> channelOf;
    for (DatPlayer* p : {solo, trio})
        for (DatOnePlayerTrack* t : p->TickList()) channelOf[t] = t->MidiChannel.Load();
    std::vector<std::pair<int32_t, int32_t>> ranges;  // per voice
    chords->Rules->Inspect([&](const AkkordProduktionsRegeln& rules) {
        for (int32_t v = 0; v < rules.VoiceCount; ++v)
            ranges.emplace_back(rules.Voices[static_cast<size_t>(v)].MinRange.Load(),
                                rules.Voices[static_cast<size_t>(v)].MaxRange.Load());
    });

    std::map<int32_t, int> played;  // Note-Ons per channel
    const EndToEndEntry* lastNote = nullptr;
    for (const EndToEndEntry& e : log) {
        if (e.emitted) {
            // A LINES note: one of the performed pitches. One more than 10 ticks late is
            // dropped, so no event may follow it.
            EXPECT_TRUE(performed.contains(e.note.pitch - e.offset) && performed.contains(e.note.pitch))
                << e.note.pitch;
            lastNote = &e;
            continue;
        }
        const MidiChannelMessage& m = e.event;
        if (m.status != kNoteOn || m.sendAsMidi == 0) continue;
        ++played[m.channel];
        if (m.channel == kQuickChannel) {
            EXPECT_GE(m.dueTick - TrackEmission::kMidiDelay, e.at - TrackEmission::kLateLimit);
            continue;
        }
        ASSERT_NE(lastNote, nullptr) << "a note no LINES pass emitted";
        const DatOnePlayerTrack& t = *lastNote->track;
        const PA_Note& r = lastNote->note;
        EXPECT_EQ(lastNote->at, e.at);
        EXPECT_LE(e.at - r.time, TrackEmission::kLateLimit) << "a note more than 10 ticks late went out";
        if (m.channel >= kVoiceChannel) {
            ASSERT_EQ(&t, chords);
            const auto [lo, hi] = ranges.at(static_cast<size_t>(m.channel - kVoiceChannel));
            EXPECT_GE(m.data1 - lastNote->offset, lo) << "voice " << m.channel - kVoiceChannel;
            EXPECT_LE(m.data1 - lastNote->offset, hi) << "voice " << m.channel - kVoiceChannel;
            EXPECT_EQ(m.dueTick, r.time + TrackEmission::kVoiceMidiDelay);
            continue;
        }
        // Without an audio engine the two audio buffers add nothing to the delays.
        EXPECT_EQ(m.channel, channelOf.at(&t));
        EXPECT_EQ(m.dueTick, r.time + TrackEmission::kMidiDelay);
        const int32_t moved = m.data1 - r.pitch - t.Transpose.Load();
        if (t.PitchRegister.Load() <= 0)
            EXPECT_EQ(moved, 0);
        else
            EXPECT_EQ(moved % 12, 0) << "the register moves by octaves";
    }
    for (const int32_t channel : {1, 2, 3, 4, kQuickChannel}) EXPECT_GT(played[channel], 0) << channel;
    QuickCommentAnswersRestsWithTheMelodyJustHeard(notes);
    int voices = 0;
    for (int32_t v = 0; v < static_cast<int32_t>(ranges.size()); ++v) voices += played[kVoiceChannel + v];
    EXPECT_GT(voices, 0);
    EXPECT_NE(fast->RegisterShift.Load(), 0) << "the register correction moved the fast track";

    // What the Out module sent: every message in time, every Note-On ended once.
    for (const int64_t late : out.late) {
        if (late != RecordingMidiOutput::kUnscheduled) {
            EXPECT_LE(late, 10 * kMicrosPerTick);
        }
    }
    for (DatPlayer* p : players) p->active = 0;
    RunTo(Now() + 2000);
    SoundingNotes sounding;
    sounding.Take(out.sent);
    EXPECT_GT(sounding.noteOns, 50);
    EXPECT_EQ(sounding.strayOffs, 0);
    EXPECT_EQ(sounding.Sounding(), 0);
}

TEST_F(PlayerEndToEndTest, NothingWhileGlobalActiveIsOffWithoutAListenerOrAfterItForgets) {
    struct Case {
        const char* name;
        std::function<void()> apply, undo;
        bool playsMeanwhile;  // the musician plays on while it holds
    };
    const auto globalActive = [this](int value) {
        for (DatPlayer* p : players) p->SetRemoteParameterByTable(value, 0, value, p->GlobalActive);
    };
    const auto link = [this](bool on) {
        for (DatPlayer* p : players)
            if (on)
                Wire(listener, p, kKindListenerToPlayer, kInputListener);
            else
                Unwire(listener, p, kKindListenerToPlayer, kInputListener);
    };
    const Case cases[] = {
        {"Global Active off", [&] { globalActive(0); }, [&] { globalActive(1); }, true},
        {"no Listener", [&] { link(false); }, [&] { link(true); }, true},
        {"the Listener forgets", [&] { listener->Forget(); }, [] {}, false},
    };
    uint32_t seed = 11;
    const auto play = [&](int32_t bars) {
        const std::vector<PlayedNote> notes = Performance(seed++, bars, Now() + 100);
        Queue(notes);
        RunTo(notes.back().onset + 1500);
    };
    play(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunTo(Now() + 3000);  // what was answered before has gone out
        c.apply();
        const size_t mark = log.size();
        if (c.playsMeanwhile)
            play(8);
        else
            RunTo(Now() + 3000);
        EXPECT_EQ(EventsSince(mark), 0u);
        c.undo();
        const size_t resumed = log.size();
        play(8);
        EXPECT_GT(EventsSince(resumed), 0u) << "the Players answer again";
    }
}

// A performance, then `held` holds its next note ("Cont." on) until that note's Note-On has
// gone out; the other Players are stopped by then.
void PlayerEndToEndStage::PlayUntilHeld(DatOnePlayerTrack& held) {
    quick->active = 0;  // its replays reach seconds ahead
    const std::vector<PlayedNote> notes = Performance(5, 8, kStart + 100);
    Queue(notes);
    RunTo(notes.back().onset + 400);
    held.Emission->SetHold(0, true);
    const auto holding = [&] {
        for (const EndToEndEntry& e : log)
            if (e.emitted && e.track == &held && e.note.length >= 12000) return true;
        return false;
    };
    for (int32_t until = Now() + 4000; !holding() && Now() < until;) RunTo(Now() + 4);
    ASSERT_TRUE(holding());
    RunTo(Now() + 40);
    for (DatPlayer* p : players)
        if (p != &held.Player) p->active = 0;
}

void PlayerEndToEndStage::ExpectEveryNoteEndedSoon() {
    RunTo(Now() + 1000);
    SoundingNotes sounding;
    sounding.Take(out.sent);
    EXPECT_GT(sounding.noteOns, 0);
    EXPECT_EQ(sounding.strayOffs, 0);
    EXPECT_EQ(sounding.Sounding(), 0) << "a note still sounds 5 s later";
}

TEST_F(PlayerEndToEndTest, DeletingAPlayingPlayerLeavesNoNoteSounding) {
    PlayUntilHeld(*solo->Tracks[0]);
    // As the panel's Delete button does.
    std::erase(players, solo);
    const int number = engine->NumberOf(solo);
    ASSERT_GT(number, 0);
    engine->DeleteModule(number);
    solo = nullptr;
    GracePeriod::Instance().Synchronize();
    ExpectEveryNoteEndedSoon();
}

TEST_F(PlayerEndToEndTest, DeletingAHoldingTrackLeavesNoNoteSounding) {
    DatOnePlayerTrack& held = *trio->Tracks[2];  // its chord voices are held too
    PlayUntilHeld(held);
    trio->DeleteTrack(&held);
    trio->active = 0;
    GracePeriod::Instance().Synchronize();
    ExpectEveryNoteEndedSoon();
}

TEST_F(PlayerEndToEndTest, ContinuingAHeldChordEndsEveryNoteOfIt) {
    DatOnePlayerTrack& held = *trio->Tracks[2];
    PlayUntilHeld(held);
    trio->active = 0;
    ASSERT_EQ(held.Holding.Load(), 1) << "the held event's later notes keep it held";
    held.Emission->SetHold(0, false);  // "Cont." off
    ExpectEveryNoteEndedSoon();
}

// An hour of playing answered by three Players with Quick Comment 50 alone, each on a
// channel of its own. Their replays are handed to the Out module no further ahead than a
// track's own notes, in the first minute as after the hour; and once a Player is muted,
// deleted or its Listener forgets, none of its Note-Ons leaves after the next timer pass.
TEST_F(PlayerEndToEndTest, QuickCommentStaysNearThePlayingAndStopsWithItsPlayer) {
    solo->active = 0;
    trio->active = 0;
    std::vector<DatPlayer*> commenting{quick, AddPlayer(), AddPlayer()};
    for (size_t k = 0; k < commenting.size(); ++k) {
        DatOnePlayerTrack& t = *commenting[k]->Tracks[0];
        t.StartStop = 0;
        t.QuickComment = 50;
        t.MidiChannel = kQuickChannel + static_cast<int32_t>(k);
    }
    // The furthest a Note-On handed to the Out module lies ahead, from log entry `from` on.
    const auto furthestAhead = [this](size_t from) {
        int32_t ahead = 0;
        for (size_t i = from; i < log.size(); ++i)
            if (!log[i].emitted && log[i].event.status == kNoteOn)
                ahead = std::max(ahead, log[i].event.dueTick - log[i].at);
        return ahead;
    };
    const int32_t minute = 60 * 200;
    const std::vector<PlayedNote> notes = Performance(21, 1800, kStart + 100);  // 2 s a bar
    Queue(notes);
    RunTo(kStart + minute);
    const int32_t firstMinute = furthestAhead(0);
    const size_t lastMinute = log.size();
    RunTo(notes.back().onset + 100);
    const int32_t afterAnHour = furthestAhead(lastMinute);
    std::printf("furthest Note-On ahead: %d ticks in the first minute, %d after an hour\n", firstMinute,
                afterAnHour);
    // A track's pass schedules 4 ticks ahead; its MIDI waits 26 more.
    EXPECT_LE(firstMinute, TrackEmission::kMidiDelay + 4);
    EXPECT_LE(afterAnHour, TrackEmission::kMidiDelay + 4);

    struct Case {
        const char* name;
        int32_t channel;
        std::function<void()> stop;
    };
    const Case cases[] = {
        {"muted", kQuickChannel,
         [&] {
             // As the panel's Mute button does.
             commenting[0]->SetMute(true);
             commenting[0]->ShowMuteState(true);
         }},
        {"deleted", kQuickChannel + 1,
         [&] {
             // As the panel's Delete button does, while an engine pass is still inside: the
             // Player is freed only once that pass has left.
             std::erase(players, commenting[1]);
             engine->DeleteModule(engine->NumberOf(commenting[1]));
         }},
        {"the Listener forgets", kQuickChannel + 2, [&] { listener->Forget(); }},
    };
    // A last phrase, and in the rest after it every Player's scheduler runs once (the rest
    // stays below 1100 ms); then all three stop at once, between two slow passes.
    const int32_t phrase = Now() + 200;
    Queue(EvenNotes(phrase, 48, 40, {60, 64, 67, 72, 67, 64}));
    RunTo(phrase + 47 * 40 + 20 + 150);
    std::promise<void> entered, leave;
    std::thread pass([&entered, left = leave.get_future()] {
        const GracePeriod::ReadSection section;
        entered.set_value();
        left.wait();
    });
    entered.get_future().wait();
    for (const Case& c : cases) c.stop();
    RunTo(Now() + 1);
    const size_t from = out.sent.size();
    RunTo(Now() + 2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int noteOns = 0;
        for (size_t i = from; i < out.sent.size(); ++i) {
            const uint32_t m = out.sent[i];
            if ((m & 0xF0) == 0x90 && static_cast<int32_t>(m & 0x0F) + 1 == c.channel &&
                ((m >> 16) & 0x7F) > 0)
                ++noteOns;
        }
        EXPECT_EQ(noteOns, 0) << "Note-Ons after the next timer pass";
    }
    leave.set_value();
    pass.join();
    GracePeriod::Instance().Synchronize();
    RunTo(Now() + 2000);
    SoundingNotes sounding;
    sounding.Take(out.sent);
    EXPECT_GT(sounding.noteOns, 1000);
    EXPECT_EQ(sounding.strayOffs, 0);
    EXPECT_EQ(sounding.Sounding(), 0);
}

}  // namespace zelvo::test
