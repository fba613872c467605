// The Ctrl shortcuts: they act on keys typed into the main window, its rooms and panels,
// by the key of each message, once per press; keys typed into a dialog, a message box, the
// settings dialog or a text field are theirs, and Ctrl+A, C, V, X and Z edit text there.
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <functional>

#include "FloatTEdit.h"
#include "ModalDialogs.h"
#include "ModulNameMemo.h"
#include "RoomFixture.h"
#include "THardwareSettings.h"
#include "ZahlEingabeFeld.h"

namespace zelvo::test {
namespace {

// One key message as the keyboard sends it to a window while Ctrl is held, through the
// window system's path (QTest would press Ctrl again before each key, which is itself a
// key message, and has no repeats).
void SendKey(QWidget* w, QEvent::Type type, int key, bool autoRepeat = false) {
    qt_handleKeyEvent(w->window()->windowHandle(), type, key, Qt::ControlModifier, QString(), autoRepeat);
}

class ShortcutTest : public RoomFixture {
protected:
    void SetUp() override {
        RoomFixture::SetUp();
        Choose("Audio/Midi In");
        Choose("Audio/Midi Out");
        Choose("Audio/Midi Out");
        panels = desk->PanelsOfRoom(desk->ActiveRoom);
        ASSERT_EQ(panels.size(), 3u);
        desk->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(desk.get()));
    }
    // A type of module that a subsystem gives a Ctrl letter.
    void RegisterTypes(ModuleTypeRegistry& types) override {
        RoomFixture::RegisterTypes(types);
        types.Find(kTypeModifier)->shortcut = 'M';
    }
    int SelectedCount() const {
        int n = 0;
        for (const GUIModul* g : panels) n += g->Selected;
        return n;
    }
    // Puts the first panel on the module clipboard, so that a paste would show.
    void CopyAModule() {
        desk->SetSelected(panels[0], true);
        Choose("Copy Selected Modules (Ctr+C)");
        desk->DeselectAll();
        ASSERT_GT(desk->CopyPosition, 0u);
    }
    std::vector<GUIModul*> panels;
};

TEST_F(ShortcutTest, CtrlASelectsAllThenDeselectsAll) {
    QTest::keyClick(desk.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedCount(), 3);
    for (const GUIModul* g : panels) EXPECT_EQ(g->Color(), SelectedColour);
    QTest::keyClick(desk.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedCount(), 0);
    for (const GUIModul* g : panels) EXPECT_EQ(g->Color(), g->NormalColour);
}

TEST_F(ShortcutTest, SomeSelectedEndsWithNoneSelected) {
    QTest::mouseDClick(panels[1], Qt::LeftButton, Qt::NoModifier, QPoint(60, 95));
    ASSERT_EQ(SelectedCount(), 1);
    Choose("Select/Deselect All (Ctr+A)");
    EXPECT_EQ(SelectedCount(), 0);
}

// Each shortcut typed into the main window, into a room and into a panel with the focus.
struct Receiver {
    const char* name;
    std::function<QWidget*(TZelvoDesktop&)> of;
};

void PrintTo(const Receiver& r, std::ostream* os) {
    *os << r.name;
}

class ReceiverShortcutTest : public ShortcutTest, public ::testing::WithParamInterface<Receiver> {};

TEST_P(ReceiverShortcutTest, EachShortcutActs) {
    QWidget* w = GetParam().of(*desk);
    const auto press = [w](Qt::Key key) {
        w->setFocus();
        QTest::keyClick(w, key, Qt::ControlModifier);
    };
    press(Qt::Key_A);
    EXPECT_EQ(SelectedCount(), 3);
    press(Qt::Key_C);
    press(Qt::Key_M);  // the registered letter
    ASSERT_EQ(desk->PanelsOfRoom(desk->ActiveRoom).size(), 4u);
    dialogs.answers.push_back(DialogAnswer::No);  // a second In module goes into this room
    press(Qt::Key_V);
    EXPECT_EQ(desk->PanelsOfRoom(desk->ActiveRoom).size(), 7u);
    press(Qt::Key_S);
    press(Qt::Key_O);
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[0].title, "Save as...");
    EXPECT_EQ(dialogs.fileRequests[1].title, "Open");
    press(Qt::Key_N);
    EXPECT_EQ(desk->RoomCounter, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, ReceiverShortcutTest,
    ::testing::Values(Receiver{"Window", [](TZelvoDesktop& d) -> QWidget* { return &d; }},
                      Receiver{"Room",
                               [](TZelvoDesktop& d) -> QWidget* { return d.ActiveRoom->PaintBox1(); }},
                      Receiver{"Panel", [](TZelvoDesktop& d) -> QWidget* { return d.PanelOf(2); }},
                      Receiver{"DeviceList",
                               [](TZelvoDesktop& d) -> QWidget* {
                                   return dynamic_cast<GUIOutModul*>(d.PanelOf(2))->DeviceList;
                               }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ShortcutTest, NothingWhileANotePadHasTheFocusOrWithoutCtrlOrForAnUnknownLetter) {
    desk->TypingInNotePad = 1;
    QTest::keyClick(desk.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(desk.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(SelectedCount(), 0);
    EXPECT_EQ(desk->RoomCounter, 1);
    desk->TypingInNotePad = 0;
    QTest::keyClick(desk.get(), Qt::Key_N);
    QTest::keyClick(desk.get(), Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(desk.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(desk->RoomCounter, 1);
    EXPECT_EQ(desk->Engine().ModuleCount(), 3);
}

// The key of each message decides, not the keys held: with A held, S saves.
TEST_F(ShortcutTest, AKeyPressedWhileAnotherIsHeldActsByItsOwnLetter) {
    SendKey(desk.get(), QEvent::KeyPress, Qt::Key_A);
    ASSERT_EQ(SelectedCount(), 3);
    SendKey(desk.get(), QEvent::KeyPress, Qt::Key_S);
    EXPECT_EQ(SelectedCount(), 3);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].title, "Save as...");
    SendKey(desk.get(), QEvent::KeyRelease, Qt::Key_S);
    SendKey(desk.get(), QEvent::KeyRelease, Qt::Key_A);
}

// A key held down repeats its press about 25 times a second: the command runs once.
TEST_F(ShortcutTest, AHeldKeyActsOncePerPress) {
    for (const int key : {Qt::Key_S, Qt::Key_N, Qt::Key_A}) {
        SendKey(desk.get(), QEvent::KeyPress, key);
        for (int i = 0; i < 47; ++i) {
            SendKey(desk.get(), QEvent::KeyRelease, key, true);
            SendKey(desk.get(), QEvent::KeyPress, key, true);
        }
        SendKey(desk.get(), QEvent::KeyRelease, key);
    }
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(desk->RoomCounter, 2);
    // Select-all ran once, in the new room, where there is nothing to select.
    EXPECT_EQ(SelectedCount(), 0);
}

// Fields of the main window that edit text: the Ctrl keys edit the text and do nothing
// else, not even the shortcuts that text fields have no use for.
struct TextField {
    const char* name;
    std::function<QWidget*(GUIModul* panel)> make;
    std::function<QString(QWidget*)> text;
    std::function<QString(QWidget*)> selected;
    std::function<void(QWidget*, const QString&)> setText;
};

QLineEdit* LineOf(QWidget* w) {
    if (auto* spin = qobject_cast<QSpinBox*>(w)) return spin->findChild<QLineEdit*>();
    return qobject_cast<QLineEdit*>(w);
}

const TextField kTextFields[] = {
    {"ModuleName", [](GUIModul* panel) -> QWidget* { return panel->NameMemo; },
     [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); },
     [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->textCursor().selectedText(); },
     [](QWidget* w, const QString& t) { static_cast<QPlainTextEdit*>(w)->setPlainText(t); }},
    {"NumberField",
     [](GUIModul* panel) -> QWidget* {
         static int value = 64;
         return new ZahlEingabeFeld(panel, {.left = 2, .top = 2}, &value, {.minimum = 0, .maximum = 100000});
     },
     [](QWidget* w) { return LineOf(w)->text(); }, [](QWidget* w) { return LineOf(w)->selectedText(); },
     [](QWidget* w, const QString& t) { LineOf(w)->setText(t); }},
    {"SpinBox",
     [](GUIModul* panel) -> QWidget* {
         auto* spin = new QSpinBox(panel);
         spin->setRange(0, 100000);
         spin->show();
         return spin;
     },
     [](QWidget* w) { return LineOf(w)->text(); }, [](QWidget* w) { return LineOf(w)->selectedText(); },
     [](QWidget* w, const QString& t) { static_cast<QSpinBox*>(w)->setValue(t.toInt()); }},
};

void PrintTo(const TextField& f, std::ostream* os) {
    *os << f.name;
}

class TextFieldShortcutTest : public ShortcutTest, public ::testing::WithParamInterface<TextField> {};

TEST_P(TextFieldShortcutTest, CtrlKeysEditTheTextAndRunNoCommand) {
    CopyAModule();
    const TextField& f = GetParam();
    QWidget* field = f.make(panels[1]);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, 2000));
    f.setText(field, QStringLiteral("64"));
    QGuiApplication::clipboard()->clear();

    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.selected(field), QStringLiteral("64"));
    EXPECT_EQ(SelectedCount(), 0);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("64"));
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.text(field), QStringLiteral("6464"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.text(field), QStringLiteral("64"));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("64"));
    EXPECT_NE(f.text(field), QStringLiteral("64"));

    for (const Qt::Key key : {Qt::Key_S, Qt::Key_O, Qt::Key_N, Qt::Key_M})
        QTest::keyClick(field, key, Qt::ControlModifier);
    EXPECT_EQ(SelectedCount(), 0);
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_EQ(desk->RoomCounter, 1);
    EXPECT_EQ(desk->Engine().ModuleCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Fields, TextFieldShortcutTest, ::testing::ValuesIn(kTextFields),
                         [](const auto& p) { return std::string(p.param.name); });

