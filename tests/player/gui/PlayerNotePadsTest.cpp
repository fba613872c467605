// The Player's note pads behind "Player Info" and "Tr.Info": each edits its text of the
// Player as it is typed, colours its owner's button, is opened once per owner and leaves
// the owner's flag clear when it closes or its owner goes.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "ListenerTables.h"
#include "PlayerNotePads.h"
#include "RoomFixture.h"
#include "TColor.h"

namespace zelvo::test {
namespace {

enum class PadKind { WholePlayer, Track };

// A room with a Player of one track named "Bass", and a stand-in owner: its button opens
// the pad as the editor's and the track panel's buttons will.
class PlayerNotePadsTest : public RoomFixture, public ::testing::WithParamInterface<PadKind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(SeedListenerTables(base));
        RoomFixture::SetUp();
        Choose("Player");
        auto* panel = dynamic_cast<GUIPlayer*>(desk->PanelOf(ModuleCount()));
        ASSERT_NE(panel, nullptr);
        player = panel->Engine();
        moduleName = panel->ModuleName;
        if (player->Tracks[0] == nullptr) {
            ASSERT_NE(player->AddTrack(), nullptr);
        }
        track = player->Tracks[0];
        track->Name = "Bass";
        button =
            std::make_unique<QPushButton>(GetParam() == PadKind::WholePlayer ? "Player Info" : "Tr.Info");
        owner = std::make_unique<NotePadOwner>();
        owner->Button = button.get();
        QObject::connect(button.get(), &QPushButton::clicked, [this] {
            ShowNotePad(*owner, [this] {
                if (GetParam() == PadKind::WholePlayer)
                    new TNotizBlockGanzerPlayer(*desk, *owner, *player, moduleName);
                else
                    new TNotizBlockTrack(*desk, *owner, *track);
            });
        });
    }
    void TearDown() override {
        owner.reset();
        RoomFixture::TearDown();
        GracePeriod::Instance().Synchronize();
    }

    std::string& Text() const {
        return GetParam() == PadKind::WholePlayer ? player->NoteText : track->InfoText;
    }
    TNotizBlock* OpenPad() {
        QTest::mouseClick(button.get(), Qt::LeftButton);
        return owner->NotePad;
    }
    QColor ButtonColour() const { return button->palette().color(QPalette::ButtonText); }
    static int PadsOpen() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += dynamic_cast<PlayerTextPad*>(w) != nullptr;
        return n;
    }

    DatPlayer* player = nullptr;
    DatOnePlayerTrack* track = nullptr;
    QString moduleName;
    std::unique_ptr<QPushButton> button;
    std::unique_ptr<NotePadOwner> owner;
};

TEST_P(PlayerNotePadsTest, TypingWritesTheTextAndColoursTheButton) {
    Text() = "Low\r\nslow";
    TNotizBlock* pad = OpenPad();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->windowTitle(), GetParam() == PadKind::WholePlayer ? QStringLiteral("Player Info Player 1")
                                                                     : QStringLiteral("Track Info Bass"));
    EXPECT_EQ(pad->Memo1->toPlainText(), QStringLiteral("Low\nslow"));
    EXPECT_EQ(owner->NotePadOpen, 1);
    EXPECT_EQ(desk->TypingInNotePad, 1);
    QTest::keyClick(pad->Memo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(pad->Memo1, Qt::Key_Return);
    QTest::keyClick(pad->Memo1, Qt::Key_X);
    EXPECT_EQ(Text(), "Low\r\nslow\r\nx");
    EXPECT_EQ(ButtonColour(), ToQColor(kRed));
    pad->Memo1->selectAll();
    QTest::keyClick(pad->Memo1, Qt::Key_Delete);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(ButtonColour(), QColor(Qt::black));
}

TEST_P(PlayerNotePadsTest, TheButtonBringsTheOpenPadForwardAndClosingFreesIt) {
    TNotizBlock* first = OpenPad();
    QTest::keyClicks(first->Memo1, "kept");
    EXPECT_EQ(OpenPad(), first);
    EXPECT_EQ(PadsOpen(), 1);

    QPointer<TNotizBlock> closed = first;
    first->close();
    EXPECT_EQ(owner->NotePadOpen, 0);  // the button builds a new pad at once
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(owner->NotePad, nullptr);
    EXPECT_EQ(desk->TypingInNotePad, 0);

    TNotizBlock* again = OpenPad();
    EXPECT_EQ(again->Memo1->toPlainText(), QStringLiteral("kept"));
    EXPECT_EQ(owner->NotePadOpen, 1);
    QPointer<TNotizBlock> open = again;
    owner.reset();  // an owner that goes takes its pad along
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(desk->TypingInNotePad, 0);
}

// Notes are kept as 8-bit text: what it holds is stored as typed, a character it cannot
// hold is refused as it is typed, with a word in the pad saying which.
TEST_P(PlayerNotePadsTest, TypedTextIsKeptAsTypedAndACharacterTheTextCannotHoldIsRefused) {
    TNotizBlock* pad = OpenPad();
    for (const QChar c : QStringLiteral("Grüße € –Ω")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(pad->Memo1, &press);
    }
    EXPECT_EQ(Text(),
              "Gr\xFC\xDF"
              "e \x80 \x96");
    EXPECT_EQ(pad->Memo1->toPlainText(), QStringLiteral("Grüße € –"));
    QString word;
    for (const QLabel* l : pad->findChildren<QLabel*>())
        if (l->isVisible()) word += l->text();
    EXPECT_TRUE(word.contains(QStringLiteral("\"Ω\" cannot be stored"))) << word.toStdString();

    pad->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenPad()->Memo1->toPlainText(), QStringLiteral("Grüße € –"));
}

INSTANTIATE_TEST_SUITE_P(BothPads, PlayerNotePadsTest,
                         ::testing::Values(PadKind::WholePlayer, PadKind::Track), [](const auto& c) {
                             return std::string(c.param == PadKind::WholePlayer ? "Player" : "Track");
                         });

}  // namespace
}  // namespace zelvo::test
