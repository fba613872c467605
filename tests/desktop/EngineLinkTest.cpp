// What joins the windows to the engine: only the active room plays, and notifications
// reach their modules through the posted path, or nothing when the module is gone.
#include <thread>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include "Connectors.h"
#include "Meter.h"

#include "DesktopFixture.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

class CountingModule : public MidiModul {
public:
    explicit CountingModule(ZelvoEngine& e) : MidiModul(e) { type = kTypeThru; }
    void FastTick(int32_t) override { ++fast; }
    void SlowTick(int32_t) override { ++slow; }
    void RoomLeftTick(int32_t) override { ++left; }
    void Receive(MidiChannelMessage* e) override { notes.push_back(e->data1); }
    void HandleNotification(int code) override {
        codes.push_back(code);
        threads.push_back(std::this_thread::get_id());
        ++calls;
    }
    int fast = 0, slow = 0, left = 0;
    std::vector<int> notes, codes;
    std::vector<std::thread::id> threads;
    static inline int calls = 0;
};

class EngineLinkTest : public DesktopFixture {
protected:
    // A probe on the given room, ticked by both lists, wired behind the room's In module.
    CountingModule* Probe(TSchnappschuss* room, GUIModul* in) {
        auto* m = new CountingModule(desk->Engine());
        m->roomNumber = room->Tag();
        desk->Engine().AddModule(m);
        desk->ModuleCounter += 1;
        desk->Engine().AddFastModule(m);
        desk->Engine().AddSlowModule(m);
        if (in != nullptr) MidiModul::ConnectOutput(in->Module(), m, kKindNotes, kInputSignal, 0);
        return m;
    }
    void Play(int pitch) { desk->Engine().MidiInCallback(NoteOn(1, pitch, 100)); }
    void Step() {
        clock.Advance(20);
        desk->Engine().TimerCallback();
        desk->Engine().SlowTick();
    }
};

// Leaving a room (the Audio to Midi modules' flush) reaches its modules at the timer's next
// pass once an audio driver has been started, and only when another room is activated.
TEST_F(EngineLinkTest, LeavingARoomReachesItsModulesOnceADriverHasStarted) {
    CountingModule* p1 = Probe(Room(1), nullptr);
    Choose("New Room (Ctr+N)");
    CountingModule* p2 = Probe(Room(2), nullptr);
    const auto activate = [&](TSchnappschuss* room) {
        room->FormActivate();
        Step();
        return std::pair{p1->left, p2->left};
    };

    // No driver has started yet.
    EXPECT_EQ(activate(Room(1)), std::pair(0, 0));
    EXPECT_EQ(activate(Room(2)), std::pair(0, 0));

    desk->Root().AsioDriverStarted = true;
    EXPECT_EQ(activate(Room(2)), std::pair(0, 0));  // the same room again: nothing is left
    EXPECT_EQ(activate(Room(1)), std::pair(0, 1));
    EXPECT_EQ(activate(Room(2)), std::pair(1, 1));
}

TEST_F(EngineLinkTest, OnlyTheActiveRoomIsTickedAndFed) {
    Choose("Audio/Midi In");
    GUIModul* in1 = desk->PanelOf(1);
    CountingModule* p1 = Probe(Room(1), in1);
    Choose("New Room (Ctr+N)");
    Choose("Audio/Midi In");
    GUIModul* in2 = desk->PanelOf(3);
    ASSERT_NE(in2, nullptr);
    CountingModule* p2 = Probe(Room(2), in2);

    Activate(Room(1));
    ASSERT_EQ(desk->ActiveRoom, Room(1));
    EXPECT_EQ(desk->ActiveInModule(), 1);
    EXPECT_EQ(desk->Engine().ActiveRoom(), 1);
    Step();
    Play(60);
    EXPECT_EQ(p1->fast, 1);
    EXPECT_EQ(p1->slow, 1);
    EXPECT_EQ(p1->notes, std::vector<int>{60});
    EXPECT_EQ(p2->fast, 0);
    EXPECT_TRUE(p2->notes.empty());

    Activate(Room(2));
    EXPECT_EQ(desk->ActiveInModule(), 3);
    EXPECT_EQ(desk->Engine().ActiveRoom(), 2);
    Step();
    Play(62);
    EXPECT_EQ(p1->fast, 1);
    EXPECT_EQ(p1->notes.size(), 1u);
    EXPECT_EQ(p2->fast, 1);
    EXPECT_EQ(p2->slow, 1);
    EXPECT_EQ(p2->notes, std::vector<int>{62});
}