// The settings dialog stays open beside the rooms: keys typed into it, or into its number
// field, are its own.
TEST_F(ShortcutTest, KeysTypedIntoTheSettingsDialogAreItsOwn) {
    Choose("Global Audio and Midi In Settings");
    THardwareSettings* settings = desk->HardwareSettings;
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([settings] { return QApplication::activeWindow() == settings; }, 2000));
    for (QWidget* w : {static_cast<QWidget*>(settings), static_cast<QWidget*>(settings->AudioGateField)}) {
        w->setFocus();
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_S, Qt::Key_N, Qt::Key_V})
            QTest::keyClick(w, key, Qt::ControlModifier);
    }
    EXPECT_EQ(SelectedCount(), 0);
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_EQ(desk->RoomCounter, 1);
}

// The program's real dialogs, driven while they wait for the user.
class ModalShortcutTest : public ShortcutTest {
protected:
    ModalShortcutTest() { windowDialogs = &switched; }
    void SetUp() override {
        ShortcutTest::SetUp();
        switched.qt.SetParent(desk.get());
        switched.real = true;
    }
    // Ctrl+S pressed, as the keyboard sends it to the main window; the press returns once
    // the dialog it opens has closed.
    void PressSave() { QTest::keyPress(desk->windowHandle(), Qt::Key_S, Qt::ControlModifier); }

