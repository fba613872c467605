// The player editor a user opens with the Player's Edit button in a room built from the
// menu: its window, the whole player's buttons, its track panels' places, note pad, size,
// closing, and the play-algorithm area of a track.
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "AktivKnopf.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinPlayAlgEditFeld.h"
#include "EinSpurFeld.h"
#include "GUIListener.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "Knoepfe.h"
#include "ListenerTables.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerEditWidgets.h"
#include "PlayerNotePads.h"
#include "PlayerTrackFile.h"
#include "RoomFixture.h"
#include "TPlayerEdit.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

// In -> Listener -> Player, wired with the mouse; the Player's editor opened by its Edit button.
class PlayerEditorWindowTest : public RoomFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(SeedListenerTables(base));
        RoomFixture::SetUp();
        Choose("Audio/Midi In");
        GUIModul* in = desk->PanelOf(ModuleCount());
        Choose("Listener");
        auto* listener = dynamic_cast<GUIListener*>(desk->PanelOf(ModuleCount()));
        Choose("Player");
        panel = dynamic_cast<GUIPlayer*>(desk->PanelOf(ModuleCount()));
        ASSERT_NE(listener, nullptr);
        ASSERT_NE(panel, nullptr);
        in->move(2, 20);
        listener->move(130, 20);
        panel->move(280, 20);
        DragWire(in->MainOutput, listener->SignalInput);
        DragWire(listener->PlayerOutput, panel->ListenerInput);
        player = panel->Engine();
        player->TrackFilesFolder = Rooms();
    }
    void TearDown() override {
        RoomFixture::TearDown();
        GracePeriod::Instance().Synchronize();
    }
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}

    TPlayerEdit* Open() {
        QTest::mouseClick(panel->EditButton, Qt::LeftButton);
        return dynamic_cast<TPlayerEdit*>(player->Editor);
    }
    static void Press(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The panels the scroller holds, top to bottom.
    static std::vector<EinSpurFeld*> Panels(const TPlayerEdit& e) {
        std::vector<EinSpurFeld*> found;
        for (EinSpurFeld* p : e.Scroller->Panels) {
            if (p == nullptr) break;
            found.push_back(p);
        }
        return found;
    }
    static int PanelWidgets(const TPlayerEdit& e) {
        int n = 0;
        for (QObject* child : e.Scroller->Content()->children())
            n += dynamic_cast<EinSpurFeld*>(child) != nullptr;
        return n;
    }
    // Every slot holds its track's panel and each panel stands 10 pixels below the one above.
    void ExpectPanelsInStep(const TPlayerEdit& e) const {
        const std::vector<EinSpurFeld*> panels = Panels(e);
        ASSERT_EQ(static_cast<int>(panels.size()), player->TrackCount.Load());
        EXPECT_EQ(PanelWidgets(e), player->TrackCount.Load());
        int top = 12;
        for (size_t i = 0; i < panels.size(); ++i) {
            EXPECT_EQ(panels[i]->Track(), player->Tracks[i]) << i;
            EXPECT_EQ(player->Tracks[i]->Panel, panels[i]) << i;
            EXPECT_EQ(panels[i]->y(), top) << i;
            top += panels[i]->height() + 10;
        }
    }
    QColor ButtonColour(const QAbstractButton& b) const { return b.palette().color(QPalette::ButtonText); }

    GUIPlayer* panel = nullptr;
    DatPlayer* player = nullptr;
};

