// Level meters: drawing, and the refresh that approaches the target, holds it and falls
// back, driven through the engine's meter queue.
#include <QLabel>

#include "Connectors.h"
#include "DesktopFixture.h"
#include "Meter.h"
#include "MeterRegistry.h"

namespace zelvo::test {
namespace {

class MeterDrawTest : public ::testing::Test {
protected:
    QWidget owner;
};

TEST_F(MeterDrawTest, BarLengthFollowsTheScale) {
    Meter m(&owner, 128, 0, 0, 64, 16, QString(), false, false);
    m.Set(64);
    EXPECT_EQ(m.BarLength(), 32);
    m.Set(1);
    EXPECT_EQ(m.BarLength(), 2);  // a value of 1 is drawn at least 2 pixels long
    EXPECT_EQ(m.CurrentValue(), 1);
    // The pixel in the middle of the bar is maroon, beyond it white.
    m.Set(64);
    EXPECT_EQ(m.Canvas().pixelColor(10, 7), ToQColor(kMaroon));
    m.Set(0);
    EXPECT_EQ(m.Canvas().pixelColor(10, 7), QColor(Qt::white));
}

TEST_F(MeterDrawTest, BrightMetersShowHighValuesInYellow) {
    Meter m(&owner, 128, 0, 0, 64, 16, QString(), true, false);
    m.SetBright(true);
    m.Set(101);
    EXPECT_EQ(m.LastPenColour(), ToQColor(kYellow).rgb());
    m.Set(100);
    EXPECT_EQ(m.LastPenColour(), ToQColor(kMaroon).rgb());
    Meter plain(&owner, 128, 0, 0, 64, 16, QString(), true, false);
    plain.Set(120);
    EXPECT_EQ(plain.LastPenColour(), ToQColor(kMaroon).rgb());
}

TEST_F(MeterDrawTest, ZeroMaximumOrWidthDrawsNoBar) {
    Meter noMax(&owner, 0, 0, 0, 64, 16, QString(), false, false);
    noMax.Set(50);
    EXPECT_EQ(noMax.BarLength(), 2);
    Meter noWidth(&owner, 128, 0, 0, 0, 16, QString(), false, false);
    noWidth.Set(50);
    EXPECT_EQ(noWidth.BarLength(), 2);
}

// The dark pixels of what a widget shows.
int DarkPixels(QWidget& w) {
    const QImage shown = w.grab().toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) dark += shown.pixelColor(x, y).lightness() < 80 ? 1 : 0;
    return dark;
}

// The rows' captions ("Midi", "Pb/Ct.", "Audio") showed only once a level had come.
TEST_F(MeterDrawTest, AMeterShowsItsCaptionBeforeAnyLevel) {
    Meter captioned(&owner, 128, 0, 0, 64, 16, QStringLiteral("Midi"), false, false);
    EXPECT_GT(DarkPixels(captioned), 5);
    Meter plain(&owner, 128, 0, 0, 64, 16, QString(), false, false);
    EXPECT_EQ(DarkPixels(plain), 0);
}

class MeterQueueTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        Choose("Audio/Midi Out");
        out = desk->PanelOf(1);
        module = out->Module();
        meter = out->SignalInput->LevelMeter();
    }
    void Queue(int target, int32_t holdTicks, int steps = 3) {
        module->QueueMeter(kMeterSignalInput, target, clock.EngineTick() + holdTicks, steps);
    }
    GUIModul* out = nullptr;
    MidiModul* module = nullptr;
    Meter* meter = nullptr;
};

// Playing, a meter covers its connector: its caption, or the connector's text when its own
// is blank, stands whole inside it wherever the bar ends, and the bar stays in sight. Idle,
// a blank caption leaves the connector's text in sight.
TEST_F(MeterQueueTest, ALitMeterShowsItsConnectorsCaptionWholeAndAnIdleBlankOneHidesNothing) {
    GUIModul* thru = desk->CreateModulePanel(kTypeThru, desk->ActiveRoom);
    ASSERT_NE(thru, nullptr);
    ASSERT_NE(thru->MainOutput, nullptr);
    QCoreApplication::processEvents();
    const struct {
        const char* connector;
        QLabel* label;
        Meter* meter;
        QString shown;
    } cases[] = {
        {"Out >Signal", out->SignalInput, out->SignalInput->LevelMeter(), QStringLiteral(">Signal")},
        {"Out >Control", out->ControlInput, out->ControlInput->LevelMeter(), QStringLiteral(">Control")},
        {"Thru Midi-Nt>", thru->MainOutput, thru->MainOutput->LevelMeter(), QStringLiteral("Midi-Nt>")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connector);
        ASSERT_NE(c.meter, nullptr);
        if (c.meter->Caption().trimmed().isEmpty()) {
            // Idle, it paints nothing over the connector's text.
            QImage painted(c.meter->size(), QImage::Format_ARGB32_Premultiplied);
            painted.fill(Qt::transparent);
            c.meter->render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
            EXPECT_EQ(painted.pixelColor(1, painted.height() / 2).alpha(), 0);
        }
        for (const int value : {1, 40, 64, 100, 127}) {
            c.meter->Set(value);
            EXPECT_EQ(c.meter->ShownCaption(), c.shown) << value;
            EXPECT_TRUE(c.meter->rect().contains(c.meter->CaptionPlace())) << value;
            // The bar stays in sight around the text.
            const QImage& canvas = c.meter->Canvas();
            int bar = 0;
            for (int y = 0; y < canvas.height(); ++y)
                for (int x = 0; x < canvas.width(); ++x)
                    bar += canvas.pixelColor(x, y) == ToQColor(kMaroon) ? 1 : 0;
            EXPECT_GE(bar, c.meter->BarLength()) << value;
        }
        c.meter->Set(0);
    }
}

