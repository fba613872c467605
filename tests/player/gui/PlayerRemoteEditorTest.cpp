// The real-time control editor of a Player parameter, opened by the button beside the
// parameter's field: what it shows, its result control, and the raw controller values that
// reach it through the Player's notification while no player editor is open.
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <memory>

#include "ContrAssignFields.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "ListenerTables.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerEditWidgets.h"
#include "PlayerRemoteEditor.h"
#include "ReceiveParameter.h"
#include "RoomFixture.h"
#include "SyncBoundControls.h"
#include "TColor.h"

namespace zelvo::test {
namespace {

constexpr int kPlaySpeedParameter = 9;  // "Play Speed" among a track's parameters

// A Player with the track "Bass", and a window standing in for its track panel: the "Play
// Speed" field with its real-time control button.
class PlayerRemoteEditorTest : public RoomFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(SeedListenerTables(base));
        RoomFixture::SetUp();
        Choose("Player");
        panel = dynamic_cast<GUIPlayer*>(desk->PanelOf(ModuleCount()));
        ASSERT_NE(panel, nullptr);
        player = panel->Engine();
        track = player->AddTrack();
        ASSERT_NE(track, nullptr);
        track->Name = "Bass";
        speed = track->Parameters[kPlaySpeedParameter].get();
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        field = PlayerEditorTEdit::CreateIntForParameter(window.get(), ChordsBoundInt(&track->PlaySpeed),
                                                         speed->minimum.load(), speed->maximum.load(), -1, 0,
                                                         10, 10, speed, desk->Dialogs());
        SetPanelControl(*speed, field);
        window->show();
    }
    void TearDown() override {
        window.reset();
        RoomFixture::TearDown();
        GracePeriod::Instance().Synchronize();
    }
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}

    PlayerRemoteEditor* Open(PlayerReceiveParameter* p, int left = 60) {
        auto* b = PlayerEditRemoteButton::CreateForPlayerParameter(window.get(), left, 10, 0, p);
        QTest::mouseClick(b, Qt::LeftButton);
        return dynamic_cast<PlayerRemoteEditor*>(RealTimeControlEditor::OfParameter(*p));
    }
    static QStringList Texts(const QWidget* box) {
        QStringList texts;
        for (const QLabel* l : box->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) texts << l->text();
        return texts;
    }

    GUIPlayer* panel = nullptr;
    DatPlayer* player = nullptr;
    DatOnePlayerTrack* track = nullptr;
    PlayerReceiveParameter* speed = nullptr;
    std::unique_ptr<QWidget> window;
    PlayerEditorTEdit* field = nullptr;
};

TEST_F(PlayerRemoteEditorTest, PlaySpeedShowsItsPlayerTrackAssignmentAndTheTracksValue) {
    track->PlaySpeed = 130;
    PlayerRemoteEditor* e = Open(speed);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->PlayerParameter, speed);
    EXPECT_EQ(e->width(), 1016);
    EXPECT_EQ(e->palette().color(QPalette::Window), ToQColor(0x95FFFF));
    EXPECT_EQ(Texts(e->InfoBox),
              (QStringList{"Real Time Control", desk->ActiveRoom->windowTitle(), "Player 1", "'Bass'",
                           "Play Speed", "R-Contr. On/Off:", "Midi-Channel:", "Midi-Controller:"}));
    EXPECT_EQ(e->InfoBox->geometry(), QRect(30, 62, 150, 260));
    EXPECT_EQ(e->TitleLabel->font().pointSize(), 12);
    EXPECT_TRUE(e->TitleLabel->font().bold());
    EXPECT_EQ(e->OnOffButton->text(), QStringLiteral("ON"));
    EXPECT_EQ(e->ChannelField->text(), QStringLiteral("1"));
    EXPECT_EQ(e->ControllerField->text(), QStringLiteral("1"));
    EXPECT_EQ(Texts(e->InputBox), (QStringList{"Input Value:", "---"}));
    EXPECT_EQ(e->InputBox->y(), 710 / 2 - 30);
    EXPECT_EQ(Texts(e->ResultBox), (QStringList{"Result Setting:"}));
    EXPECT_EQ(e->ResultBox->y(), 710 / 2 + 40);
    ASSERT_NE(e->ResultField, nullptr);
    EXPECT_EQ(e->ResultField->parentWidget(), e->ResultBox);
    EXPECT_EQ(e->ResultField->text(), QStringLiteral("130"));
    EXPECT_EQ(e->ResultControl, e->ResultField);
    const BoundControls controls = BoundControlsOf(*speed);
    EXPECT_EQ(controls.panel, field);
    EXPECT_EQ(controls.editor, e->ResultField);
    EXPECT_EQ(RealTimeControlEditor::InputDisplayOf(*speed), e->InputDisplay);
    EXPECT_TRUE(IsRegistered(*player, speed));
}

