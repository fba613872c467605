#pragma once
// A headless engine, kept for a whole run, that reads Player images and ".track" files into
// a fresh Player each: the readers expect one just built, and a Player is cheap beside the
// images it reads. Each read says what the Player then saves, or what shape the read left
// it in when that is wrong. A Listener on the same engine hears a short performance once,
// when a Player is first played, so a Player read from an image can be played from it for a
// few seconds on the stepped clock: its tracks walk the phrases, emit notes and voice chords
// as the image set them up. Qt-free, for the fuzz targets and the tests.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "AkkordProduktionsRegeln.h"

#include "Clock.h"
#include "DatListener.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "GracePeriod.h"
#include "GuiNotifier.h"
#include "MidiChannelMessage.h"
#include "MidiModul.h"
#include "PlayerSaveImage.h"
#include "PlayerTrackFile.h"
#include "Random.h"
#include "UserDialogs.h"
#include "WireKinds.h"
#include "ZelvoEngine.h"

namespace zelvo::test {

// What is wrong with a Player's track list, empty when it is whole and in order: every
// track in its place of the list the slow thread ticks, numbered from 1, with 1..20
// voices, following none or another track of the same Player.
inline std::string TrackListProblem(const DatPlayer& player) {
    const int32_t count = player.TrackCount.Load();
    if (count < 1 || count > kMaxPlayerTracks) return "track count " + std::to_string(count);
    if (player.TickList().size() != static_cast<size_t>(count))
        return "the ticked list differs from the count";
    for (int32_t t = 0; t < count; ++t) {
        const DatOnePlayerTrack* track = player.Tracks[static_cast<size_t>(t)];
        const std::string where = "track " + std::to_string(t) + ": ";
        if (track == nullptr || player.TickList()[static_cast<size_t>(t)] != track)
            return where + "not in its place";
        if (track->Index.Load() != t || track->Number.Load() != t + 1) return where + "wrong index or number";
        const int32_t voices = track->Rules->VoiceCount;
        if (voices < 1 || voices > kMaxSavedVoices ||
            track->VoiceParameters.size() != static_cast<size_t>(voices))
            return where + "voice count " + std::to_string(voices);
        const DatOnePlayerTrack* followed = track->Followed.load();
        if (followed == track || (followed != nullptr && player.IndexOfTrack(followed) < 0))
            return where + "follows no track of this Player";
    }
    return {};
}

// What a read Player saves again, or the shape problem the read left it with.
struct ReadBack {
    std::vector<uint8_t> saved;  // empty when a track file was refused
    std::string problem;
};

// A headless engine that lives for a whole run and hands out fresh Players.
struct PlayerHost {
    static constexpr int32_t kStart = 1'000'000;
    // Engine ticks (5 ms) a read Player plays for, three seconds: long enough for phrases,
    // rests and chords, short enough to keep the inputs that reach it fast.
    static constexpr int32_t kPlayTicks = 600;

    ManualClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    ZelvoEngine engine{clock, notifier, dialogs};
    DatListener* listener = nullptr;  // made by the first Play

    PlayerHost() { clock.Set(kStart); }

    // Runs `use` on a Player fresh from its constructor, then deletes it as a room does.
    template <class F>
    void WithFreshPlayer(F&& use) {
        auto* player = new DatPlayer(engine);
        player->roomNumber = engine.ActiveRoom();
        const int number = engine.AddModule(player);
        use(*player);
        engine.DeleteModule(number);
        GracePeriod::Instance().Synchronize();
        notifier.Drain([](const Notification&) {});
        dialogs.shown.clear();
    }

    // Reads `image` into a fresh Player as its panel reads it and says what that Player
    // saves; `play` plays it afterwards.
    ReadBack ReadImage(std::span<const uint8_t> image, bool play) {
        ReadBack back;
        WithFreshPlayer([&](DatPlayer& player) {
            PlayerPanelImage panel = ReadPlayerImage(image, player);
            back.problem = TrackListProblem(player);
            if (back.problem.empty() && (player.TracksEnabled.Load() != 1 || player.OutputNumberCounter < 0 ||
                                         player.OutputNumberCounter > kMaxPlayerOutputs))
                back.problem =
                    "tracks disabled or output counter " + std::to_string(player.OutputNumberCounter);
            panel.outputCount = player.IndividualOutputCount;
            back.saved = WritePlayerImage(player, panel);
            if (play && back.problem.empty()) Play(player);
        });
        return back;
    }

