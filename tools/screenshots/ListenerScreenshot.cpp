// Builds a room as a user does (In -> Listener -> Out from the menu), plays a melody into the
// Listener, puts three parameter outputs on its panel with values sent through them, and
// saves a picture of the room with the panel and one of the parameter window: for looking
// at both under a virtual X server.
// Usage: zelvo_listener_screenshot panel.png window.png
#include <QApplication>
#include <QPixmap>
#include <QTest>

#include "DatListener.h"
#include "GUIListener.h"
#include "ListenerTables.h"
#include "Memory.h"
#include "MidiModul.h"
#include "ScreenshotSupport.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "ToolDesktop.h"

using zelvo::test::Choose;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    QApplication app(argc, argv);
    // Every table the Listener takes is in the folder: no dialog asks for one.
    zelvo::test::ToolDesktop tool(ZELVO_ACCESSORIES_DIR, {"Zelvo2", "Synth A"},
                                  zelvo::test::ListenerTableNames());
    zelvo::TZelvoDesktop& desktop = tool.Desktop();
    if (!zelvo::test::ShowWithFirstRoom(desktop)) return 1;
    if (!Choose(desktop, "Audio/Midi In") || !Choose(desktop, "Listener") ||
        !Choose(desktop, "Audio/Midi Out"))
        return 1;
    zelvo::GUIModul* in = desktop.PanelOf(1);
    auto* panel = dynamic_cast<zelvo::GUIListener*>(desktop.PanelOf(2));
    zelvo::GUIModul* out = desktop.PanelOf(3);
    if (panel == nullptr || panel->Listener() == nullptr) return 1;
    zelvo::DatListener& listener = *panel->Listener();
    in->move(2, 155);
    panel->move(180, 40);
    out->move(360, 155);
    zelvo::MidiModul::ConnectOutput(in->Module(), &listener, zelvo::kKindNotes, zelvo::kInputSignal, 0);

    // A melody, as the input would deliver it, then time for a few evaluations.
    zelvo::ZelvoEngine& engine = desktop.Engine();
    int id = 1;
    for (int pitch : {60, 64, 67, 72, 71, 67, 64, 62}) {
        zelvo::MidiChannelMessage on(engine.Now(), zelvo::kNoteOn, 1, pitch, 90, 0);
        on.noteId = id;
        listener.Receive(&on);
        QTest::qWait(150);
        zelvo::MidiChannelMessage off(engine.Now(), zelvo::kNoteOff, 1, pitch, 0, 0);
        off.noteId = id++;
        listener.Receive(&off);
        QTest::qWait(50);
    }
    QTest::qWait(500);

    // Three parameter outputs, the first wired to the Out module, each with a value sent.
    // One parameter output and the value it shows.
    struct Output {
        int parameter;
        const char* name;
        int value;
    };
    for (const Output& o : {Output{0, "AVERAGE PITCH (Main Evaluation)", 66}, Output{36, "SURPRISE", 1234},
                            Output{60, "NOTE ACTIVITY", 37}}) {
        listener.AddParameterOutput(o.parameter, o.name, 1, 20 + o.parameter);
        listener.SendParameterValue(
            zelvo::MidiChannelMessage(engine.Now(), zelvo::kController, 1, 20 + o.parameter, o.value, 0),
            o.parameter);
    }
    zelvo::MidiModul::ConnectOutput(&listener, out->Module(), zelvo::kKindIndexedBase, zelvo::kInputSignal,
                                    0);
    panel->Room()->RedrawAllWires();
    QTest::qWait(300);
    qInfo("panel: %dx%d, %d notes remembered, %d evaluations", panel->width(), panel->height(),
          listener.CurrentMemory()->WriteIndex.Load(), listener.EvaluationCount());
    bool ok = panel->Room()->grab().save(QString::fromLocal8Bit(argv[1]));

    panel->OpenEditor();
    QWidget* window = panel->WindowLink() != nullptr ? panel->WindowLink()->Window() : nullptr;
    if (window == nullptr) return 1;
    window->move(20, 20);
    QTest::qWait(300);
    qInfo("window: %dx%d, caption \"%s\"", window->width(), window->height(),
          qUtf8Printable(window->windowTitle()));
    ok = window->grab().save(QString::fromLocal8Bit(argv[2])) && ok;
    return ok ? 0 : 1;
}
