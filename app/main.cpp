// The program, composed here: the platform stand-ins, the engine root, the module types
// each subsystem registers, then the main window on top.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "Clock.h"
#include "EngineRoot.h"
#include "ModuleTypeRegistry.h"
#include "ProgramModuleTypes.h"
#include "ProgramPanels.h"
#include "QtGuiNotifier.h"
#include "QtUserDialogs.h"
#include "StopSignals.h"
#include "TZelvoDesktop.h"
#ifdef ZELVO_WITH_MIDI
#include "JackAudioDriver.h"
#include "JackMidiDevices.h"
#else
#include "MidiDevices.h"
#endif
#ifdef ZELVO_WITH_AUDIO_DRIVERS
#include "AudioHookUp.h"
#include "JoinedDriverCatalog.h"
#include "RtAudioDriver.h"
#endif

namespace {

// Set in the environment, these let a script or a test run the program without a screen.
// ZELVO_REPORT_WINDOWS=1: each window, message box or dialog that opens is named on
// stderr, one line each, so the caller knows what is up. ZELVO_START_MENU: menu captions,
// separated by '|', chosen one after another once the first room exists, as a user would.
class WindowReporter final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (e->type() == QEvent::Show && w != nullptr && w->isWindow()) {
            QString text;
            if (auto* box = qobject_cast<QMessageBox*>(w)) text = box->text().replace('\n', "\\n");
            std::fprintf(stderr, "zelvo: shown %s \"%s\" \"%s\"%s\n", w->metaObject()->className(),
                         qPrintable(w->windowTitle()), qPrintable(text), w->isModal() ? " modal" : "");
        }
        return false;
    }
};

void ChooseMenuItemsOnceARoomExists(zelvo::TZelvoDesktop& desktop, const QString& captions) {
    auto* timer = new QTimer(&desktop);
    // One item a tick: an item that opens a modal dialog returns only when it closes, and
    // the ticks go on inside the dialog's own loop.
    QObject::connect(timer, &QTimer::timeout, &desktop,
                     [&desktop, timer, left = captions.split('|', Qt::SkipEmptyParts)]() mutable {
                         if (desktop.RoomCounter == 0) return;
                         if (left.isEmpty()) {
                             timer->stop();
                             return;
                         }
                         const QString caption = left.takeFirst();
                         if (QAction* a = desktop.MenuItem(caption)) {
                             a->trigger();
                         } else {
                             std::fprintf(stderr, "zelvo: no menu item \"%s\"\n", qPrintable(caption));
                         }
                     });
    timer->start(20);
}

int Run(zelvo::QtUserDialogs& dialogs) {
    zelvo::SystemClock clock;
#ifdef ZELVO_WITH_MIDI
    zelvo::JackMidiDevices::Setup midiSetup;
    // Said on the GUI thread, whatever the engine is doing; the program goes on.
    midiSetup.onServerGone = [&dialogs](const std::string& message) {
        QMetaObject::invokeMethod(
            qApp, [&dialogs, message] { dialogs.MessageBox(message, "JACK", zelvo::DialogButtons::Ok); },
            Qt::QueuedConnection);
    };
    zelvo::JackMidiDevices devices(midiSetup);
#else
    zelvo::VirtualMidiDevices devices;
#endif
    zelvo::QtGuiNotifier notifier;

    zelvo::EngineRoot::Options options;
    options.clock = &clock;
    options.notifier = &notifier;
    options.dialogs = &dialogs;
    options.devices = &devices;
    options.base = std::filesystem::current_path();  // the folders lie beneath it
#ifdef ZELVO_WITH_AUDIO_DRIVERS
    // The audio drivers: the program's own JACK client first, then the other systems'
    // devices. The hook-up outlives the root, whose shutdown stops the driver.
#ifdef ZELVO_WITH_MIDI
    zelvo::JackAudioDriverCatalog jackAudio(devices);
    zelvo::AsioDriverCatalog* jackDrivers = &jackAudio;
#else
    zelvo::AsioDriverCatalog* jackDrivers = nullptr;
#endif
    zelvo::RtAudioDriverCatalog otherAudio;
    zelvo::JoinedDriverCatalog audioDrivers({jackDrivers, &otherAudio});
    zelvo::AudioHookUp audio(audioDrivers);
    audio.Into(options);
    // A driver whose buffer size changed starts again from the GUI thread's event loop.
    audio.FollowDriverResets(
        [](std::function<void()> f) { QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection); });
#endif
    zelvo::EngineRoot root(options);

    zelvo::ModuleTypeRegistry types;
    zelvo::RegisterProgramModuleTypes(types);
    zelvo::RegisterProgramPanels(types);
    // Before the first room (every Midi Out module it makes owns a Modifier).
    types.SetUpEngine(root.Engine());

    zelvo::TZelvoDesktop desktop(root, types, dialogs);
    notifier.SetTarget(&desktop);
    dialogs.SetParent(&desktop);
    // A stop asked for during start-up (its message boxes) ends the program right here.
    if (zelvo::StopSignals::Requested()) return 0;
    const QString startMenu = qEnvironmentVariable("ZELVO_START_MENU");
    if (!startMenu.isEmpty()) ChooseMenuItemsOnceARoomExists(desktop, startMenu);
    desktop.show();
    const int code = QApplication::exec();
    notifier.SetTarget(nullptr);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A box with an empty title is titled after the program, not after its file.
    QApplication::setApplicationName(QStringLiteral("Zelvo\u00B2"));
    WindowReporter reporter;
    if (qEnvironmentVariableIntValue("ZELVO_REPORT_WINDOWS") != 0) app.installEventFilter(&reporter);
    zelvo::QtUserDialogs dialogs;
    // Ctrl+C in the terminal, a kill or a closed terminal end the program the way closing
    // its window does, whatever dialog is open: no dialog waits any more, and the main
    // window's destructor ends the notes before the MIDI output closes.
    const zelvo::StopSignals stop([&dialogs] { dialogs.Stop(); });
    try {
        return Run(dialogs);
    } catch (const std::exception& e) {
        // The main window is gone by now, its engine shut down in order.
        dialogs.SetParent(nullptr);
        dialogs.MessageBox(e.what(), "", zelvo::DialogButtons::Ok);
    } catch (...) {
        dialogs.SetParent(nullptr);
        dialogs.MessageBox("Unknown exception", "", zelvo::DialogButtons::Ok);
    }
    return 0;
}
