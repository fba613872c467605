// A controller played into the In module reaches the Player's control input and drives a
// track's parameter through the table the track took from the program's table store.
#include <gtest/gtest.h>

#include <memory>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "MidiInOut.h"
#include "MidiMessages.h"
#include "PlayerReceiveParameter.h"
#include "Table.h"
#include "TableStore.h"

namespace zelvo::test {
namespace {

// Raw value v stands for speed 20 x v - 1000: the ends lie outside "Play Speed"'s range.
int32_t ControlInSpeed(int value) {
    return 20 * value - 1000;
}

struct PlayerControlInRig : EngineFixture {
    PlayerControlInRig() {
        engine->Tables = std::make_unique<TableStore>(dialogs);
        auto table = std::make_unique<Table>();
        table->name = "PT_P-Tr Play Speed";
        for (int i = 0; i < kTableSize; ++i) table->SetScaled(i, ControlInSpeed(i));
        engine->Tables->Append(std::move(table));
        in = Add<MidiInModul>();
        engine->SetActiveInModule(engine->NumberOf(in));
        player = Add<DatPlayer>();
        Wire(in, player, kKindNotes, kInputControl);
        track = player->Tracks[0];
        speed = track->Parameters[9].get();
        speed->channel = 2;
        speed->controller = 7;
        player->SetRemoteRegistration(speed, true);  // as the assignment's switch does
    }
    MidiInModul* in = nullptr;
    DatPlayer* player = nullptr;
    DatOnePlayerTrack* track = nullptr;
    PlayerReceiveParameter* speed = nullptr;
};

TEST(PlayerControlIn, AControllerThroughTheInModuleDrivesPlaySpeedThroughItsTable) {
    PlayerControlInRig rig;
    ASSERT_EQ(rig.speed->name, "Play Speed");
    ASSERT_EQ(rig.speed->on.load(), 1);
    struct Case {
        const char* name;
        int channel, controller, value;
        int32_t expected;
    };
    const Case cases[] = {
        {"the table's value", 2, 7, 64, ControlInSpeed(64)},
        {"another value", 2, 7, 40, ControlInSpeed(40)},
        {"below the range: its lowest", 2, 7, 0, -999},
        {"above the range: its highest", 2, 7, 127, 999},
        {"another channel changes nothing", 3, 7, 64, 999},
        {"another controller changes nothing", 2, 8, 64, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.engine->MidiInCallback(Controller(c.channel, c.controller, c.value));
        EXPECT_EQ(rig.track->PlaySpeed.Load(), c.expected);
    }
    EXPECT_EQ(rig.speed->LastRaw.Load(), 127);  // the controller's own value is kept
    // A speed below 20 either way soon stops the note that is playing.
    rig.engine->MidiInCallback(Controller(2, 7, 50));
    EXPECT_EQ(rig.track->PlaySpeed.Load(), 0);
    EXPECT_EQ(rig.track->StopDeadline.Load(), rig.engine->Now() + 200);
    // Unregistered, the controller reaches it no more.
    rig.player->SetRemoteRegistration(rig.speed, false);
    rig.engine->MidiInCallback(Controller(2, 7, 64));
    EXPECT_EQ(rig.track->PlaySpeed.Load(), 0);
}

}  // namespace
}  // namespace zelvo::test