TEST_F(PlayerRemoteEditorTest, GlobalActiveShowsNoTrackLineAndASwitchAsItsResult) {
    PlayerRemoteEditor* e = Open(player->GlobalActive);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->TrackLabel, nullptr);
    EXPECT_EQ(Texts(e->InfoBox),
              (QStringList{"Real Time Control", desk->ActiveRoom->windowTitle(), "Player 1", "Global Active",
                           "R-Contr. On/Off:", "Midi-Channel:", "Midi-Controller:"}));
    ASSERT_NE(e->ResultSwitch, nullptr);
    EXPECT_EQ(e->ResultSwitch->EditorCopy, 1);
    EXPECT_EQ(e->ResultField, nullptr);
    EXPECT_EQ(BoundControlsOf(*player->GlobalActive).editor, e->ResultSwitch);
}

// A controller value reaches the open editor through the Player's notification, on the GUI
// thread, though no player editor is open.
TEST_F(PlayerRemoteEditorTest, TheInputDisplayFollowsControllersWhileNoPlayerEditorIsOpen) {
    PlayerRemoteEditor* e = Open(speed);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(player->EditorOpen.Load(), 0);
    player->SetRemoteParameterByTable(150, 0, 42, speed);
    EXPECT_EQ(e->InputDisplay->text(), QStringLiteral("---"));  // nothing before the notification
    QCoreApplication::processEvents();
    EXPECT_EQ(e->InputDisplay->text(), QStringLiteral("42"));
    EXPECT_EQ(track->PlaySpeed.Load(), 150);
    // Closed, the editor is no longer told.
    e->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(player->RemoteEditorsOpen.Load(), 0);
    player->SetRemoteParameterByTable(151, 0, 43, speed);
    QCoreApplication::processEvents();
    EXPECT_EQ(RealTimeControlEditor::OfParameter(*speed), nullptr);
}

// Closing the window changes neither real-time control nor the button.
TEST_F(PlayerRemoteEditorTest, ClosingTheEditorKeepsWhatItsSwitchLastSaid) {
    struct Case {
        bool switchedOff;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        auto* b = PlayerEditRemoteButton::CreateForPlayerParameter(window.get(), 60, 10, 0, speed);
        QTest::mouseClick(b, Qt::LeftButton);
        RealTimeControlEditor* e = RealTimeControlEditor::OfParameter(*speed);
        ASSERT_NE(e, nullptr);
        QTest::mouseClick(e->OnOffButton, Qt::LeftButton);                      // "Off"
        if (!c.switchedOff) QTest::mouseClick(e->OnOffButton, Qt::LeftButton);  // "ON" again
        e->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(IsRegistered(*player, speed), !c.switchedOff) << c.switchedOff;
        EXPECT_EQ(b->isChecked(), !c.switchedOff) << c.switchedOff;
        EXPECT_EQ(speed->on.load(), c.switchedOff ? 0 : 1) << c.switchedOff;
        delete b;
        SetPanelControl(*speed, field);
    }
}

}  // namespace
}  // namespace zelvo::test
