// Builds a room as a user does (In -> Listener -> Player from the menu), gives the Player
// three tracks, the second expanded with four chord voices, its chord area and its
// play-algorithm area shown, opens the player editor and the real-time control editor of
// that track's "Play Speed", and saves a picture of the screen: for looking at both under a
// virtual X server. Then it adds a MidiChords and opens its editor, saved beside the first
// picture.
// Usage: zelvo_player_editor_screenshot out.png [parameter]
//        (a screen of 1900 x 1600 shows both) writes out.png, out-editor.png (the player
//        editor alone) and out-chords.png; the real-time control editor is that of
//        `parameter` ("Play Speed" when none is named): the expanded track's first of that
//        name, else the player's ("Global Active").
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <string>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinSpurFeld.h"
#include "GUIPlayMidiChords.h"
#include "GUIPlayer.h"
#include "ListenerTables.h"
#include "PlayerEditRemoteButton.h"
#include "ReceiveParameter.h"
#include "ScreenshotSupport.h"
#include "TGUIChordsEdit.h"
#include "TPlayerEdit.h"
#include "TZelvoDesktop.h"
#include "ToolDesktop.h"

namespace {

using zelvo::test::Choose;
using zelvo::test::SaveWindows;

// "dir/out.png" and "-chords": "dir/out-chords.png".
QString Beside(const QString& path, const char* suffix) {
    const QFileInfo f(path);
    return f.dir().filePath(f.completeBaseName() + QString::fromLatin1(suffix) + ".png");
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
    zelvo::test::ToolDesktop tool(ZELVO_ACCESSORIES_DIR, {"Zelvo2"}, zelvo::test::ListenerTableNames());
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
    // The editor alone first, as it fits the screen.
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!SaveWindows(Beside(path, "-editor"), {editor})) return 1;

    // The real-time control editor of the parameter named, the expanded track's first.
    const std::string name = argc > 2 ? argv[2] : "Play Speed";
    auto* trackPanel = static_cast<zelvo::EinSpurFeld*>(shown.Panel);
    zelvo::PlayerEditRemoteButton* speed = nullptr;
    for (QWidget* within : {static_cast<QWidget*>(trackPanel), static_cast<QWidget*>(editor)})
        if (within != nullptr && speed == nullptr)
            for (QWidget* w : within->findChildren<QWidget*>())
                if (auto* b = dynamic_cast<zelvo::PlayerEditRemoteButton*>(w);
                    speed == nullptr && b != nullptr && b->Parameter() != nullptr &&
                    b->Parameter()->name == name)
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
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    if (!shot.save(path)) return 1;
    // The next picture shows the chords editor alone.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &desktop && w->isVisible()) w->hide();
    return ShowChordsEditor(desktop, Beside(path, "-chords")) ? 0 : 1;
}
