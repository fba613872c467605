// The real-time control editor of a Player parameter, opened by the button beside the
// parameter's field: what it shows, its result control, and the raw controller values that
// reach it through the Player's notification while no player editor is open.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "ContrAssignFields.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EditorReach.h"
#include "EinSpurFeld.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "ListenerTables.h"
#include "MidiMessages.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerEditWidgets.h"
#include "PlayerReceiveParameter.h"
#include "PlayerRemoteEditor.h"
#include "RoomFixture.h"
#include "SyncBoundControls.h"
#include "TColor.h"
#include "TPlayerEdit.h"
#include "TableCurveView.h"
#include "TableEditScroller.h"
#include "TrackParameters.h"
#include "WireGestures.h"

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
        track->UseParameterTables();  // as the track panel does
        speed = track->Parameters[kPlaySpeedParameter].get();
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        field = PlayerEditorTEdit::CreateIntForParameter(
            window.get(), {.left = 10, .top = 10}, ChordsBoundInt(&track->PlaySpeed),
            {.minimum = speed->minimum.load(), .maximum = speed->maximum.load()}, -1, 0, speed,
            desk->Dialogs());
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
        auto* b = PlayerRemoteEditor::ButtonFor(window.get(), left, 10, 0, p);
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

TEST_F(PlayerRemoteEditorTest, TheTrackLineShowsTheStoredNameAsTyped) {
    track->Name = "Fl\xF6te";  // names are kept as 8-bit text
    PlayerRemoteEditor* e = Open(speed);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(Texts(e->InfoBox).contains(QStringLiteral("'Flöte'")))
        << Texts(e->InfoBox).join('|').toStdString();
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

// Each control kind gets its own copy in the result box, bound as the parameter's editor
// control, and no other.
TEST_F(PlayerRemoteEditorTest, EachControlKindGetsItsResultControl) {
    struct Case {
        const char* name;
        ControlKind kind;
        QPoint place;
    };
    const Case cases[] = {
        {"Mute", ControlKind::Toggle, {90, 10}},
        {"Max Phrs. Length", ControlKind::LongNumberField, {90, 10}},
        {"Prio. Dissonance", ControlKind::PriorityBar, {90, 2}},
    };
    int left = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerReceiveParameter* p = nullptr;
        for (const auto& candidate : track->Parameters)
            if (candidate->name == c.name) p = candidate.get();
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->controlKind, c.kind);
        PlayerRemoteEditor* e = Open(p, left += 20);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->ResultControl, nullptr);
        EXPECT_EQ(e->ResultControl->parentWidget(), e->ResultBox);
        EXPECT_EQ(BoundControlsOf(*p).editor, e->ResultControl);
        EXPECT_EQ(e->ResultSwitch != nullptr, c.kind == ControlKind::Toggle);
        EXPECT_EQ(e->ResultLongField != nullptr, c.kind == ControlKind::LongNumberField);
        EXPECT_EQ(e->ResultBar != nullptr, c.kind == ControlKind::PriorityBar);
        EXPECT_EQ(e->ResultField, nullptr);
        if (e->ResultSwitch != nullptr) {
            EXPECT_EQ(e->ResultSwitch->EditorCopy, 1);
        }
        if (e->ResultBar != nullptr) {
            EXPECT_TRUE(e->ResultBar->RemoteCopy);
            EXPECT_EQ(e->ResultBar->pos(), c.place);
        }
    }
}

// The copy is made from the parameter, whatever shows it on the panel: "Max. Dissonance"
// keeps its range and, unlocked, stays above "Min. Dissonance" in the window too.
TEST_F(PlayerRemoteEditorTest, ACopyKeepsToItsParametersRangeAndPair) {
    PlayerReceiveParameter* max = track->Parameters[kParamMaxDissonance].get();
    track->Rules->MinDissonance = 30;
    track->Rules->MaxDissonance = 60;
    track->Rules->MinMaxLock = 0;
    QLineEdit stranger(window.get());  // a panel control the editor does not know
    SetPanelControl(*max, &stranger);
    PlayerRemoteEditor* e = Open(max);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->ResultField, nullptr);
    EXPECT_EQ(e->ResultField->Min(), 0);
    EXPECT_EQ(e->ResultField->Max(), 127);
    e->ResultField->TypeText(QStringLiteral("20"));
    EXPECT_EQ(track->Rules->MaxDissonance.Load(), 60) << "below the minimum";
    e->ResultField->TypeText(QStringLiteral("90"));
    EXPECT_EQ(track->Rules->MaxDissonance.Load(), 90);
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

