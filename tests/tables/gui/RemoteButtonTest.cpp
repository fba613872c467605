// The real-time control button beside a parameter and the editor it opens: the hint, one
// editor per table, switching real-time control on and off from either side, and an editor
// that closes or loses its button leaving nothing that points at it.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ContrAssignFields.h"
#include "GUIModul.h"
#include "MidiModul.h"
#include "PlayerEditRemoteButton.h"
#include "ReceiveParameter.h"
#include "RemoteButtonGlyphs.h"
#include "SyncBoundControls.h"
#include "TableEditorFixture.h"

namespace zelvo::test {
namespace {

// A module with one parameter, logging its registrations.
class SpeedModule : public MidiModul {
public:
    explicit SpeedModule(ZelvoEngine& engine) : MidiModul(engine) {
        type = kTypeListener;
        Parameters().push_back(std::make_unique<AReceiveParameter>(
            &value, ReceiveParameterSettings{.name = "Play Speed", .maximum = 400, .owner = this}));
        Speed().controlKind = ControlKind::NumberField;
    }
    void RemoteAssignmentChanged(int index, bool added, AReceiveParameter*) override {
        changes.emplace_back(index, added);
    }
    AReceiveParameter& Speed() { return *Parameters()[0]; }
    int value = 100;
    std::vector<std::pair<int, bool>> changes;
};

// The owner of the parameter, as the Player is: the common editor, the controller value it
// keeps, and a room hint that lists the assignments.
class SpeedControls : public RealTimeControlOwner {
public:
    RealTimeControlEditor* MakeEditor(QWidget* window, TZelvoDesktop& desktop) override {
        return new RealTimeControlEditor(window, desktop, *this, RealTimeControlEditor::Look{});
    }
    std::optional<Input> LastInput(const AReceiveParameter& /*p*/) const override { return input; }
    bool HintListsAssignments() const override { return true; }
    Input input;
};

// Its panel, counting the renewals of its room hint.
class SpeedPanel : public GUIModul, public RoomHintOwner {
public:
    explicit SpeedPanel(TSchnappschuss* room) : GUIModul(room) {
        AddModuleToDesktop(new SpeedModule(Desktop().Engine()));
    }
    SpeedModule& Speed() { return *static_cast<SpeedModule*>(Module()); }
    void UpdateHintInRoomAnsicht() override { ++hintUpdates; }
    int hintUpdates = 0;
};

class RemoteButtonTest : public TableEditorFixture {
protected:
    void SetUp() override {
        TableEditorFixture::SetUp();
        panel = new SpeedPanel(desk->ActiveRoom);
        p = &panel->Speed().Speed();
        table.name = "PT_P-Tr Play Speed";
        p->table.store(&table);
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        button = PlayerEditRemoteButton::Create(window.get(), 10, 20, 0, *p, controls);
        window->show();
    }
    void TearDown() override {
        window.reset();
        TableEditorFixture::TearDown();
    }
    RealTimeControlEditor* Editor() const { return RealTimeControlEditor::OfParameter(*p); }
    bool Registered() const { return IsRegistered(panel->Speed(), p); }
    static void CloseAndFree(QWidget* w) {
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    SpeedControls controls;
    SpeedPanel* panel = nullptr;
    AReceiveParameter* p = nullptr;
    std::unique_ptr<QWidget> window;
    PlayerEditRemoteButton* button = nullptr;
};

TEST_F(RemoteButtonTest, TheHintNamesTheAssignmentWithAllForAnyChannelOrController) {
    EXPECT_EQ(button->geometry(), QRect(10, 21, 15, 20));
    EXPECT_FALSE(button->isChecked());
    struct Case {
        int channel, controller, on;
        const char* hint;
    };
    const Case cases[] = {
        {0, 0, 0, "Play Speed\n - - - \nRealt.Ctr. Off\nChannel: All\nController: All"},
        {5, 7, 1, "Play Speed\n - - - \nRealt.Ctr. ON\nChannel: 5\nController: 7"},
        {16, 0, 1, "Play Speed\n - - - \nRealt.Ctr. ON\nChannel: 16\nController: All"},
    };
    for (const Case& c : cases) {
        p->channel = c.channel;
        p->controller = c.controller;
        p->on = c.on;
        button->RebuildHint();
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(c.hint));
        // A new button starts in the parameter's state.
        auto* fresh = PlayerEditRemoteButton::Create(window.get(), 40, 20, 1, *p, controls);
        EXPECT_EQ(fresh->toolTip(), QString::fromLatin1(c.hint));
        EXPECT_EQ(fresh->isChecked(), c.on == 1);
        delete fresh;
    }
}

TEST_F(RemoteButtonTest, PressingTwiceOpensOneEditorAndReleasingSwitchesOffLeavingItOpen) {
    QTest::mouseClick(button, Qt::LeftButton);
    RealTimeControlEditor* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(TTableEditor::EditorOf(table), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(),
              QStringLiteral("Player Real Time Control Edit - Table: PT_P-Tr Play Speed  (from )"));
    EXPECT_TRUE(Registered());
    EXPECT_EQ(p->on.load(), 1);
    EXPECT_EQ(editor->OnOffButton->text(), QStringLiteral("ON"));
    EXPECT_TRUE(button->toolTip().contains(QStringLiteral("Realt.Ctr. ON")));
    EXPECT_EQ(panel->hintUpdates, 1);
    // The request is spent: no later opener finds the parameter or the layout in it.
    EXPECT_EQ(desk->Engine().TableEditRequest.RemoteParameter, nullptr);
    EXPECT_EQ(desk->Engine().TableEditRequest.RemoteLayout, 0);

    QTest::mouseClick(button, Qt::LeftButton);  // released
    EXPECT_EQ(Editor(), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->OnOffButton->text(), QStringLiteral("Off"));
    EXPECT_FALSE(editor->OnOffButton->isChecked());
    EXPECT_FALSE(Registered());
    EXPECT_EQ(p->on.load(), 0);
    EXPECT_TRUE(button->toolTip().contains(QStringLiteral("Realt.Ctr. Off")));

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(button, Qt::LeftButton);  // down again: the same window, to the front
    EXPECT_EQ(Editor(), editor);
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
    EXPECT_TRUE(Registered());
    EXPECT_EQ(panel->Speed().changes,
              (std::vector<std::pair<int, bool>>{{-1, true}, {-1, false}, {-1, true}}));
    EXPECT_EQ(panel->hintUpdates, 3);
}

// The editor's switch and the button follow each other, and each press registers or
// unregisters the parameter once, whatever state it finds.
TEST_F(RemoteButtonTest, TheEditorsSwitchRegistersOnceAndMovesTheButton) {
    QTest::mouseClick(button, Qt::LeftButton);
    RealTimeControlEditor* editor = Editor();
    ASSERT_NE(editor, nullptr);
    PlayRemAssignOnKnopf* onOff = editor->OnOffButton;
    EXPECT_EQ(onOff->geometry().topLeft(), QPoint(97, 180));
    panel->Speed().changes.clear();
    const int hintsBefore = panel->hintUpdates;

    QTest::mouseClick(onOff, Qt::LeftButton);  // "Off"
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(p->on.load(), 0);
    EXPECT_TRUE(button->toolTip().contains(QStringLiteral("Realt.Ctr. Off")));
    EXPECT_EQ(panel->hintUpdates, hintsBefore + 1);
    QTest::mouseClick(onOff, Qt::LeftButton);  // "ON"
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(p->on.load(), 1);
    EXPECT_EQ(onOff->text(), QStringLiteral("ON"));
    EXPECT_TRUE(onOff->font().bold());
    // Applied again, a state that already holds changes nothing.
    onOff->OnOffClick();
    onOff->SyncFromDown();
    EXPECT_EQ(panel->Speed().changes, (std::vector<std::pair<int, bool>>{{-1, false}, {-1, true}}));
    const RemoteReceiverTable::List& any = panel->Speed().Receivers().ListOf(0);
    EXPECT_EQ(std::count(any.begin(), any.end(), p), 1);
}

// Closing the editor, or destroying the button, leaves no reference to the window or its
// controls; the next press builds a new one. Real-time control stays as it was.
TEST_F(RemoteButtonTest, AClosedEditorLeavesNothingBehindAndTheNextPressBuildsANewOne) {
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(button, Qt::LeftButton);
        RealTimeControlEditor* editor = Editor();
        ASSERT_NE(editor, nullptr) << round;
        auto* result = new QLineEdit(editor->ResultBox);
        SetPanelControl(*p, new QLineEdit(window.get()));
        SetEditorControl(*p, result);
        EXPECT_EQ(RealTimeControlEditor::InputDisplayOf(*p), editor->InputDisplay);
        CloseAndFree(editor);
        EXPECT_EQ(Editor(), nullptr) << round;
        EXPECT_EQ(TTableEditor::EditorOf(table), nullptr) << round;
        EXPECT_EQ(RealTimeControlEditor::InputDisplayOf(*p), nullptr) << round;
        EXPECT_EQ(BoundControlsOf(*p).editor, nullptr) << round;
        EXPECT_TRUE(button->isChecked()) << round;
        EXPECT_TRUE(Registered()) << round;
        QTest::mouseClick(button, Qt::LeftButton);  // up, without an editor: off
        EXPECT_FALSE(Registered()) << round;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<RealTimeControlEditor> editor = Editor();
    ASSERT_FALSE(editor.isNull());
    delete button;
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(TTableEditor::EditorOf(table), nullptr);
    const BoundControls bound = BoundControlsOf(*p);
    EXPECT_EQ(bound.panel, nullptr);
    EXPECT_EQ(bound.hint, nullptr);
    EXPECT_EQ(p->on.load(), 1);
    EXPECT_TRUE(Registered());
}

TEST_F(RemoteButtonTest, TheInputDisplayShowsTheLastRawValueOnceOneArrived) {
    QTest::mouseClick(button, Qt::LeftButton);
    RealTimeControlEditor* editor = Editor();
    ASSERT_NE(editor, nullptr);
    RealTimeControlEditor::RefreshInputsOf(&panel->Speed());
    EXPECT_EQ(editor->InputDisplay->text(), QStringLiteral("---"));
    controls.input = {.raw = 42, .fresh = true};
    RealTimeControlEditor::RefreshInputsOf(&panel->Speed());
    EXPECT_EQ(editor->InputDisplay->text(), QStringLiteral("42"));
    controls.input = {.raw = 0, .fresh = false};  // shown elsewhere meanwhile; a later value still shows
    RealTimeControlEditor::RefreshInputsOf(&panel->Speed());
    EXPECT_EQ(editor->InputDisplay->text(), QStringLiteral("0"));
}

// The face is the glyph of the button's state, from the program's Accessories folder.
TEST_F(RemoteButtonTest, TheFaceIsTheGlyphOfTheState) {
    const RemoteButtonGlyphs glyphs = RemoteButtonGlyphs::Load(desk->Root().Folders().Accessories());
    const auto face = [this] { return button->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const auto glyph = [&glyphs](RemoteButtonGlyphs::Glyph g) {
        return glyphs.Picture(g).convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(face(), glyph(RemoteButtonGlyphs::Up));
    button->setChecked(true);
    EXPECT_EQ(face(), glyph(RemoteButtonGlyphs::Down));
    button->setEnabled(false);
    EXPECT_EQ(face(), glyph(RemoteButtonGlyphs::Disabled));
}

TEST_F(RemoteButtonTest, AnUnboundButtonOnlyToggles) {
    auto* plain = PlayerEditRemoteButton::CreateUnbound(window.get(), 60, 20, 3);
    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_TRUE(plain->isChecked());
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(plain->toolTip().isEmpty());
    EXPECT_TRUE(panel->Speed().changes.empty());
}

}  // namespace
}  // namespace zelvo::test
