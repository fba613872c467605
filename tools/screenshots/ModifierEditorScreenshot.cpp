// Adds a Modifier as a user does, sets a few conditions and modification rows in its
// editor, opens the real-time control editor of one row's value and saves a picture of both
// windows: for looking at them under a virtual X server.
// Usage: zelvo_modifier_editor_screenshot out.png [parameter]
//        (also writes out-editor.png, the editor alone); the real-time control editor is
//        that of the shown value named `parameter`, the velocity plus when none is named.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "GUIModifier.h"
#include "ModificationRows.h"
#include "ModifierRemoteEditor.h"
#include "PlayerEditRemoteButton.h"
#include "ScreenshotSupport.h"
#include "TEditModifier.h"
#include "TZelvoDesktop.h"
#include "ToolDesktop.h"

namespace {

// The Modifier's shipped tables (as identity tables), so that it asks for none.
std::vector<std::string> ModifierTables() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ZELVO_TABLES_DIR))
        if (const std::string name = entry.path().stem().string(); name.starts_with("PT_MO "))
            names.push_back(name);
    return names;
}

// Chooses a drop-down item by its text, as a click on it does.
bool Pick(QComboBox* c, const char* text) {
    const int i = c == nullptr ? -1 : c->findText(QString::fromLatin1(text));
    if (i < 0) return false;
    c->setCurrentIndex(i);
    emit c->activated(i);
    return true;
}

void Type(QWidget* field, const char* text) {
    if (auto* e = dynamic_cast<QLineEdit*>(field)) e->setText(QString::fromLatin1(text));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QApplication app(argc, argv);
    zelvo::test::ToolDesktop tool(ZELVO_ACCESSORIES_DIR, {"Zelvo2"}, ModifierTables());
    zelvo::TZelvoDesktop& desktop = tool.Desktop();
    if (!zelvo::test::ShowWithFirstRoom(desktop)) return 1;
    if (!zelvo::test::Choose(desktop, "Modifier (Ctr+M)")) return 1;
    QCoreApplication::processEvents();  // the engine's notice binds the tables
    auto* panel = dynamic_cast<zelvo::GUIModifier*>(desktop.PanelOf(desktop.Engine().ModuleCount()));
    if (panel == nullptr || panel->Engine() == nullptr) return 1;
    panel->move(420, 40);
    panel->OpenEditor();
    zelvo::TEditModifier* e = panel->Editor.data();
    if (e == nullptr) return 1;
    e->move(0, 0);
    e->raise();
    // IF the status is "Note", the velocity inside 40..100 and the pitch above 47 ...
    zelvo::FilterFeld& f = *e->Filters;
    bool set = Pick(f.Comparisons[1], "equal") && Pick(f.Status, "Note") &&
               Pick(f.Comparisons[5], "inside") && Pick(f.Comparisons[3], "greater");
    Type(f.LeftFields[5], "40");
    Type(f.RightFields[5], "100");
    Type(f.LeftFields[3], "47");
    // ... THEN an octave up, 20 louder, detuned at random and the velocity interval through
    // its table.
    zelvo::ModifyNachFilter& rows = *e->Modifications;
    set = set && Pick(rows.Row(2).OperationCombo, "plus") && Pick(rows.Row(6).OperationCombo, "plus") &&
          Pick(rows.Row(7).OperationCombo, "table transf.") && Pick(rows.Row(14).OperationCombo, "rand set");
    Type(rows.FieldOf(2, 1), "12");
    Type(rows.FieldOf(6, 1), "20");
    Type(rows.FieldOf(14, 5), "-8");
    Type(rows.FieldOf(14, 6), "8");
    QTest::qWait(200);
    // The editor alone first, as it fits the screen.
    const QFileInfo out(QString::fromLocal8Bit(argv[1]));
    if (!zelvo::test::SaveWindows(out.dir().filePath(out.completeBaseName() + "-editor.png"), {e})) return 1;
    // The real-time control editor of the velocity plus or of the value named, below the window.
    zelvo::PlayerEditRemoteButton* remote = rows.Row(6).RemoteButton1;
    if (argc > 2) {
        remote = nullptr;
        for (QWidget* w : e->findChildren<QWidget*>())
            if (auto* b = dynamic_cast<zelvo::PlayerEditRemoteButton*>(w);
                remote == nullptr && b != nullptr && b->isVisible() && b->Parameter() != nullptr &&
                b->Parameter()->name == argv[2])
                remote = b;
    }
    if (remote != nullptr) QTest::mouseClick(remote, Qt::LeftButton);
    zelvo::ModifierRemoteEditor* editor = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = dynamic_cast<zelvo::ModifierRemoteEditor*>(w); r != nullptr && r->isVisible())
            editor = r;
    if (editor != nullptr) {
        editor->move(0, e->frameGeometry().height());
        editor->raise();
    }
    QTest::qWait(500);
    qInfo("Modifier editor: %dx%d, caption \"%s\", settings %s, real-time control editor %s", e->width(),
          e->height(), qUtf8Printable(e->windowTitle()), set ? "made" : "refused",
          editor != nullptr ? qUtf8Printable(editor->windowTitle()) : "not found");
    return set && editor != nullptr && zelvo::test::SaveWindows(QString::fromLocal8Bit(argv[1]), {e, editor})
               ? 0
               : 1;
}