// Channel 5 and controller 7 set in the editor: that controller played into the In module
// moves the speed through the table, and its raw value shows once the Player's
// notification has come.
TEST_F(PlayerRemoteEditorTest, AControllerSetUpInTheEditorDrivesTheSpeedAndShowsItsValue) {
    Choose("Audio/Midi In");
    GUIModul* in = desk->PanelOf(ModuleCount());
    ASSERT_NE(in, nullptr);
    in->move(2, 20);
    panel->move(200, 20);
    DragWire(in->MainOutput, panel->ControlInput);
    PlayerRemoteEditor* e = Open(speed);
    ASSERT_NE(e, nullptr);
    e->ChannelField->setText(QStringLiteral("5"));
    e->ControllerField->setText(QStringLiteral("7"));
    ASSERT_EQ(speed->channel.load(), 5);
    ASSERT_EQ(speed->controller.load(), 7);

    desk->Engine().MidiInCallback(Controller(5, 7, 64));
    EXPECT_EQ(track->PlaySpeed.Load(), speed->table.load()->Scaled(64));
    EXPECT_EQ(e->InputDisplay->text(), QStringLiteral("---"));
    QCoreApplication::processEvents();
    EXPECT_EQ(e->InputDisplay->text(), QStringLiteral("64"));
    desk->Engine().MidiInCallback(Controller(1, 7, 30));  // the old channel: nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(e->InputDisplay->text(), QStringLiteral("64"));
    EXPECT_EQ(track->PlaySpeed.Load(), speed->table.load()->Scaled(64));
}

// Closing the window changes neither real-time control nor the button.
TEST_F(PlayerRemoteEditorTest, ClosingTheEditorKeepsWhatItsSwitchLastSaid) {
    struct Case {
        bool switchedOff;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        auto* b = PlayerRemoteEditor::ButtonFor(window.get(), 60, 10, 0, speed);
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

// A track's editor belongs to the player editor and goes when it closes; the next one is new
// and the old one's controls are nowhere any more.
TEST_F(PlayerRemoteEditorTest, ATracksEditorGoesWithThePlayerEditorAndOpensAnew) {
    auto* playerEditor = new TPlayerEdit(panel, *desk);
    playerEditor->setWindowTitle(QStringLiteral("Player Editor"));
    auto* b = PlayerRemoteEditor::ButtonFor(playerEditor, 60, 10, 0, speed);
    QTest::mouseClick(b, Qt::LeftButton);
    QPointer<RealTimeControlEditor> e = RealTimeControlEditor::OfParameter(*speed);
    ASSERT_FALSE(e.isNull());
    EXPECT_EQ(e->parentWidget(), playerEditor);
    EXPECT_TRUE(e->windowTitle().endsWith(QStringLiteral("(from Player Editor)")));
    delete playerEditor;
    EXPECT_TRUE(e.isNull());
    EXPECT_EQ(RealTimeControlEditor::OfParameter(*speed), nullptr);
    EXPECT_TRUE(IsRegistered(*player, speed));  // real-time control stays on

    SetPanelControl(*speed, field);
    field->setText(QStringLiteral("120"));  // nothing left to follow it
    // The next button starts down, as real-time control is on: released, then pressed.
    auto* next = PlayerRemoteEditor::ButtonFor(window.get(), 60, 10, 0, speed);
    EXPECT_TRUE(next->isChecked());
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(RealTimeControlEditor::OfParameter(*speed), nullptr);
    QTest::mouseClick(next, Qt::LeftButton);
    auto* again = dynamic_cast<PlayerRemoteEditor*>(RealTimeControlEditor::OfParameter(*speed));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->parentWidget(), window.get());  // no player editor: the button's owner
    EXPECT_EQ(BoundControlsOf(*speed).editor, again->ResultField);
    EXPECT_EQ(again->ResultField->text(), QString::number(track->PlaySpeed.Load()));
}

// Either field changes the other at once, and both the track.
TEST_F(PlayerRemoteEditorTest, TheResultFieldAndThePanelFieldFollowEachOther) {
    PlayerRemoteEditor* e = Open(speed);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->ResultField, nullptr);
    e->ResultField->TypeText(QStringLiteral("150"));
    EXPECT_EQ(field->text(), QStringLiteral("150"));
    EXPECT_EQ(track->PlaySpeed.Load(), 150);
    field->TypeText(QStringLiteral("120"));
    EXPECT_EQ(e->ResultField->text(), QStringLiteral("120"));
    EXPECT_EQ(track->PlaySpeed.Load(), 120);
}

