// The Player's track list, individual outputs and real-time parameter values.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "PlayerReceiveParameter.h"
#include "PlayerView.h"
#include "Table.h"
#include "TableStore.h"

namespace zelvo::test {

// The panel side: records what the engine tells it.
class PlayerViewRecorder : public PlayerView {
public:
    // Serves both lists. For a hint the caption holds the two texts joined by a bar and the kind
    // is 0.
    struct Output {
        int32_t number;
        std::string caption;
        int32_t kind;
    };
    void OutputAdded(int32_t number, const std::string& caption, int32_t kind) override {
        outputs.push_back({number, caption, kind});
    }
    void OutputHintChanged(int32_t number, const std::string& first, const std::string& second) override {
        hints.push_back({number, first + "|" + second, 0});
    }
    void RemoteStateChanged() override { ++remoteChanges; }
    std::vector<Output> outputs, hints;
    int remoteChanges = 0;
};

struct PlayerTracksFixture : ::testing::Test, EngineFixture {
    // The view is attached after the Player is built, so the recorder holds what happens from then
    // on and nothing from construction.
    PlayerTracksFixture() {
        player = Add<DatPlayer>();
        player->View = &view;
    }
    // The recorder is a member of this fixture and is destroyed before the EngineFixture base. The
    // Player has to let go of it first, or it would keep a dangling pointer during the rest of the
    // teardown.
    ~PlayerTracksFixture() override { player->View = nullptr; }
    // Delivers what the engine posted, as the GUI thread does.
    void DrainNotifications() {
        // Posted work waits until this runs. A test that posts a notification, or sends a value
        // whose effect is posted, has to drain before it checks the result.
        notifier.Drain([&](const Notification& n) { engine->DeliverNotification(n); });
    }
    DatPlayer* player = nullptr;
    PlayerViewRecorder view;
};

using PlayerModuleTracksTest = PlayerTracksFixture;

TEST_F(PlayerModuleTracksTest, ANewPlayerHasOneTrackAndAGlobalActiveParameter) {
    EXPECT_EQ(player->type, kTypePlayer);
    EXPECT_EQ(player->TrackCount.Load(), 1);
    EXPECT_EQ(player->Tracks[0]->Name, "Track 1");
    EXPECT_EQ(player->TickList().size(), 1u);
    EXPECT_EQ(player->TracksEnabled.Load(), 1);
    ASSERT_NE(player->GlobalActive, nullptr);
    EXPECT_EQ(player->GlobalActive->name, "Global Active");
    EXPECT_EQ(player->GlobalActive->channel.load(), 1);
    EXPECT_EQ(player->GlobalActive->controller.load(), 1);
    EXPECT_EQ(player->GlobalActive->controlKind, ControlKind::ActiveToggle);
    // No "PT_Player Global Active" table here: the identity serves.
    ASSERT_NE(player->GlobalActiveTable, nullptr);
    // The parameter shares the Player's table rather than holding another, so both pointers must
    // agree. With the identity table 1 stays 1.
    EXPECT_EQ(player->GlobalActive->table.load(), player->GlobalActiveTable);
    EXPECT_EQ(player->GlobalActiveTable->Scaled(1), 1);
    EXPECT_TRUE(player->TakesRawControllerValues());
}

// The table is looked up while a Player is being built. That is why the store is filled first and
// a second Player made; the fixture's own Player was built before the store existed.
TEST_F(PlayerModuleTracksTest, GlobalActiveTakesACopyOfItsStoredTable) {
    engine->Tables = std::make_unique<TableStore>(dialogs);
    auto stored = std::make_unique<Table>();
    stored->name = "PT_Player Global Active";
    // Maps 5 to 1, which the identity table would leave at 5. Reading 1 back later shows that the
    // stored contents were taken over.
    stored->SetScaled(5, 1);
    // Taken before the move below, which leaves the unique_ptr empty. The address is used just to
    // show that the Player holds a different object.
    const Table* original = stored.get();
    engine->Tables->Append(std::move(stored));
    auto* second = Add<DatPlayer>();
    ASSERT_NE(second->GlobalActiveTable, original);
    EXPECT_EQ(second->GlobalActiveTable->name, "PT_Player Global Active");
    EXPECT_EQ(second->GlobalActiveTable->Scaled(5), 1);
    EXPECT_EQ(second->GlobalActive->table.load(), second->GlobalActiveTable);
    // Global Active belongs to the Player and not to a track, hence -1 as its track number.
    EXPECT_EQ(second->GlobalActive->TrackNumber.Load(), -1);
    EXPECT_EQ(second->GlobalActive->ExtraText, "0");
    EXPECT_TRUE(dialogs.shown.empty());
}

// Deleting a track in the middle touches its neighbours: later tracks move down, their parameters
// are renumbered, the tick list is rebuilt, followers lose their link and registrations of the
// deleted track's parameters are removed.
TEST_F(PlayerModuleTracksTest, DeletingTrack2Of3RenumbersTrack3AndTellsItsFollowers) {
    DatOnePlayerTrack* second = player->AddTrack();
    DatOnePlayerTrack* third = player->AddTrack();
    DatOnePlayerTrack* first = player->Tracks[0];
    ASSERT_NE(third, nullptr);
    if (third->Parameters.empty())  // a stand-in where the track makes none
        third->Parameters.push_back(std::make_unique<PlayerReceiveParameter>(
            nullptr, ReceiveParameterSettings{.name = "Legato", .owner = player}, ControlKind::NumberField,
            player, 3, "Track 3"));
    // One follower stands before the deleted track and one after it, so the unlinking is checked
    // both for a track that keeps its place and for one that moves.
    first->Followed = second;
    third->Followed = second;
    EXPECT_EQ(player->FollowLinkText(*third), "Follows Track 2");

    // A registered parameter of the deleted track, as a chord voice's is.
    auto voiceParameter = std::make_unique<PlayerReceiveParameter>(
        nullptr, ReceiveParameterSettings{.name = "Voice Range", .channel = 5, .owner = player},
        ControlKind::NumberField, player, 2, "Track 2");
    // The test owns this parameter, so it isn't in the track's own list. Its Track pointer is what
    // ties it to the track, and the registration has to disappear with that track although the
    // parameter lives on.
    voiceParameter->Track = second;
    player->SetRemoteRegistration(voiceParameter.get(), true);
    ASSERT_EQ(player->Receivers().ListOf(5).size(), 1u);

    // The notification carries no track; the handler deletes the marked one. The mark is cleared
    // with it, so it can't point at a track that no longer exists.
    player->MarkedTrack = second;
    player->PostNotification(kPlayerDeleteTrack);
    DrainNotifications();

    ASSERT_EQ(player->TrackCount.Load(), 2);
    EXPECT_TRUE(player->Receivers().ListOf(5).empty());
    EXPECT_EQ(player->MarkedTrack, nullptr);
    EXPECT_EQ(player->Tracks[1], third);
    // The slot behind the last track is emptied, so a pointer to the moved track doesn't remain in
    // two places.
    EXPECT_EQ(player->Tracks[2], nullptr);
    EXPECT_EQ(third->Index.Load(), 1);
    EXPECT_EQ(third->Number.Load(), 2);
    // The index and number follow the new position, while the name stays as it was: the track
    // called Track 3 is now number 2.
    EXPECT_EQ(third->Name, "Track 3");
    for (const auto& p : third->Parameters) EXPECT_EQ(p->TrackNumber.Load(), 2) << p->name;
    ASSERT_EQ(player->TickList().size(), 2u);
    EXPECT_EQ(player->TickList()[1], third);
    for (DatOnePlayerTrack* follower : {first, third}) {
        // A lost link and no link both leave Followed null, yet they read differently. The Player
        // remembers the loss until the track follows another one; after that, clearing the link
        // reads as independent again.
        EXPECT_EQ(follower->Followed.load(), nullptr);
        EXPECT_EQ(player->FollowLinkText(*follower), "alte masterspur gelöscht");
    }
    // Following another track again reads as such.
    third->Followed = first;
    EXPECT_EQ(player->FollowLinkText(*third), "Follows Track 1");
    third->Followed = nullptr;
    EXPECT_EQ(player->FollowLinkText(*third), "     Independent Track");
    // Without a mark nothing is deleted.
    player->PostNotification(kPlayerDeleteTrack);
    DrainNotifications();
    EXPECT_EQ(player->TrackCount.Load(), 2);
}

// The tick list must have the same order as Tracks after each change, since it is a separate list
// that also has to be brought up to date.
TEST_F(PlayerModuleTracksTest, TracksMoveAndCopyWithTheirNumbersAndTheTickListFollows) {
    player->AddTrack();
    player->AddTrack();
    // The old order is copied out because the move rearranges Tracks itself. Tracks A, B, C become
    // B, C, A when index 0 goes to 2.
    std::vector<DatOnePlayerTrack*> before(player->Tracks.begin(), player->Tracks.begin() + 3);
    player->MoveTrack(0, 2);
    EXPECT_EQ(player->Tracks[0], before[1]);
    EXPECT_EQ(player->Tracks[1], before[2]);
    EXPECT_EQ(player->Tracks[2], before[0]);
    for (int32_t t = 0; t < 3; ++t) {
        // Index counts from 0 and Number from 1, so both have to be rewritten for each track that
        // moved.
        EXPECT_EQ(player->Tracks[static_cast<size_t>(t)]->Index.Load(), t);
        EXPECT_EQ(player->Tracks[static_cast<size_t>(t)]->Number.Load(), t + 1);
        EXPECT_EQ(player->TickList()[static_cast<size_t>(t)], player->Tracks[static_cast<size_t>(t)]);
    }
    DatOnePlayerTrack* copy = player->CopyTrack(*player->Tracks[0]);
    ASSERT_NE(copy, nullptr);
    // The copy goes to the end of the list and not beside its source: copying the first of three
    // tracks gives number 4.
    EXPECT_EQ(copy->Number.Load(), 4);
    EXPECT_EQ(player->TickList().size(), 4u);
}

// The limit holds for each way to gain a track: adding, copying and appending one built elsewhere.
// Each refusal returns null, leaves both lists unchanged and shows one message, three in all.
TEST_F(PlayerModuleTracksTest, A201stTrackIsRefusedWithAMessageNamingTheLimit) {
    while (player->TrackCount.Load() < kMaxPlayerTracks) ASSERT_NE(player->AddTrack(), nullptr);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(player->AddTrack(), nullptr);
    EXPECT_EQ(player->CopyTrack(*player->Tracks[0]), nullptr);
    EXPECT_EQ(player->AppendTrack(std::make_unique<DatOnePlayerTrack>(*player, nullptr)), nullptr);
    EXPECT_EQ(player->TrackCount.Load(), kMaxPlayerTracks);
    EXPECT_EQ(player->TickList().size(), static_cast<size_t>(kMaxPlayerTracks));
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_NE(dialogs.shown[0].text.find("200"), std::string::npos) << dialogs.shown[0].text;
    // The last track still deletes, and then one fits again.
    player->DeleteTrack(player->Tracks[kMaxPlayerTracks - 1]);
    EXPECT_NE(player->AddTrack(), nullptr);
}

// The counter is passed in and out: creating an output raises it, and the new value is the
// output's number. Track and voice outputs share it, so the voice output after three track outputs
// is number 4.
TEST_F(PlayerModuleTracksTest, IndividualOutputsAreCaptionedNumberedFrom1AndStopAt300) {
    struct Case {
        // Leading spaces are dropped from the name. Up to 10 characters stay whole; the 11 of the
        // last case are cut to 9 plus three dots. A channel without a controller gives Mid., with
        // a controller Pb/Ct., and neither gives Aud.; the kind follows the same choice.
        const char* name;
        int32_t channel, controller;
        const char* caption;
        int32_t kind;
    };
    const Case cases[] = {
        {"  Track 1", 1, -1, "Track 1 Mid.   ", kKindTrackFirst},
        {"Ten chars!", 1, 7, "Ten chars! Pb/Ct.   ", kKindTrackFirst + 1},
        {"Eleven char", -1, -1, "Eleven ch... Aud.   ", kKindTrackFirst + 2},
    };
    int32_t number = 0;
    for (const Case& c : cases) {
        player->CreateTrackOutputs(c.name, c.channel, c.controller, &number);
        EXPECT_EQ(view.outputs.back().caption, c.caption);
        EXPECT_EQ(view.outputs.back().kind, c.kind);
        EXPECT_EQ(view.outputs.back().number, number);
    }
    EXPECT_EQ(number, 3);
    player->CreateVoiceOutputs("Track 1", 2, -1, 0, &number);
    EXPECT_EQ(number, 4);
    // The last argument picks which of the two texts is set: 1 the first, 0 the second. The other
    // text is kept, so two calls build the pair. A number without an output changes nothing and
    // isn't reported to the view, which leaves two hints recorded.
    player->SetOutputHint(4, "voice 1", 1);
    player->SetOutputHint(4, "C3..C5", 0);
    player->SetOutputHint(5, "none yet", 1);  // no such output: nothing
    EXPECT_EQ(player->OutputHints(4), std::make_pair(std::string("voice 1"), std::string("C3..C5")));
    ASSERT_EQ(view.hints.size(), 2u);

    while (number < kMaxPlayerOutputs) player->CreateTrackOutputs("T", 1, -1, &number);
    EXPECT_EQ(number, kMaxPlayerOutputs);
    EXPECT_TRUE(dialogs.shown.empty());
    // With 300 outputs in place the next one is refused: the counter comes back as 0, a message
    // names the limit and the view is told of no new output.
    player->CreateTrackOutputs("T", 1, -1, &number);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(view.outputs.size(), static_cast<size_t>(kMaxPlayerOutputs));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("300"), std::string::npos) << dialogs.shown[0].text;
    // A counter set from outside is held to the same limit, so 100000 becomes 300.
    player->SetOutputNumberCounter(100000);
    EXPECT_EQ(player->OutputNumberCounter, kMaxPlayerOutputs);
}

