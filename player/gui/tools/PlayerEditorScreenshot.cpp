// Builds a room as a user does (In -> Listener -> Player from the menu), gives the Player
// three tracks, the second expanded with four chord voices, its chord area and its
// play-algorithm area shown, opens the player editor and the real-time control editor of
// that track's "Play Speed", and saves a picture of the screen: for looking at both under a
// virtual X server. Then it adds a Modifier, sets a few conditions and modification rows in
// its editor and opens the real-time control editor of one row's value, and adds a
// MidiChords and opens its editor: each saved beside the first picture.
// Usage: zelvo_player_editor_screenshot out.png (a screen of 1900 x 1600 shows both)
//        writes out.png, out-modifier.png and out-chords.png
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinSpurFeld.h"
#include "GUIModifier.h"
#include "GUIPlayMidiChords.h"
#include "GUIPlayer.h"
#include "ListenerTables.h"
#include "ModificationRows.h"
#include "Modifier.h"
#include "ModifierRemoteEditor.h"
#include "PlayerEditRemoteButton.h"
#include "ReceiveParameter.h"
#include "TEditModifier.h"
#include "TGUIChordsEdit.h"
#include "TPlayerEdit.h"
#include "TZelvoDesktop.h"
#include "ToolDesktop.h"

namespace {

bool Choose(zelvo::TZelvoDesktop& desktop, const char* caption) {
    QAction* a = desktop.MenuItem(QString::fromLatin1(caption));
    if (a == nullptr || !a->isEnabled()) return false;
    a->trigger();
    return true;
}

// The Listener's tables and the Modifier's shipped ones (as identity tables), so that no
// module asks for one.
std::vector<std::string> ToolTables() {
    std::vector<std::string> names = zelvo::test::ListenerTableNames();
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

// The screen within the bounding box of the given windows, saved as `path`.
bool SaveWindows(const QString& path, std::initializer_list<QWidget*> windows) {
    QRect area;
    for (QWidget* w : windows)
        if (w != nullptr && w->isVisible()) area = area.united(w->frameGeometry());
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    return !area.isEmpty() && shot.copy(area).save(path);
}

// "dir/out.png" and "-modifier": "dir/out-modifier.png".
QString Beside(const QString& path, const char* suffix) {
    const QFileInfo f(path);
    return f.dir().filePath(f.completeBaseName() + QString::fromLatin1(suffix) + ".png");
}

// The Modifier's editor with a velocity condition, a transposition, a velocity plus, a
// detune range and a table transform, and the real-time control editor of the velocity
// plus; false when one of them cannot be made.
bool ShowModifierEditor(zelvo::TZelvoDesktop& desktop, const QString& path) {
    if (!Choose(desktop, "Modifier (Ctr+M)")) return false;
    QCoreApplication::processEvents();  // the engine's notice binds the tables
    auto* panel = dynamic_cast<zelvo::GUIModifier*>(desktop.PanelOf(desktop.Engine().ModuleCount()));
    if (panel == nullptr || panel->Engine() == nullptr) return false;
    panel->move(420, 40);
    panel->OpenEditor();
    zelvo::TEditModifier* e = panel->Editor.data();
    if (e == nullptr) return false;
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
    // The real-time control editor of the velocity plus, below the window.
    zelvo::PlayerEditRemoteButton* remote = rows.Row(6).RemoteButton1;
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
    return set && editor != nullptr && SaveWindows(path, {e, editor});
}

// The MidiChords editor of a new MidiChords, one voice muted one by one.
bool ShowChordsEditor(zelvo::TZelvoDesktop& desktop, const QString& path) {
    if (!Choose(desktop, "Midi Chords")) return false;
    auto* panel = dynamic_cast<zelvo::GUIPlayMidiChords*>(desktop.PanelOf(desktop.Engine().ModuleCount()));
    if (panel == nullptr) return false;
    panel->move(560, 40);
    panel->OpenEditor();
    zelvo::TGUIChordsEdit* e = panel->Editor.data();
    if (e == nullptr) return false;
    e->move(0, 0);
    e->raise();
    // One voice muted by the one-by-one bar: its row greys.
    if (e->OneByOneBar != nullptr) e->OneByOneBar->setValue(40);
    QTest::qWait(500);
    qInfo("chords editor: %dx%d, caption \"%s\", %zu voice rows", e->width(), e->height(),
          qUtf8Printable(e->windowTitle()), e->VoiceRows.size());
    return SaveWindows(path, {e});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QApplication app(argc, argv);
    // Every table the Listener takes is in the folder: no dialog asks for one.
    zelvo::test::ToolDesktop tool(ZELVO_ACCESSORIES_DIR, {"Zelvo2"}, ToolTables());
    zelvo::TZelvoDesktop& desktop = tool.Desktop();
    if (!zelvo::test::ShowWithFirstRoom(desktop)) return 1;
    if (!Choose(desktop, "Audio/Midi In") || !Choose(desktop, "Listener") || !Choose(desktop, "Player"))
        return 1;
    zelvo::GUIModul* in = desktop.PanelOf(1);
    zelvo::GUIModul* listener = desktop.PanelOf(2);
    auto* panel = dynamic_cast<zelvo::GUIPlayer*>(desktop.PanelOf(3));
    if (panel == nullptr || panel->Engine() == nullptr) return 1;
    in->move(2, 40);
    listener->move(130, 40);
    panel->move(280, 40);
    zelvo::MidiModul::ConnectOutput(in->Module(), listener->Module(), zelvo::kKindNotes, zelvo::kInputSignal,
                                    0);
    zelvo::MidiModul::ConnectOutput(listener->Module(), panel->Module(), zelvo::kKindListenerToPlayer,
                                    zelvo::kInputListener, 0);

    // Three tracks: the first and third collapsed without their algorithm areas, the second
    // expanded with four chord voices, its chord area and its algorithm area.
    zelvo::DatPlayer& player = *panel->Engine();
    while (player.TrackCount.Load() < 3)
        if (player.AddTrack() == nullptr) return 1;
    for (int i = 0; i < 3; ++i) {
        zelvo::DatOnePlayerTrack& t = *player.Tracks[static_cast<size_t>(i)];
        t.PanelExpanded = i == 1 ? 1 : 0;
        t.AlgorithmEditorOpen = i == 1 ? 1 : 0;
    }
    zelvo::DatOnePlayerTrack& shown = *player.Tracks[1];
    shown.Name = "Chords";
    shown.ChordsOn = 1;
    shown.SetVoiceCount(4);
    shown.ChordAreaShown = 1;

    panel->OpenEditor();
    zelvo::TPlayerEdit* editor = panel->Editor;
    if (editor == nullptr) return 1;
    editor->move(0, 0);
    QTest::qWait(300);

    // The real-time control editor of the expanded track's "Play Speed".
    auto* trackPanel = static_cast<zelvo::EinSpurFeld*>(shown.Panel);
    zelvo::PlayerEditRemoteButton* speed = nullptr;
    if (trackPanel != nullptr)
        for (QWidget* w : trackPanel->findChildren<QWidget*>())
            if (auto* b = dynamic_cast<zelvo::PlayerEditRemoteButton*>(w);
                b != nullptr && b->Parameter() != nullptr && b->Parameter()->name == "Play Speed")
                speed = b;
    if (speed != nullptr) QTest::mouseClick(speed, Qt::LeftButton);
    // Below the player editor, so that both show.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* remote = dynamic_cast<zelvo::RealTimeControlEditor*>(w);
            remote != nullptr && remote->isVisible())
            remote->move(0, editor->height() + 10);
    QTest::qWait(500);
    qInfo("editor: %dx%d, caption \"%s\", %d panels, real-time control editor %s", editor->width(),
          editor->height(), qUtf8Printable(editor->windowTitle()), player.TrackCount.Load(),
          speed != nullptr ? "opened" : "not found");
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    if (!shot.save(path)) return 1;
    // The next pictures show the other editors alone.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &desktop && w->isVisible()) w->hide();
    if (!ShowModifierEditor(desktop, Beside(path, "-modifier"))) return 1;
    return ShowChordsEditor(desktop, Beside(path, "-chords")) ? 0 : 1;
}