// The hints of the connectors a played note passed: the output names the last message it
// sent, a control input the last one it received, except a Player's, whose hint lists its
// real-time control.
TEST_F(EngineLinkTest, ConnectorHintsShowTheLastMessagePassed) {
    Choose("Audio/Midi In");
    Choose("Metronome");
    Choose("Player");
    GUIModul* in = desk->PanelOf(1);
    GUIModul* metronome = desk->PanelOf(2);
    GUIModul* player = desk->PanelOf(3);
    ASSERT_TRUE(metronome != nullptr && player != nullptr);
    ASSERT_EQ(metronome->Module()->type, kTypeTempo);
    ASSERT_EQ(player->Module()->type, kTypePlayer);
    MidiModul::ConnectOutput(in->Module(), metronome->Module(), kKindNotes, kInputControl, 0);
    MidiModul::ConnectOutput(in->Module(), player->Module(), kKindNotes, kInputControl, 0);
    Play(61);
    auto hint = [](QWidget* w) {
        QToolTip::hideText();
        QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &e);
        return QToolTip::text();
    };
    const QString message =
        QStringLiteral("\nChan.: 1\nStat.: 144\nPitch/Contr.-Nr.: 61\nVel./Contr.Val.: 100");
    const struct {
        const char* connector;
        QWidget* widget;
        QString hint;
    } cases[] = {
        {"In's notes output", in->MainOutput, QStringLiteral("Last Message:") + message},
        {"Metronome's control input", metronome->ControlInput, QStringLiteral("Last Input:") + message},
        {"Player's control input", player->ControlInput, player->ControlInput->toolTip()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connector);
        ASSERT_NE(c.widget, nullptr);
        EXPECT_EQ(hint(c.widget), c.hint);
    }
    EXPECT_FALSE(player->ControlInput->toolTip().startsWith(QStringLiteral("Last Input:")));
    QToolTip::hideText();
}

TEST_F(EngineLinkTest, ARoomWithoutInModuleTakesNoInput) {
    Choose("Audio/Midi In");
    CountingModule* p1 = Probe(Room(1), desk->PanelOf(1));
    Choose("New Room (Ctr+N)");
    EXPECT_EQ(desk->ActiveInModule(), 0);
    Play(64);
    EXPECT_TRUE(p1->notes.empty());
    Activate(Room(1));
    Play(65);
    EXPECT_EQ(p1->notes, std::vector<int>{65});
}

TEST_F(EngineLinkTest, NotificationReachesItsModuleOnTheGuiThread) {
    CountingModule* m = Probe(Room(1), nullptr);
    std::thread engineThread([m] { m->PostNotification(7); });
    engineThread.join();
    EXPECT_TRUE(m->codes.empty());  // posted, not called
    QCoreApplication::processEvents();
    EXPECT_EQ(m->codes, std::vector<int>{7});
    EXPECT_EQ(m->threads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(EngineLinkTest, NotificationForAModuleDeletedBeforeItArrivesCallsNothing) {
    CountingModule* doomed = Probe(Room(1), nullptr);
    CountingModule* other = Probe(Room(1), nullptr);
    CountingModule::calls = 0;
    doomed->PostNotification(3);
    other->PostNotification(4);
    desk->Engine().DeleteModule(desk->Engine().NumberOf(doomed));
    GracePeriod::Instance().Synchronize();  // the module's memory is gone too
    QCoreApplication::processEvents();
    EXPECT_EQ(CountingModule::calls, 1);
    EXPECT_EQ(other->codes, std::vector<int>{4});
}

TEST_F(EngineLinkTest, TheSlowThreadsRequestRefreshesTheMetersOnTheGuiThread) {
    Choose("Audio/Midi Out");
    GUIModul* out = desk->PanelOf(1);
    out->Module()->QueueMeter(kMeterSignalInput, 90, clock.EngineTick() + 100, 3);
    std::thread slow([this] { desk->Engine().SlowTick(); });
    slow.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(out->SignalInput->LevelMeter()->CurrentValue(), 30);
}

}  // namespace
}  // namespace zelvo::test