// Real-time values reach a track's parameters through the receiving record, as the
// controller's dispatch hands them over.
struct PlayerRemoteFixture : PlayerTracksFixture {
    PlayerRemoteFixture() { track = player->Tracks[0]; }
    // The track's parameter at list index `index`; a stand-in bound to a local word when
    // the track has none there.
    PlayerReceiveParameter* Param(int index, const std::string& name, int kind = 1, int minimum = 0,
                                  int maximum = 127) {
        // The track's own parameter is used when the name at that index matches. Otherwise the
        // list is padded with filler entries up to the index and the entry there is replaced,
        // which destroys the old one; pointers to it must not be kept.
        auto& list = track->Parameters;
        const auto at = static_cast<size_t>(index);
        if (at < list.size() && list[at] != nullptr && list[at]->name == name) return list[at].get();
        while (list.size() <= at) list.push_back(Make(static_cast<int>(list.size()), "Slot", 1, 0, 127));
        list[at] = Make(index, name, kind, minimum, maximum);
        return list[at].get();
    }
    // The index also selects the word the parameter writes to, so it must stay below 64. Two
    // parameters made with different indexes don't share a value.
    std::unique_ptr<PlayerReceiveParameter> Make(int index, const std::string& name, int kind, int minimum,
                                                 int maximum) {
        auto p = std::make_unique<PlayerReceiveParameter>(
            &words[static_cast<size_t>(index)],
            ReceiveParameterSettings{
                .name = name, .ownIndex = index, .minimum = minimum, .maximum = maximum, .owner = player},
            static_cast<ControlKind>(kind), player, track->Number, track->Name);
        p->Track = track;
        // Priority bars begin at list index 36, so the bar at 38 gets priority index 2.
        if (p->controlKind == ControlKind::PriorityBar) p->PriorityIndex = index - 36;
        return p;
    }
    static int Bound(const PlayerReceiveParameter* p) { return p->Word.load()->Load(); }
    // Passes the same number as both of the first two arguments, with the parameter's full range,
    // so the tests see the parameter's own rules without a conversion in front.
    static void Send(AReceiveParameter* p, int value) {
        p->ReceiveInt(value, value, p->minimum.load(), p->maximum.load());
    }
    DatOnePlayerTrack* track = nullptr;
    std::array<Relaxed<int32_t>, 64> words{};
};

