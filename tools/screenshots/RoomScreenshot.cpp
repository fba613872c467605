// Starts the main window as the program does, puts a few panels on the first room, wires
// them, lights a meter and saves a picture of the whole screen: for looking at the desktop
// under a virtual X server. Usage: zelvo_room_screenshot out.png
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "Connectors.h"
#include "InOutPanels.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "ToolDesktop.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QApplication app(argc, argv);
    zelvo::test::ToolDesktop tool(ZELVO_ACCESSORIES_DIR, {"Zelvo2", "Synth A", "Synth B"});
    zelvo::TZelvoDesktop& desktop = tool.Desktop();
    if (!zelvo::test::ShowWithFirstRoom(desktop)) return 1;

    desktop.MenuItem(QStringLiteral("Audio/Midi In"))->trigger();
    desktop.MenuItem(QStringLiteral("Audio/Midi Out"))->trigger();
    auto* in = desktop.PanelOf(1);
    auto* out = desktop.PanelOf(2);
    auto* thru = desktop.CreateModulePanel(zelvo::kTypeThru, desktop.ActiveRoom);
    thru->move(300, 40);
    auto* thru2 = desktop.CreateModulePanel(zelvo::kTypeThru, desktop.ActiveRoom);
    thru2->move(420, 300);
    zelvo::MidiModul::ConnectOutput(in->Module(), thru->Module(), zelvo::kKindNotes, zelvo::kInputSignal, 0);
    zelvo::MidiModul::ConnectOutput(thru->Module(), out->Module(), zelvo::kKindNotes, zelvo::kInputSignal, 0);
    zelvo::MidiModul::ConnectOutput(in->Module(), out->Module(), zelvo::kKindNotes, zelvo::kInputControl, 0);
    zelvo::MidiModul::ConnectOutput(in->Module(), thru2->Module(), zelvo::kKindAudioFromIn,
                                    zelvo::kInputSignal, 0);
    thru2->ModulSelect(Qt::NoModifier);
    out->Module()->QueueMeter(zelvo::kMeterSignalInput, 100, tool.EngineClock().EngineTick() + 400, 3);
    desktop.ActiveRoom->RedrawAllWires();
    QTest::qWait(600);  // a few meter refreshes from the slow thread

    // With no window manager under the virtual server the caption is not drawn; say it.
    qInfo("caption: %s", qUtf8Printable(desktop.windowTitle()));
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    // What the eye checks, in numbers: sizes and colours of the panels and the room.
    auto report = [&](const char* what, QWidget* w) {
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        const QColor c = shot.toImage().pixelColor(r.left() + r.width() / 2, r.bottom() - 3);
        qInfo("%s: %dx%d at (%d,%d) in the room, colour #%02x%02x%02x", what, w->width(), w->height(), w->x(),
              w->y(), c.red(), c.green(), c.blue());
    };
    report("In panel", in);
    report("Out panel", out);
    report("Thru panel", thru);
    report("Thru panel (selected)", thru2);
    report("room", desktop.ActiveRoom->PaintBox1());
    const QString file = QString::fromLocal8Bit(argv[1]);
    // A closer look at the panels, twice the size.
    const QRect panels(desktop.ActiveRoom->PaintBox1()->mapToGlobal(QPoint(0, 0)), QSize(820, 420));
    shot.copy(panels).scaled(panels.size() * 2).save(QString(file).replace(".png", "-zoom.png"));
    return shot.save(file) ? 0 : 1;
}