// Idle, a connector's meter paints nothing: the connector shows its own text, also where the
// meter's caption is another (a Player's ">Listr." input under a ">Signal" meter).
TEST_F(MeterQueueTest, AnIdleMeterLeavesItsConnectorsOwnTextInSight) {
    auto* listener = new Listener_PlayerEingang(out);
    auto* control = new DataAusgang(out);
    QCoreApplication::processEvents();
    const struct {
        const char* connector;
        QLabel* label;
        Meter* meter;
    } cases[] = {{">Listr.", listener, listener->LevelMeter()},
                 {"  Control>", control, control->LevelMeter()},
                 {">Signal", out->SignalInput, out->SignalInput->LevelMeter()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connector);
        ASSERT_NE(c.meter, nullptr);
        ASSERT_FALSE(c.meter->Caption().trimmed().isEmpty());
        const QImage shown = c.label->grab().toImage();
        c.meter->hide();
        const QImage bare = c.label->grab().toImage();
        c.meter->show();
        EXPECT_EQ(shown, bare);
    }
}

TEST_F(MeterQueueTest, ReachesTheTargetInThreeStepsHoldsThenFallsBackAndLeaves) {
    Queue(90, 100);
    std::vector<int> shown;
    for (int i = 0; i < 3; ++i) {
        desk->UpdateMeters();
        shown.push_back(meter->CurrentValue());
    }
    EXPECT_EQ(shown, (std::vector<int>{30, 60, 90}));
    clock.Advance(85);  // 15 ticks before the deadline: held
    desk->UpdateMeters();
    EXPECT_EQ(meter->CurrentValue(), 90);
    clock.Advance(16);  // past the deadline
    int last = meter->CurrentValue();
    int passes = 0;
    while (desk->Engine().MeterQueue.RunningCount() > 0 && passes < 100) {
        desk->UpdateMeters();
        EXPECT_TRUE(meter->CurrentValue() < last || meter->CurrentValue() == 0);
        last = meter->CurrentValue();
        ++passes;
    }
    EXPECT_EQ(meter->CurrentValue(), 0);
    EXPECT_TRUE(meter->Falling());
    EXPECT_EQ(desk->Engine().MeterQueue.RunningCount(), 0u);
    EXPECT_FALSE(module->Meter(kMeterSignalInput).queued.load());
    EXPECT_LT(passes, 20);
}

TEST_F(MeterQueueTest, DecaysSlowlyWhileTheDeadlineIsFarAway) {
    Queue(90, 1000);
    for (int i = 0; i < 3; ++i) desk->UpdateMeters();
    ASSERT_EQ(meter->CurrentValue(), 90);
    desk->UpdateMeters();
    EXPECT_EQ(meter->CurrentValue(), 87);
    EXPECT_EQ(desk->Engine().MeterQueue.RunningCount(), 1u);
}

TEST_F(MeterQueueTest, ANewRequestApproachesFromWhereTheBarStands) {
    Queue(90, 100);
    for (int i = 0; i < 3; ++i) desk->UpdateMeters();
    Queue(30, 100);
    desk->UpdateMeters();
    EXPECT_EQ(meter->CurrentValue(), 70);
    EXPECT_EQ(desk->Engine().MeterQueue.RunningCount(), 1u);
}

TEST_F(MeterQueueTest, ImmediateRequestShowsTheTargetAndFinishes) {
    module->QueueMeter(kMeterSignalInput, 77, -1, 3);
    desk->UpdateMeters();
    EXPECT_EQ(meter->CurrentValue(), 77);
    EXPECT_EQ(desk->Engine().MeterQueue.RunningCount(), 0u);
}

TEST_F(MeterQueueTest, AMeterDestroyedWhileQueuedIsSkipped) {
    Queue(90, 100);
    desk->UpdateMeters();
    ASSERT_EQ(desk->Engine().MeterQueue.RunningCount(), 1u);
    delete out->SignalInput;  // the connector takes its meter with it
    out->SignalInput = nullptr;
    EXPECT_EQ(desk->Meters.Find(module->MeterIdOf(kMeterSignalInput)), nullptr);
    desk->UpdateMeters();
    EXPECT_EQ(desk->Engine().MeterQueue.RunningCount(), 0u);
}

TEST_F(MeterQueueTest, AMeterOfADeletedModuleIsSkipped) {
    Queue(90, 100);
    desk->Engine().DeleteModule(1);
    desk->UpdateMeters();
    EXPECT_EQ(desk->Engine().MeterQueue.RunningCount(), 0u);
}

TEST_F(MeterQueueTest, EventsOnTheOutModuleLightItsInputMeter) {
    MidiChannelMessage note(clock.EngineTick(), kNoteOn, 1, 60, 100, 200);
    module->Receive(&note);
    for (int i = 0; i < 3; ++i) desk->UpdateMeters();
    EXPECT_EQ(meter->CurrentValue(), 100);
}

}  // namespace
}  // namespace zelvo::test