using PlayerModuleRemoteTest = PlayerRemoteFixture;

// While frozen, a value is dropped before it leaves a trace: the word keeps 80, the last raw value
// isn't 50 and the parameter isn't marked as changed. Freeze has to get through, or a controller
// could freeze a track but not release it.
TEST_F(PlayerModuleRemoteTest, AFrozenTrackIgnoresEveryParameterButFreeze) {
    PlayerReceiveParameter* speed = Param(10, "Play Speed", 3, -1000, 1000);
    PlayerReceiveParameter* freeze = Param(26, "Freeze", 2, 0, 1);
    Send(speed, 80);
    EXPECT_EQ(Bound(speed), 80);
    track->Freeze = 1;
    Send(speed, 50);
    EXPECT_EQ(Bound(speed), 80);
    EXPECT_NE(speed->LastRaw.Load(), 50);
    // The accepted value 80 may have set the mark, so it is cleared before checking that a refused
    // value leaves it alone.
    speed->Changed = 0;
    Send(speed, 60);
    EXPECT_EQ(speed->Changed.Load(), 0);
    Send(freeze, 0);
    EXPECT_EQ(Bound(freeze), 0);
    EXPECT_EQ(freeze->Changed.Load(), 1);
    EXPECT_EQ(freeze->LastRaw.Load(), 0);
}

