// A Player ticked on the slow thread while the GUI thread adds, copies, deletes and
// reorders its tracks and the MIDI-in thread sends "Play Speed" and Mode controllers.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "GracePeriod.h"
#include "ListenerStage.h"
#include "ReceiveParameter.h"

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
            name == "Play Speed" ? 3 : 2, &player, track.Number, track.Name);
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
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int round = 0;
    while (std::chrono::steady_clock::now() < until) {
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
        std::this_thread::yield();
    }
    done.store(true);
    slow.join();
    midiIn.join();
    GracePeriod::Instance().Synchronize();
    EXPECT_GT(ticks.load(), 10);
    EXPECT_GT(controllers.load(), 10);
    EXPECT_EQ(player->TickList().size(), static_cast<size_t>(player->TrackCount.Load()));
    for (int32_t t = 0; t < player->TrackCount.Load(); ++t) {
        EXPECT_EQ(player->Tracks[static_cast<size_t>(t)]->Index.Load(), t);
        EXPECT_EQ(player->TickList()[static_cast<size_t>(t)], player->Tracks[static_cast<size_t>(t)]);
    }
}

}  // namespace
}  // namespace zelvo::test
