// The program: the application and its main window, whose constructor starts the engine.
#include <QApplication>
#include <filesystem>

#include "Clock.h"
#include "QtUserDialogs.h"
#include "TZelvoDesktop.h"
#ifdef ZELVO_WITH_MIDI
#include "RtMidiDevices.h"
#else
#include "MidiDevices.h"
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    zelvo::SystemClock clock;
    zelvo::QtUserDialogs dialogs;
#ifdef ZELVO_WITH_MIDI
    zelvo::RtMidiDevices devices;
#else
    zelvo::VirtualMidiDevices devices;
#endif
    zelvo::TZelvoDesktop::Options options;
    options.clock = &clock;
    options.dialogs = &dialogs;
    options.devices = &devices;
    options.base = std::filesystem::current_path();  // the folders lie beneath it
    zelvo::TZelvoDesktop desktop(options);
    dialogs.SetParent(&desktop);
    desktop.show();
    return app.exec();
}
