// A Player of 1 to 200 tracks with 1 to 20 chord voices each: one slow tick while they play
// from a Listener memory filled to capacity with phrases, chords and rests, into an Out
// module; saving the image of 50 tracks and opening it into a fresh Player.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#ifdef ZELVO_WITH_PLAYER
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "ListenerStage.h"
#include "MidiInOut.h"
#include "PhraseSource.h"
#include "PlayerSaveImage.h"
#include "Random.h"

namespace zelvo::test {
namespace {

// Arguments: tracks, chord voices per track. The budget of a tick is its period, 20 ms.
void BM_PlayerSlowTick(benchmark::State& state) {
    const auto tracks = static_cast<int>(state.range(0));
    const auto voices = static_cast<int32_t>(state.range(1));
    ListenerStage stage;
    Random::Seed(1);
    auto* player = stage.Add<DatPlayer>();
    player->roomNumber = stage.engine->ActiveRoom();
    auto* outModule = stage.Add<MidiOutModul>();
    outModule->roomNumber = stage.engine->ActiveRoom();
    stage.Wire(stage.listener, player, kKindListenerToPlayer, kInputListener, 0);
    stage.Wire(player, outModule);
    // Phrases of 8..16 notes, every fourth a chord, each ended by a rest of three seconds,
    // until the ring has wrapped.
    std::vector<PlayedNote> notes;
    int32_t onset = stage.Now() + 10;
    for (int32_t phrase = 0; phrase < 90; ++phrase) {
        const int32_t count = 8 + phrase % 9;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t pitch = 60 + (phrase * 5 + k * 3) % 17;
            notes.push_back({onset, pitch, 70 + (k * 11) % 50, 20});
            if (k % 4 == 0) {
                notes.push_back({onset + 1, pitch - 4, 60, 20});
                notes.push_back({onset + 2, pitch - 9, 60, 20});
            }
            onset += 30;
        }
        onset += 600;
    }
    stage.Play(notes, 600);
    const PhraseRing ring = static_cast<PhraseSource&>(*stage.listener).Ring();
    if (!ring.wrapped || ring.groupCount < 50) {
        state.SkipWithError("the memory is not full of phrases");
        return;
    }
    for (int k = 0; k < tracks; ++k) {
        DatOnePlayerTrack* track = k == 0 ? player->Tracks[0] : player->AddTrack();
        track->ChordsOn = 1;
        track->SetVoiceCount(voices);
    }
    // A few seconds first, so the tracks are spread over their phrases and rests.
    for (int k = 0; k < 500; ++k) {
        stage.clock.Advance(4);
        player->SlowTick(stage.Now());
        stage.engine->TimerCallback();
    }
    double worst = 0;
    for (auto _ : state) {
        // One slow period (20 ms) later each time.
        stage.clock.Advance(4);
        const auto start = std::chrono::steady_clock::now();
        player->SlowTick(stage.Now());
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        worst = std::max(worst, took.count());
        state.PauseTiming();
        stage.engine->TimerCallback();  // what fell due leaves the schedule
        state.ResumeTiming();
    }
    // What the Out module sent per tick, warm-up included: the tracks really play.
    state.counters["messages/tick"] =
        static_cast<double>(stage.out.sent.size()) / static_cast<double>(state.iterations() + 500);
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_PlayerSlowTick)
    ->ArgNames({"tracks", "voices"})
    ->ArgsProduct({{1, 16, 50, 100, 200}, {1, 4, 8, 20}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500);

// A Player of 50 tracks with four chord voices each, as a room holds it.
DatPlayer* AddPlayerOf50Tracks(EngineFixture& rig) {
    auto* player = rig.Add<DatPlayer>();
    for (int k = 1; k < 50; ++k) player->AddTrack();
    for (int k = 0; k < 50; ++k) {
        DatOnePlayerTrack& track = *player->Tracks[static_cast<size_t>(k)];
        track.SetVoiceCount(4);
        track.InfoText = "track " + std::to_string(k);
    }
    player->NoteText = "fifty tracks";
    return player;
}

PlayerPanelImage BenchPanelImage() {
    PlayerPanelImage panel;
    panel.name = "Player 1";
    return panel;
}

// Saving: the whole image of the Player (a room save, a copy).
void BM_PlayerImageSave50Tracks(benchmark::State& state) {
    EngineFixture rig;
    const DatPlayer* player = AddPlayerOf50Tracks(rig);
    const PlayerPanelImage panel = BenchPanelImage();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> image = WritePlayerImage(*player, panel);
        benchmark::DoNotOptimize(image.data());
        bytes = image.size();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_PlayerImageSave50Tracks)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

// Opening: the image read into a Player fresh from its constructor, as a room opens it.
// Building and freeing the Player are not timed.
void BM_PlayerImageOpen50Tracks(benchmark::State& state) {
    EngineFixture rig;
    std::vector<uint8_t> image;
    {
        const DatPlayer* source = AddPlayerOf50Tracks(rig);
        image = WritePlayerImage(*source, BenchPanelImage());
        rig.engine->DeleteModule(rig.engine->NumberOf(source));
        GracePeriod::Instance().Synchronize();
    }
    int32_t tracks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* player = rig.Add<DatPlayer>();
        state.ResumeTiming();
        ReadPlayerImage(image, *player);
        state.PauseTiming();
        tracks = player->TrackCount.Load();
        rig.engine->DeleteModule(rig.engine->NumberOf(player));
        GracePeriod::Instance().Synchronize();
        state.ResumeTiming();
    }
    state.counters["tracks"] = tracks;  // the image really was read
}
BENCHMARK(BM_PlayerImageOpen50Tracks)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

}  // namespace
}  // namespace zelvo::test
#endif