// The copy of "Mode 2" chooses the Mode through the track panel's button and cannot be
// released from the window.
TEST_F(PlayerRemoteEditorTest, TheModeSwitchChoosesItsModeAndCannotBeReleased) {
    auto* playerEditor = new TPlayerEdit(panel, *desk);
    PlayerEditScroller* scroller = playerEditor->Scroller != nullptr
                                       ? playerEditor->Scroller
                                       : new PlayerEditScroller(playerEditor, 0, 40, 600);
    auto* trackPanel = track->Panel != nullptr ? static_cast<EinSpurFeld*>(track->Panel)
                                               : new EinSpurFeld(scroller, track, 0);
    auto* box = new QWidget(trackPanel);
    for (size_t i = 0; i < 3; ++i)
        if (trackPanel->ModeButtons[i] == nullptr) {
            const QString caption = QStringLiteral("Mode %1").arg(i + 1);
            trackPanel->ModeButtons[i] =
                new PlayerEditButton(box, ModeRole(i), 45 * static_cast<int>(i), 2, &track->ModeButtons[i],
                                     3 + static_cast<int>(i), 45, caption, caption,
                                     track->Parameters[kFirstModeParameter + i].get());
        }
    PlayerReceiveParameter* mode2 = track->Parameters[kFirstModeParameter + 1].get();
    auto* b = PlayerRemoteEditor::ButtonFor(box, 200, 2, 0, mode2);
    QTest::mouseClick(b, Qt::LeftButton);
    auto* e = dynamic_cast<PlayerRemoteEditor*>(RealTimeControlEditor::OfParameter(*mode2));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->ResultSwitch, nullptr);
    EXPECT_EQ(e->ResultSwitch->ModeNumber(), 2);
    ASSERT_EQ(track->CurrentMode.Load(), 0);
    EXPECT_FALSE(e->ResultSwitch->isChecked());

    QTest::mouseClick(e->ResultSwitch, Qt::LeftButton);
    track->Player.SlowTick(0);  // which recalls the Mode asked for
    EXPECT_EQ(track->CurrentMode.Load(), 1);
    EXPECT_TRUE(trackPanel->ModeButtons[1]->isChecked());
    EXPECT_FALSE(trackPanel->ModeButtons[0]->isChecked());
    QTest::mouseClick(e->ResultSwitch, Qt::LeftButton);  // no release
    EXPECT_TRUE(e->ResultSwitch->isChecked());
    EXPECT_TRUE(trackPanel->ModeButtons[1]->isChecked());
    track->Player.SlowTick(0);
    EXPECT_EQ(track->CurrentMode.Load(), 1);
    delete playerEditor;
}

// The real-time control editor is 1016 x 710 with its widgets fixed in place, its curve
// reaching 25 pixels below: the curve's foot was cut off, and a smaller window cut off the
// table and the curve with nothing to scroll.
TEST_F(PlayerRemoteEditorTest, EveryControlIsReachableInASmallerWindow) {
    PlayerRemoteEditor* e = Open(speed);
    ASSERT_NE(e, nullptr);
    ExpectOpensAtItsSize(*e, QSize(1016, 735));
    ExpectOpensInsideTheScreen(*e);
    for (const QSize size : {QSize(800, 600), QSize(1016, 735)}) {
        SCOPED_TRACE(size.width());
        ExpectReachableAt(*e, size, {e->PaintBox1, e->Scroller, e->ResultBox});
    }
}

}  // namespace
}  // namespace zelvo::test