    // Reads a ".track" file into the default track a fresh Player's editor appends, and says
    // what that track saves. A refused file must leave the track as it was, a taken one in
    // its place, following none.
    ReadBack ReadTrackFile(std::span<const uint8_t> bytes) {
        ReadBack back;
        WithFreshPlayer([&](DatPlayer& player) {
            DatOnePlayerTrack* track = player.AddTrack();
            if (track == nullptr) {
                back.problem = "no track appended";
                return;
            }
            const std::vector<uint8_t> before = PlayerTrackFileImage(*track);
            const int32_t counter = player.OutputNumberCounter;
            if (!ReadPlayerTrackFileImage(bytes, player).empty()) {
                if (PlayerTrackFileImage(*track) != before || player.OutputNumberCounter != counter)
                    back.problem = "a refused file changed the track";
                return;
            }
            back.problem = TrackListProblem(player);
            if (back.problem.empty() && (track->Index.Load() != 1 || track->Followed.load() != nullptr))
                back.problem = "the read track moved or follows";
            if (back.problem.empty() &&
                (player.OutputNumberCounter < 0 || player.OutputNumberCounter > kMaxPlayerOutputs))
                back.problem = "output counter " + std::to_string(player.OutputNumberCounter);
            back.saved = PlayerTrackFileImage(*track);
        });
        return back;
    }

    // Plays `player` from the Listener for kPlayTicks: the timer pass every tick and the
    // Player's slow tick every fourth, as the engine's threads run them. The same notes each
    // time, so an input that fails fails again.
    void Play(DatPlayer& player) {
        if (listener == nullptr) Perform();
        if (MidiModul::ConnectOutput(listener, &player, kKindListenerToPlayer, kInputListener, 0) !=
            WireResult::Done)
            __builtin_trap();
        Random::Seed(46);
        for (int32_t i = 0; i < kPlayTicks; ++i) {
            const int32_t t = clock.EngineTick() + 1;
            clock.Set(t);
            engine.TimerCallback();
            if (t % 4 == 0) player.SlowTick(t);
        }
    }

private:
    // Four phrases of single notes and three-note chords, each closed by a rest, so the
    // Listener keeps groups to choose from and chords to voice.
    void Perform() {
        // A small memory: the performance fills a fraction of it.
        listener = new DatListener(engine, 1000, 20000);
        listener->roomNumber = engine.ActiveRoom();
        engine.AddModule(listener);
        std::vector<MidiChannelMessage> events;
        int32_t at = clock.EngineTick() + 100;
        int32_t id = 1;
        for (int32_t phrase = 0; phrase < 4; ++phrase) {
            for (int32_t n = 0; n < 8; ++n) {
                const int32_t root = 52 + (phrase * 5 + n * 3) % 14;
                const int32_t notes = n % 3 == 2 ? 3 : 1;
                for (int32_t k = 0; k < notes; ++k) {
                    const int32_t pitch = root + (k == 0 ? 0 : k == 1 ? 4 : 7);
                    MidiChannelMessage on(at, kNoteOn, 1, pitch, 70 + 5 * n, 0);
                    on.noteId = id;
                    MidiChannelMessage off(at + 80, kNoteOff, 1, pitch, 0, 0);
                    off.noteId = id++;
                    events.push_back(on);
                    events.push_back(off);
                }
                at += 100;
            }
            at += 400;
        }
        std::stable_sort(
            events.begin(), events.end(),
            [](const MidiChannelMessage& a, const MidiChannelMessage& b) { return a.dueTick < b.dueTick; });
        size_t next = 0;
        for (int32_t t = clock.EngineTick() + 1; t <= at; ++t) {
            clock.Set(t);
            while (next < events.size() && events[next].dueTick <= t) {
                MidiChannelMessage e = events[next++];
                listener->Receive(&e);
            }
            engine.TimerCallback();
            if (t % 4 == 0) listener->SlowTick(t);
        }
    }
};

}  // namespace zelvo::test