// CurrentMode counts from 0, so Mode 2 is 1. The controller acts as a button: 0 is its release,
// and a value for the mode already running is ignored. Neither marks the parameter.
TEST_F(PlayerModuleRemoteTest, ModeControllersSwitchOnlyToAnotherModeAndOnlyThenMark) {
    PlayerReceiveParameter* mode2 = Param(28, "Mode 2", 2, 0, 1);
    struct Case {
        const char* name;
        int32_t current, value;
        int32_t modeAfter;
        bool marked;
    };
    const Case cases[] = {
        {"value 0 does nothing", 0, 0, 0, false},
        {"already mode 2", 1, 1, 1, false},
        {"switches to mode 2", 0, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mode2->Changed = 0;
        track->CurrentMode = c.current;
        // Sending just asks for the mode; the switch itself happens in the slow tick below, so
        // checking before it would see the old mode.
        Send(mode2, c.value);
        player->SlowTick(0);  // which recalls the Mode asked for
        EXPECT_EQ(track->CurrentMode.Load(), c.modeAfter);
        EXPECT_EQ(mode2->Changed.Load(), c.marked ? 1 : 0);
    }
}

// The word holds 127 minus the value sent: 27 becomes 100, and 127 becomes 0.
TEST_F(PlayerModuleRemoteTest, PriorityBarsTakeTheInvertedValue) {
    PlayerReceiveParameter* bar = Param(38, "Prio. Dissonance", 4);
    Send(bar, 27);
    EXPECT_EQ(Bound(bar), 100);
    Send(bar, 127);
    EXPECT_EQ(Bound(bar), 0);
}

// The pair holds the same from a controller or a typed value, with the editor open or
// closed: the editor only shows what the Player holds.
TEST_F(PlayerModuleRemoteTest, TheDissonancePairKeepsMinimumBelowMaximumOrMovesTogetherWhenLocked) {
    PlayerReceiveParameter* maximum = Param(30, "Max. Dissonance");
    PlayerReceiveParameter* minimum = Param(31, "Min. Dissonance");
    // A stand-in pair gets the links the track gives its own.
    Relaxed<int32_t> standInLock{0};
    if (maximum->pair.partner.load() == nullptr) {
        // Each parameter points at the other's word, and both share one lock. This lets either
        // side correct its partner without knowing the track. The role decides in which direction
        // the limit works.
        maximum->pair.partner = minimum->Word.load();
        minimum->pair.partner = maximum->Word.load();
        maximum->pair.lock = &standInLock;
        minimum->pair.lock = &standInLock;
        maximum->pair.role = PairRole::Maximum;
        minimum->pair.role = PairRole::Minimum;
    }
    Relaxed<int32_t>& lock = *maximum->pair.lock.load();
    struct Case {
        const char* name;
        int lock;
        PlayerReceiveParameter* sent;
        // Each case starts from a maximum of 50 and a minimum of 40. Sending 30 to the maximum
        // pulls the minimum down to 30; 70 to the minimum pushes the maximum up to 70. A minimum
        // of 45 fits below 50 and leaves the maximum alone. With the lock on, both take 60.
        int value, maxAfter, minAfter;
    };
    const Case cases[] = {
        {"max below min lowers min", 0, maximum, 30, 30, 30},
        {"min above max raises max", 0, minimum, 70, 70, 70},
        {"inside the pair moves alone", 0, minimum, 45, 50, 45},
        {"locked: both move", 1, minimum, 60, 60, 60},
    };
    for (const Case& c : cases)
        for (const int editorOpen : {0, 1})
            for (const bool typed : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << (editorOpen != 0 ? ", editor open" : ", editor closed")
                             << (typed ? ", typed" : ", controller"));
                // Stored straight into the words, because sending 50 and 40 would run the pair
                // rule and could move the partner, most of all with the lock still on from an
                // earlier case.
                maximum->Word.load()->Store(50);
                minimum->Word.load()->Store(40);
                lock = c.lock;
                player->EditorOpen = editorOpen;
                // A typed value and a controller value take different routes into the Player and
                // must end with the same pair.
                if (typed)
                    player->TypeParameterValue(*c.sent, c.value);
                else
                    Send(c.sent, c.value);
                EXPECT_EQ(Bound(maximum), c.maxAfter);
                EXPECT_EQ(Bound(minimum), c.minAfter);
            }
}

