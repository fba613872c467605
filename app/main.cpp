// The program, composed here: the platform stand-ins, the engine root, the module types
// each subsystem registers, then the main window on top.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>

#include "AudioDrivers.h"
#include "Clock.h"
#include "DesktopModuleTypes.h"
#include "EngineRoot.h"
#include "ModuleTypeRegistry.h"
#include "QtGuiNotifier.h"
#include "QtUserDialogs.h"
#include "TZelvoDesktop.h"
#ifdef ZELVO_WITH_MIDI
#include "RtMidiDevices.h"
#else
#include "MidiDevices.h"
#endif
#ifdef ZELVO_WITH_AUDIO
#include "RtAudioDrivers.h"
#endif

namespace {

// Ctrl+C in the terminal, a kill or a closed terminal end the program the way closing its
// window does: the main window's destructor then ends sounding notes before the MIDI
// output closes. A handler may do next to nothing, so it only writes a byte into a pipe
// that the GUI thread watches.
int stopPipe[2] = {-1, -1};
volatile sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int /*signal*/) {
    const int saved = errno;
    stopRequested = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(stopPipe[1], &byte, 1);
    errno = saved;
}

// Null when no pipe can be made; the signals then keep their default action.
std::unique_ptr<QSocketNotifier> QuitOnStopSignals() {
    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char bytes[16];
        while (read(stopPipe[0], bytes, sizeof bytes) > 0) {
        }
        // A message box open at start-up, before the event loop runs, would wait on.
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A second signal, while a hung shutdown is waited for, ends the program at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
    return notifier;
}

int Run(zelvo::QtUserDialogs& dialogs) {
    zelvo::SystemClock clock;
#ifdef ZELVO_WITH_MIDI
    zelvo::RtMidiDevices devices;
#else
    zelvo::VirtualMidiDevices devices;
#endif
#ifdef ZELVO_WITH_AUDIO
    zelvo::RtAudioDrivers audioDrivers;
#else
    zelvo::FixedAudioDrivers audioDrivers;
#endif
    zelvo::QtGuiNotifier notifier;

    zelvo::EngineRoot::Options options;
    options.clock = &clock;
    options.notifier = &notifier;
    options.dialogs = &dialogs;
    options.devices = &devices;
    options.base = std::filesystem::current_path();  // the folders lie beneath it
    zelvo::EngineRoot root(options);

    zelvo::ModuleTypeRegistry types;
    zelvo::RegisterEngineModuleTypes(types);
    zelvo::RegisterDesktopPanels(types);

    zelvo::TZelvoDesktop desktop(root, types, dialogs, &audioDrivers);
    notifier.SetTarget(&desktop);
    dialogs.SetParent(&desktop);
    // A stop asked for during start-up (its message boxes) ends the program right here.
    if (stopRequested != 0) return 0;
    desktop.show();
    const int code = QApplication::exec();
    notifier.SetTarget(nullptr);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::unique_ptr<QSocketNotifier> stopNotifier = QuitOnStopSignals();
    zelvo::QtUserDialogs dialogs;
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