TEST_F(PlayerEditorWindowTest, TheEditButtonOpensOneWindowWithItsCaptionSizeAndControls) {
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Player Editor - - Room: ") + desk->ActiveRoom->windowTitle() +
                                    " - Module: Player 1");
    EXPECT_EQ(e->size(), QSize(1001, 724));
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(player->EditorOpen.Load(), 1);
    EXPECT_EQ(e->ActiveButton->geometry(), QRect(1, 6, 78, 22));
    EXPECT_EQ(e->ActiveButton->text(), QStringLiteral("Active"));
    EXPECT_EQ(e->GlobalActiveButton->geometry(), QRect(78, 7, 15, 22));
    EXPECT_EQ(e->GlobalActiveButton->PlayerParameter, player->GlobalActive);
    EXPECT_EQ(BoundControlsOf(*player->GlobalActive).panel, e->ActiveButton);
    const EditPAKnopf* buttons[] = {e->NewTrackButton, e->OpenTrackfileButton, e->PlayerInfoButton};
    const char* captions[] = {"New Track", "Open Trackfile", "Player Info"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->text(), QString::fromLatin1(captions[i]));
        EXPECT_EQ(buttons[i]->x(), 94 + 92 * i);
        EXPECT_EQ(buttons[i]->width(), 92);
        EXPECT_EQ(buttons[i]->font().family(), QStringLiteral("Comic Sans MS"));
    }
    EXPECT_EQ(ButtonColour(*e->PlayerInfoButton), QColor(Qt::black));
    EXPECT_EQ(e->Scroller->geometry().topLeft(), QPoint(0, 30));
    EXPECT_EQ(e->Scroller->width(), 1007);
    EXPECT_EQ(e->Scroller->palette().color(QPalette::Window), ToQColor(0x460200));
    EXPECT_FALSE(e->Scroller->FocusOnMouseMove);
    ExpectPanelsInStep(*e);

    EXPECT_EQ(Open(), e);  // the open window comes to the front, no second one
    int windows = 0;
    for (QObject* child : panel->children()) windows += dynamic_cast<TPlayerEdit*>(child) != nullptr;
    EXPECT_EQ(windows, 1);
}

TEST_F(PlayerEditorWindowTest, TheActiveButtonsOfPanelAndEditorFollowEachOther) {
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    Press(panel->ActiveButton);
    EXPECT_EQ(player->active.load(), 0);
    EXPECT_EQ(e->ActiveButton->text(), QStringLiteral("Muted"));
    EXPECT_FALSE(e->ActiveButton->isChecked());
    Press(e->ActiveButton);
    EXPECT_EQ(player->active.load(), 1);
    EXPECT_TRUE(panel->ActiveButton->isChecked());
    EXPECT_EQ(panel->ActiveButton->text(), QStringLiteral("Active"));
}

TEST_F(PlayerEditorWindowTest, MakingTheWindowSmallerKeepsTheScrollBox40PixelsAboveItsBottom) {
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    for (const QSize size : {QSize(900, 500), QSize(1001, 300), QSize(1001, 724)}) {
        e->resize(size);
        EXPECT_EQ(e->Scroller->geometry().bottom() + 1, size.height() - 40) << size.height();
    }
}

TEST_F(PlayerEditorWindowTest, ClosingLeavesThePlayerAndItsTracksAndANewEditorOpensAgain) {
    player->AddTrack();
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    ASSERT_NE(player->Tracks[1]->Panel, nullptr);
    QPointer<TPlayerEdit> closed = e;
    e->close();
    EXPECT_EQ(player->Editor, nullptr);
    EXPECT_EQ(player->EditorOpen.Load(), 0);
    for (int i = 0; i < player->TrackCount; ++i)
        EXPECT_EQ(player->Tracks[static_cast<size_t>(i)]->Panel, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(BoundControlsOf(*player->GlobalActive).panel, nullptr);

    TPlayerEdit* again = Open();
    ASSERT_NE(again, nullptr);
    ExpectPanelsInStep(*again);
}

TEST_F(PlayerEditorWindowTest, DeletingThePlayerTakesItsOpenEditorAlong) {
    QPointer<TPlayerEdit> e = Open();
    ASSERT_FALSE(e.isNull());
    dialogs.answers.push_back(DialogAnswer::Yes);
    Press(panel->DeleteButton);
    EXPECT_TRUE(e.isNull());
}

}  // namespace
}  // namespace zelvo::test