TEST_F(PlayerModuleRemoteTest, SlowPlaySpeedSetsTheStopDeadlineAndGlobalActiveSwitchesThePlayer) {
    PlayerReceiveParameter* speed = Param(10, "Play Speed", 3, -1000, 1000);
    // The fixed clock makes the deadline exact: a speed of 19 at 5000 sets it to 5000 + 200 =
    // 5200. A speed of 20 sets none, so the limit lies between the two.
    clock.Set(5000);
    Send(speed, 19);
    EXPECT_EQ(track->StopDeadline.Load(), 5200);
    track->StopDeadline = 0;
    Send(speed, 20);
    EXPECT_EQ(track->StopDeadline.Load(), 0);

    Send(player->GlobalActive, 0);
    EXPECT_EQ(player->active.load(), 0);
    // The Player switches at once, on the thread that delivers the controller, while the panel
    // hears of it through a posted notification.
    EXPECT_EQ(view.remoteChanges, 0) << "the panel is told on the GUI thread";
    DrainNotifications();
    EXPECT_EQ(view.remoteChanges, 1);
    Send(player->GlobalActive, 1);
    EXPECT_EQ(player->active.load(), 1);
}

// A registration changes the list that the dispatch is walking. Asked for from inside a dispatch,
// it therefore waits for the GUI thread; asked for from outside, it takes effect immediately.
TEST_F(PlayerModuleRemoteTest, RegistrationsAskedForWhileAControllerIsAppliedArePostedToTheGuiThread) {
    PlayerReceiveParameter* speed = Param(10, "Play Speed", 3, -1000, 1000);
    PlayerReceiveParameter* legato = Param(20, "Legato");
    speed->channel = 2;
    legato->channel = 2;
    player->SetRemoteRegistration(speed, true);  // GUI thread: at once
    ASSERT_EQ(player->Receivers().ListOf(2).size(), 1u);
    // The value 64 arrives as it is although the parameter's range is -1000 to 1000, because the
    // Player takes raw controller values.
    player->Receivers().Dispatch(true, 2, 0, 64);
    EXPECT_EQ(Bound(speed), 64);
    {
        // As a recalled preset does from inside the dispatch.
        const DatPlayer::ApplyingRemote inside;
        // The guard object above marks this scope as being inside a dispatch. Both requests are
        // posted, so the list still holds just the speed parameter here.
        player->SetRemoteRegistration(legato, true);
        player->SetRemoteRegistration(speed, false);
        EXPECT_EQ(player->Receivers().ListOf(2).size(), 1u);
        EXPECT_EQ(player->Receivers().ListOf(2)[0], speed);
    }
    DrainNotifications();
    // Draining carries out both requests: legato is added and the speed parameter removed. The
    // size stays 1, so the entry itself and the two on flags are checked as well.
    ASSERT_EQ(player->Receivers().ListOf(2).size(), 1u);
    EXPECT_EQ(player->Receivers().ListOf(2)[0], legato);
    EXPECT_EQ(legato->on.load(), 1);
    EXPECT_EQ(speed->on.load(), 0);
}

}  // namespace zelvo::test
