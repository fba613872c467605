// Starts the main window as the program does, puts a few panels on the first room, wires
// them, lights a meter and saves a picture of the whole screen: for looking at the desktop
// under a virtual X server. Usage: zelvo_room_screenshot out.png
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "Clock.h"
#include "Connectors.h"
#include "InOutPanels.h"
#include "QtUserDialogs.h"
#include "Random.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QApplication app(argc, argv);
    zelvo::Random::SeedFromClock();
    zelvo::SystemClock clock;
    zelvo::QtUserDialogs dialogs;
    zelvo::TZelvoDesktop::Options options;
    options.clock = &clock;
    options.dialogs = &dialogs;
    zelvo::TZelvoDesktop desktop(options);
    desktop.MidiOutputNames = [] { return std::vector<std::string>{"Zelvo", "Synth A", "Synth B"}; };
    desktop.ReopenMidiOutput = [](int) {};
    dialogs.SetParent(&desktop);
    desktop.resize(1000, 700);
    desktop.show();
    if (!QTest::qWaitFor([&] { return desktop.RoomCounter >= 1; }, 5000)) return 1;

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
    out->Module()->QueueMeter(zelvo::kMeterSignalInput, 100, clock.EngineTick() + 400, 3);
    desktop.ActiveRoom->RedrawAllWires();
    QTest::qWait(600);  // a few meter refreshes from the slow thread

    // With no window manager under the virtual server the caption is not drawn; say it.
    qInfo("caption: %s", qUtf8Printable(desktop.windowTitle()));
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    return shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