    SwitchedDialogs switched{dialogs};
};

// The modal dialog's own keys: Ctrl+A selects the name typed, Ctrl+V pastes text, and a
// held Ctrl+S saves nothing more; nothing reaches the room behind it.
TEST_F(ModalShortcutTest, KeysTypedIntoASaveDialogAreItsOwn) {
    CopyAModule();
    const ModalRun run =
        WhileModal([this] { PressSave(); },
                   [](QDialog& dialog) {
                       ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
                       // The user clicks into the name field.
                       QLineEdit* name = nullptr;
                       for (QLineEdit* l : dialog.findChildren<QLineEdit*>())
                           if (name == nullptr && l->isVisible()) name = l;
                       ASSERT_NE(name, nullptr);
                       name->setFocus(Qt::MouseFocusReason);
                       ASSERT_TRUE(QTest::qWaitFor([name] { return name->hasFocus(); }, 2000));
                       name->setText(QStringLiteral("Live"));
                       QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                       EXPECT_EQ(name->selectedText(), QStringLiteral("Live"));
                       QTest::keyClick(name, Qt::Key_C, Qt::ControlModifier);
                       QTest::keyClick(name, Qt::Key_End);
                       QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
                       EXPECT_EQ(name->text(), QStringLiteral("LiveLive"));
                       SendKey(name, QEvent::KeyPress, Qt::Key_S);
                       for (int i = 0; i < 10; ++i) SendKey(name, QEvent::KeyPress, Qt::Key_S, true);
                       SendKey(name, QEvent::KeyPress, Qt::Key_N);
                       dialog.reject();
                   });
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.dialogsSeen, 1);
    EXPECT_EQ(switched.opened, 1);
    EXPECT_EQ(SelectedCount(), 0);
    EXPECT_EQ(desk->Engine().ModuleCount(), 3);
    EXPECT_EQ(desk->RoomCounter, 1);
}

// A message box waiting for its answer takes the keys typed meanwhile.
TEST_F(ModalShortcutTest, KeysTypedIntoAMessageBoxAreItsOwn) {
    CopyAModule();
    const ModalRun run = WhileModal([this] { Choose("Save selected Modules"); },  // "Nothing selected"
                                    [](QDialog& box) {
                                        for (const Qt::Key key : {Qt::Key_A, Qt::Key_V, Qt::Key_N, Qt::Key_S})
                                            QTest::keyClick(&box, key, Qt::ControlModifier);
                                        box.reject();
                                    });
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(switched.opened, 1);
    EXPECT_EQ(SelectedCount(), 0);
    EXPECT_EQ(desk->Engine().ModuleCount(), 3);
    EXPECT_EQ(desk->RoomCounter, 1);
}

// The letter is let go while the Save dialog is being opened: the window system hands
// that release to the main window, which the dialog blocks, so no widget ever sees it.
// Ctrl pressed alone afterwards is no shortcut.
TEST_F(ModalShortcutTest, ALetterReleasedWhileADialogIsUpActsNoMore) {
    const ModalRun run =
        WhileModal([this] { PressSave(); },
                   [this](QDialog& dialog) {
                       QTest::keyRelease(desk->windowHandle(), Qt::Key_S, Qt::ControlModifier);
                       dialog.reject();
                   });
    EXPECT_EQ(run.dialogsSeen, 1);
    const ModalRun after = WhileModal(
        [this] {
            QTest::keyPress(desk->windowHandle(), Qt::Key_Control);
            QTest::keyRelease(desk->windowHandle(), Qt::Key_Control);
        },
        [](QDialog& dialog) { dialog.reject(); }, 500);
    EXPECT_EQ(after.dialogsSeen, 0);
    EXPECT_EQ(switched.opened, 1);
}

}  // namespace
}  // namespace zelvo::test
