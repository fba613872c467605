#pragma once
// A headless engine for the Player's fuzz targets, kept for the whole run, and a fresh
// Player on it for each input: the readers expect one just built, and a Player is cheap
// beside the images it reads. A Listener on the same engine hears a short performance once,
// when a Player is first played, so a Player read from an image can be played from it for a
// few seconds on the stepped clock: its tracks walk the phrases, emit notes and voice chords
// as the image set them up.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Clock.h"
#include "DatListener.h"
#include "DatPlayer.h"
#include "GracePeriod.h"
#include "GuiNotifier.h"
#include "MidiChannelMessage.h"
#include "MidiModul.h"
#include "Random.h"
#include "UserDialogs.h"
#include "WireKinds.h"
#include "ZelvoEngine.h"

namespace zelvo::fuzz {

// A headless engine that lives for the whole fuzz run and hands out fresh Players.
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

}  // namespace zelvo::fuzz
