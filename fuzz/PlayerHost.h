#pragma once
// A headless engine for the Player's fuzz targets, kept for the whole run, and a fresh
// Player on it for each input: the readers expect one just built, and a Player is cheap
// beside the images it reads.
#include <cstdint>

#include "Clock.h"
#include "DatPlayer.h"
#include "GracePeriod.h"
#include "GuiNotifier.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo::fuzz {

// A headless engine that lives for the whole fuzz run and hands out fresh Players.
struct PlayerHost {
    ManualClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    ZelvoEngine engine{clock, notifier, dialogs};

    // Runs `use` on a Player fresh from its constructor, then deletes it as a room does.
    template <class F>
    void WithFreshPlayer(F&& use) {
        auto* player = new DatPlayer(engine);
        const int number = engine.AddModule(player);
        use(*player);
        engine.DeleteModule(number);
        GracePeriod::Instance().Synchronize();
        notifier.Drain([](const Notification&) {});
        dialogs.shown.clear();
    }
};

}  // namespace zelvo::fuzz
