// A Player ticked on the slow thread while the GUI thread adds, copies, deletes and
// reorders its tracks and refreshes their meters, saves its image and reads track records
// into it, mutes it or has its Listener forget, and the MIDI-in thread sends "Play Speed"
// and Mode controllers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "GracePeriod.h"
#include "ListenerStage.h"
#include "MidiInOut.h"
#include "PhraseSource.h"
#include "PlayerHost.h"
#include "PlayerReceiveParameter.h"
#include "PlayerSaveImage.h"
#include "PlayerSaveRecords.h"
#include "PlayerTrackFile.h"

namespace zelvo::test {
namespace {

constexpr int kControllerChannel = 3;
// Bound words of the stand-in parameters: they outlive every track.
std::array<Relaxed<int32_t>, 4096> playerStressWords{};
std::atomic<int> playerStressNextWord{0};

PlayerReceiveParameter* FindPlayerStressParameter(DatOnePlayerTrack& track, const std::string& name) {
    for (const auto& q : track.Parameters)
        if (q != nullptr && q->name == name) return q.get();
    return nullptr;
}

// Gives a track not yet in the list a stand-in for the parameter when it has none.
void AddPlayerStressParameter(DatPlayer& player, DatOnePlayerTrack& track, const std::string& name) {
    if (FindPlayerStressParameter(track, name) == nullptr) {
        const int word = playerStressNextWord.fetch_add(1) % static_cast<int>(playerStressWords.size());
        auto p = std::make_unique<PlayerReceiveParameter>(
            &playerStressWords[static_cast<size_t>(word)],
            ReceiveParameterSettings{.name = name,
                                     .ownIndex = 1000,
                                     .minimum = name == "Play Speed" ? -1000 : 0,
                                     .maximum = name == "Play Speed" ? 1000 : 1,
                                     .owner = &player},
            name == "Play Speed" ? ControlKind::LongNumberField : ControlKind::Toggle, &player, track.Number,
            track.Name);
        p->Track = &track;
        track.Parameters.push_back(std::move(p));
    }
}

// Registers the track's parameter of that name on the test's channel. GUI thread.
void RegisterPlayerStressParameter(DatPlayer& player, DatOnePlayerTrack& track, const std::string& name,
                                   int controller) {
    PlayerReceiveParameter* p = FindPlayerStressParameter(track, name);
    p->channel = kControllerChannel;
    p->controller = controller;
    player.SetRemoteRegistration(p, true);
}

TEST(PlayerModuleStress, TracksChangeWhileTheSlowThreadTicksAndControllersArrive) {
    ListenerStage stage(256);
    auto* player = stage.Add<DatPlayer>();
    player->roomNumber = stage.engine->ActiveRoom();
    stage.Wire(stage.listener, player, kKindListenerToPlayer, kInputListener, 0);
    // Built whole before the list takes it, as the editor's calls build a track.
    const auto append = [&](const DatOnePlayerTrack* source) {
        auto track = std::make_unique<DatOnePlayerTrack>(*player, source);
        track->QuickComment = 50;
        AddPlayerStressParameter(*player, *track, "Play Speed");
        AddPlayerStressParameter(*player, *track, "Mode 2");
        DatOnePlayerTrack* t = player->AppendTrack(std::move(track));
        RegisterPlayerStressParameter(*player, *t, "Play Speed", 10);
        RegisterPlayerStressParameter(*player, *t, "Mode 2", 11);
    };
    // The first track came with the Player, before any engine thread could reach it.
    AddPlayerStressParameter(*player, *player->Tracks[0], "Play Speed");
    AddPlayerStressParameter(*player, *player->Tracks[0], "Mode 2");
    RegisterPlayerStressParameter(*player, *player->Tracks[0], "Play Speed", 10);
    RegisterPlayerStressParameter(*player, *player->Tracks[0], "Mode 2", 11);
    player->Tracks[0]->QuickComment = 50;
    while (player->TrackCount.Load() < 8) append(nullptr);
    // A memory with phrases in it, and a rest the scheduler answers.
    stage.Play(EvenNotes(stage.Now() + 10, 120, 30, {60, 64, 67, 72}), 60);
    player->EditorOpen = 1;  // the notes light the tracks' panel meters too

    std::atomic<bool> done{false};
    std::atomic<long> ticks{0}, controllers{0};
    std::thread slow([&] {
        while (!done.load()) {
            player->NextReplayTick = 0;  // the scheduler on every pass
            player->SlowTick(stage.Now());
            ticks.fetch_add(1);
        }
    });
    std::thread midiIn([&] {
        int v = 0;
        while (!done.load()) {
            GracePeriod::ReadSection section;
            player->Receivers().Dispatch(true, kControllerChannel, 10, v % 128);
            player->Receivers().Dispatch(true, kControllerChannel, 11, 1);
            ++v;
            controllers.fetch_add(1);
        }
    });
    int round = 0;
    long meterLevels = 0;
    const auto start = std::chrono::steady_clock::now();
    // A second and a half at least, and on a busy machine until each thread has done its
    // share and a played note has lit a meter.
    const auto busy = [&] {
        const auto ran = std::chrono::steady_clock::now() - start;
        const bool enough = ticks.load() >= 100 && controllers.load() >= 100 && meterLevels > 0;
        return ran < std::chrono::milliseconds(1500) || (!enough && ran < std::chrono::seconds(60));
    };
    while (busy()) {
        const int32_t count = player->TrackCount.Load();
        switch (round++ % 4) {
            case 0:
                if (count < 12) append(nullptr);
                break;
            case 1:
                if (count < 12) append(player->Tracks[static_cast<size_t>(round % count)]);
                break;
            case 2:
                if (count > 4) player->DeleteTrack(player->Tracks[static_cast<size_t>(round % count)]);
                break;
            default:
                player->MoveTrack(round % count, (round / 3) % count);
                break;
        }
        stage.engine->Reclaim();
        // The meter refresh, which finds a track's meters through the list as it is now.
        stage.engine->MeterQueue.UpdateMeters(
            [&](MeterId id) {
                MeterRequest* r = player->FindMeter(SlotOfMeter(id));
                if (r != nullptr && SlotOfMeter(id) >= kMeterTrackFirst) meterLevels += r->target.load() > 0;
                return true;
            },
            [&](MeterId id) {
                if (MeterRequest* r = player->FindMeter(SlotOfMeter(id))) r->queued.store(false);
            });
        std::this_thread::yield();
    }
    done.store(true);
    slow.join();
    midiIn.join();
    GracePeriod::Instance().Synchronize();
    EXPECT_GT(ticks.load(), 10);
    EXPECT_GT(controllers.load(), 10);
    EXPECT_GT(meterLevels, 0);
    EXPECT_EQ(TrackListProblem(*player), "");
}

// The track's own parameter of that name.
PlayerReceiveParameter* OwnPlayerStressParameter(DatOnePlayerTrack& track, const std::string& name) {
    PlayerReceiveParameter* p = FindPlayerStressParameter(track, name);
    EXPECT_NE(p, nullptr) << name;
    return p;
}

constexpr int kEditorSpeedController = 20;
constexpr int kEditorModeController = 21;  // "Mode 1"; "Mode 2" and "Mode 3" follow

// GUI thread: what the editor does to a track it has just made or copied. "Play Speed" and
// the three Mode switches follow controllers; Mode 1 keeps the speed under control, Mode 2
// lets it go at -100 with chords, Mode 3 takes it back at 200 and follows the first track.
void SetUpPlayerStressTrack(DatPlayer& player, DatOnePlayerTrack& track, int k) {
    const auto registerOn = [&](const std::string& name, int controller) {
        PlayerReceiveParameter* p = OwnPlayerStressParameter(track, name);
        if (p == nullptr || p->on.load() != 0) return;
        p->channel = kControllerChannel;
        p->controller = controller;
        player.SetRemoteRegistration(p, true);
    };
    for (int m = 0; m < 3; ++m) registerOn("Mode " + std::to_string(m + 1), kEditorModeController + m);
    PlayerReceiveParameter* speed = OwnPlayerStressParameter(track, "Play Speed");
    if (speed == nullptr) return;
    track.QuickComment = 20 + k % 30;
    track.MinRest = 50;
    track.MaxRest = 200;
    registerOn("Play Speed", kEditorSpeedController);
    track.ChordsOn = 0;
    track.StoreMode(0);
    player.SetRemoteRegistration(speed, false);
    speed->Word.load()->Store(-100);
    track.ChordsOn = 1;
    track.StoreMode(1);
    registerOn("Play Speed", kEditorSpeedController);
    speed->Word.load()->Store(200);
    DatOnePlayerTrack* first = player.Tracks[0];
    if (first != &track && first->Followed.load() == nullptr) track.Followed.store(first);
    track.StoreMode(2);
    track.Followed.store(nullptr);
}

// The MIDI-in thread until `done`: phrases of twelve notes into the Listener, every fourth
// a chord, each ended by a rest of 1.5 s, and "Play Speed" and Mode controllers.
void PlayPlayerStressPhrases(ListenerStage& stage, DatPlayer& player, const std::atomic<bool>& done,
                             std::atomic<long>& notes, std::atomic<long>& controllers) {
    std::vector<int32_t> sounding;
    int32_t id = 1, step = 0, restUntil = 0;
    for (int k = 0; !done.load(); ++k) {
        const int32_t tick = stage.Now();
        for (const int32_t s : sounding) {
            MidiChannelMessage off = ListenerEvent(tick, kNoteOff, 48 + s % 36, 0, s);
            stage.listener->Receive(&off);
        }
        sounding.clear();
        if (tick >= restUntil) {
            for (int v = 0; v < (step % 4 == 0 ? 3 : 1); ++v) {
                MidiChannelMessage on = ListenerEvent(tick, kNoteOn, 48 + id % 36, 70 + id % 40, id);
                stage.listener->Receive(&on);
                sounding.push_back(id++);
                notes.fetch_add(1);
            }
            if (++step % 12 == 0) restUntil = tick + 300;
        }
        player.Receivers().Dispatch(true, kControllerChannel, kEditorSpeedController, k % 128);
        if (k % 5 == 0)
            player.Receivers().Dispatch(true, kControllerChannel, kEditorModeController + (k / 5) % 3, 127);
        controllers.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A Player wired from a Listener to an Out module, played by the engine threads: the clock
// with the fast pass, which sends what fell due; the Listener's and the Player's slow
// ticks; phrases and controllers on the MIDI-in thread. The test's own thread is the GUI.
struct PlayingPlayerStage {
    ListenerStage stage{120};  // wraps while the tracks play
    DatPlayer* player = nullptr;
    std::atomic<bool> done{false};
    std::atomic<long> slowPasses{0}, controllers{0}, notes{0};
    std::thread timer, slow, midiIn;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    explicit PlayingPlayerStage(int tracks) {
        player = stage.Add<DatPlayer>();
        player->roomNumber = stage.engine->ActiveRoom();
        auto* outModule = stage.Add<MidiOutModul>();
        outModule->roomNumber = stage.engine->ActiveRoom();
        stage.Wire(stage.listener, player, kKindListenerToPlayer, kInputListener, 0);
        stage.Wire(player, outModule);
        SetUpPlayerStressTrack(*player, *player->Tracks[0], 0);
        for (int k = 1; k < tracks; ++k) SetUpPlayerStressTrack(*player, *player->AddTrack(), k);
    }
    ~PlayingPlayerStage() { Stop(); }

    void Start() {
        timer = std::thread([this] {
            while (!done.load()) {
                stage.clock.Advance(1);
                stage.engine->TimerCallback();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        slow = std::thread([this] {
            while (!done.load()) {
                stage.engine->SlowTick();
                slowPasses.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        midiIn = std::thread([this] { PlayPlayerStressPhrases(stage, *player, done, notes, controllers); });
    }
    // Two seconds at least, and on a slow machine until enough of everything has happened
    // and nothing is `wanted` any more.
    bool Busy(int rounds, int enoughRounds, bool wanted = false) const {
        const auto ran = std::chrono::steady_clock::now() - start;
        const bool enough = !wanted && notes.load() >= 200 && rounds >= enoughRounds &&
                            slowPasses.load() >= 100 && controllers.load() >= 100;
        return ran < std::chrono::seconds(2) || (!enough && ran < std::chrono::seconds(60));
    }
    // The GUI thread's turn: what was posted to it, and what the engine threads retired.
    void Deliver() {
        stage.notifier.Drain([this](const Notification& n) { stage.engine->DeliverNotification(n); });
    }
    void Stop() {
        if (!timer.joinable()) return;
        done.store(true);
        timer.join();
        slow.join();
        midiIn.join();
        Deliver();
        GracePeriod::Instance().Synchronize();
    }
    // The threads did their work, the tracks played, and the list is whole and in order.
    void ExpectPlayedWithAWholeList() const {
        EXPECT_GE(slowPasses.load(), 100);
        EXPECT_GE(controllers.load(), 100);
        const long noteOns = std::count_if(stage.out.sent.begin(), stage.out.sent.end(), [](uint32_t m) {
            return (m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) != 0;
        });
        EXPECT_GT(noteOns, 0) << "the tracks played into the Out module";
        const int32_t count = player->TrackCount.Load();
        EXPECT_GE(count, 6);
        EXPECT_LE(count, 10);
        EXPECT_EQ(TrackListProblem(*player), "");
    }
};

// The slow thread plays eight tracks from a Listener that the MIDI-in thread keeps feeding
// phrases, chords and rests, into an Out module, while the GUI thread adds, copies, deletes
// and reorders tracks and changes their chord voices through the editor's calls, and the
// MIDI-in thread also sends "Play Speed" and Mode controllers, whose recalls post their
// registrations to the GUI thread.
TEST(PlayerModuleStress, EditorCallsAndControllersWhileTracksPlayAGrowingMemory) {
    PlayingPlayerStage play(8);
    DatPlayer* player = play.player;
    std::atomic<long> lostLeaders{0};
    play.Start();
    int round = 0;
    long speedsLetGo = 0;
    // A busy machine closes fewer groups in the same notes: the phrases go on until three were.
    const auto fewGroups = [&] {
        return static_cast<PhraseSource&>(*play.stage.listener).Ring().groupCount <= 2;
    };
    while (play.Busy(round, 100, fewGroups())) {
        const int32_t count = player->TrackCount.Load();
        DatOnePlayerTrack* some = player->Tracks[static_cast<size_t>(round % count)];
        switch (round % 5) {
            case 0:
                if (count < 8) SetUpPlayerStressTrack(*player, *player->AddTrack(), round);
                break;
            case 1:
                if (count < 9) SetUpPlayerStressTrack(*player, *player->CopyTrack(*some), round);
                break;
            case 2:
                if (count > 6) player->DeleteTrack(some);
                break;
            case 3:
                player->MoveTrack(round % count, (round / 5) % count);
                break;
            default:
                // Both carry-over rules: the player editor's also deletes and captions outputs.
                some->SetVoiceCount(1 + (round / 5) % 6,
                                    (round / 5) % 2 == 0 ? kCarryKeepWindows : kCarryPlayerEditor);
                break;
        }
        ++round;
        // A recalled preset never leaves a track following one that is gone.
        for (int32_t t = 0; t < player->TrackCount.Load(); ++t)
            if (const DatOnePlayerTrack* leader = player->Tracks[static_cast<size_t>(t)]->Followed.load())
                if (player->IndexOfTrack(leader) < 0) lostLeaders.fetch_add(1);
        // The posted registrations of Mode recalls, and what the engine threads retired.
        play.Deliver();
        for (int32_t t = 0; t < player->TrackCount.Load(); ++t)
            if (FindPlayerStressParameter(*player->Tracks[static_cast<size_t>(t)], "Play Speed")->on.load() ==
                0)
                ++speedsLetGo;
        play.stage.engine->Reclaim();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    play.Stop();

    play.ExpectPlayedWithAWholeList();
    EXPECT_GE(round, 100);
    EXPECT_EQ(lostLeaders.load(), 0);
    EXPECT_GT(speedsLetGo, 0) << "Mode 2 lets \"Play Speed\" go through the GUI thread";
    const PhraseRing ring = static_cast<PhraseSource&>(*play.stage.listener).Ring();
    EXPECT_TRUE(ring.wrapped) << "the memory grew to " << ring.writeIndex;
    EXPECT_GT(ring.groupCount, 2) << "phrases ended in rests";
}

// The GUI thread saves the Player's image (reading the words the engine threads write) and
// reads track records into it, into a playing track and into a newly appended one, while
// the slow thread plays its tracks from a Listener that the MIDI-in thread keeps feeding
// phrases, and "Play Speed" and Mode controllers.
TEST(PlayerModuleStress, ImagesAreSavedAndTracksReadWhileTracksPlay) {
    PlayingPlayerStage play(6);
    DatPlayer* player = play.player;
    // Track files of tracks with 1..6 voices, following track 1 (which a file never brings).
    std::vector<std::vector<uint8_t>> files;
    for (int k = 1; k < 6; ++k) {
        DatOnePlayerTrack& t = *player->Tracks[static_cast<size_t>(k)];
        t.SetVoiceCount(k + 1);
        t.InfoText = "played " + std::to_string(k);
        t.Followed.store(player->Tracks[0]);
        files.push_back(PlayerTrackFileImage(t));
    }

    play.Start();
    const PlayerPanelImage panel;
    int round = 0;
    long imagesSaved = 0, tracksRead = 0, filesOpened = 0;
    while (play.Busy(round, 40)) {
        const int32_t count = player->TrackCount.Load();
        const std::vector<uint8_t>& file = files[static_cast<size_t>(round) % files.size()];
        switch (round % 4) {
            case 0: {
                const std::vector<uint8_t> image = WritePlayerImage(*player, panel);
                EXPECT_EQ(PlayerImageProblem(image), "");
                ++imagesSaved;
                break;
            }
            case 1: {  // a playing track takes another's record, as a room's image gives it
                DatOnePlayerTrack& target = *player->Tracks[static_cast<size_t>(round % count)];
                SaveImageCursor in(std::span<const uint8_t>(file).subspan(kPlayerTrackMagicBytes + 4));
                player->TracksEnabled = 0;
                ReadTrackRecord(in, target, TrackRecordSource::SaveImage);
                player->TracksEnabled = 1;
                ++tracksRead;
                break;
            }
            case 2:
                if (count < 10 && player->AddTrack() != nullptr) {
                    player->TracksEnabled = 0;
                    EXPECT_EQ(ReadPlayerTrackFileImage(file, *player), "");
                    player->TracksEnabled = 1;
                    ++filesOpened;
                }
                break;
            default:
                if (count > 6)
                    player->DeleteTrack(player->Tracks[static_cast<size_t>(1 + round % (count - 1))]);
                break;
        }
        ++round;
        play.Deliver();
        play.stage.engine->Reclaim();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    play.Stop();

    play.ExpectPlayedWithAWholeList();
    EXPECT_GT(imagesSaved, 0);
    EXPECT_GT(tracksRead, 0);
    EXPECT_GT(filesOpened, 0);
}

// The Mute button and the Listener's Forget on the GUI thread while the slow thread replays
// into three Quick Comment tracks and the timer thread sends what falls due. Once muted,
// nothing of the Player leaves after one slow and one timer pass, and every Note-On sent
// was ended once.
TEST(PlayerModuleStress, MutingAndForgettingWhileReplaysAreHandedOut) {
    ListenerStage stage(256);
    auto* player = stage.Add<DatPlayer>();
    player->roomNumber = stage.engine->ActiveRoom();
    auto* outModule = stage.Add<MidiOutModul>();
    outModule->roomNumber = stage.engine->ActiveRoom();
    stage.Wire(stage.listener, player, kKindListenerToPlayer, kInputListener, 0);
    stage.Wire(player, outModule);
    while (player->TrackCount.Load() < 3) player->AddTrack();
    for (DatOnePlayerTrack* t : player->TickList()) {
        t->StartStop = 0;
        t->QuickComment = 50;
    }
    stage.Play(EvenNotes(stage.Now() + 10, 120, 30, {60, 64, 67, 72}), 60);

    // What the timer thread sends, counted as it goes (the schedule's mutex orders the calls).
    struct CountingOutput final : MidiOutPort {
        explicit CountingOutput(MidiOutPort& to) : target(to) {}
        void SendShortMessage(uint32_t packed) override {
            target.SendShortMessage(packed);
            Count(packed);
        }
        void SendScheduledMessage(uint32_t packed, int64_t lateMicros) override {
            target.SendScheduledMessage(packed, lateMicros);
            Count(packed);
        }
        void Count(uint32_t packed) {
            if ((packed & 0xF0) == 0x90 && ((packed >> 16) & 0x7F) > 0) noteOns.fetch_add(1);
        }
        MidiOutPort& target;
        std::atomic<long> noteOns{0};
    } counting(stage.out);
    stage.engine->OutputSchedule.SetOutput(&counting);

    std::atomic<bool> done{false};
    std::atomic<long> slowPasses{0}, timerPasses{0};
    std::thread slow([&] {
        while (!done.load()) {
            player->NextReplayTick = 0;  // the scheduler on every pass
            player->SlowTick(stage.Now());
            slowPasses.fetch_add(1);
        }
    });
    std::thread timer([&] {
        while (!done.load()) {
            stage.engine->TimerCallback();
            timerPasses.fetch_add(1);
            std::this_thread::yield();
        }
    });
    // A second and a half at least, past the Forget, and on a busy machine until each
    // thread has done its share and a replay has gone out.
    const auto start = std::chrono::steady_clock::now();
    const auto busy = [&](int round) {
        const auto ran = std::chrono::steady_clock::now() - start;
        const bool enough = round > 2000 && slowPasses.load() >= 100 && timerPasses.load() >= 100 &&
                            counting.noteOns.load() > 0;
        return ran < std::chrono::milliseconds(1500) || (!enough && ran < std::chrono::seconds(60));
    };
    for (int round = 0; busy(round); ++round) {
        // As the panel's Mute button does.
        if (round % 50 == 0) {
            const bool down = round % 200 == 0;
            player->SetMute(down);
            player->ShowMuteState(down);
        }
        if (round == 2000) stage.listener->Forget();
        // Time passes a tick a round, slowly enough for the slow thread's passes to keep up.
        stage.clock.Advance(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done.store(true);
    slow.join();
    timer.join();

    player->SetMute(true);
    player->ShowMuteState(true);
    player->SlowTick(stage.Now());
    stage.clock.Advance(1);
    stage.engine->TimerCallback();
    const size_t muted = stage.out.sent.size();
    for (int k = 0; k < 4000; ++k) {
        stage.clock.Advance(1);
        stage.engine->TimerCallback();
        if (k % 4 == 0) player->SlowTick(stage.Now());
    }
    std::map<std::pair<int, int>, int> open;
    int noteOns = 0, strayOffs = 0, late = 0;
    for (size_t i = 0; i < stage.out.sent.size(); ++i) {
        const uint32_t m = stage.out.sent[i];
        const std::pair<int, int> key{static_cast<int>(m & 0x0F), static_cast<int>((m >> 8) & 0x7F)};
        if ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) > 0) {
            ++open[key];
            ++noteOns;
            if (i >= muted) ++late;
        } else if ((m & 0xF0) == 0x80 || (m & 0xF0) == 0x90) {
            if (open[key] == 0)
                ++strayOffs;
            else
                --open[key];
        }
    }
    stage.engine->OutputSchedule.SetOutput(&stage.out);
    EXPECT_GT(noteOns, 0);
    EXPECT_EQ(late, 0) << "Note-Ons after the mute";
    EXPECT_EQ(strayOffs, 0);
    for (const auto& [key, n] : open) EXPECT_EQ(n, 0) << "channel " << key.first + 1 << " key " << key.second;
    GracePeriod::Instance().Synchronize();
}

}  // namespace
}  // namespace zelvo::test
