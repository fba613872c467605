// The program: the application and its main window, whose constructor starts the engine.
#include <QApplication>
#include <filesystem>

#include "AudioDrivers.h"
#include "Clock.h"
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

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    zelvo::SystemClock clock;
    zelvo::QtUserDialogs dialogs;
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
    zelvo::TZelvoDesktop::Options options;
    options.clock = &clock;
    options.dialogs = &dialogs;
    options.devices = &devices;
    options.audioDrivers = &audioDrivers;
    options.base = std::filesystem::current_path();  // the folders lie beneath it
    zelvo::TZelvoDesktop desktop(options);
    dialogs.SetParent(&desktop);
    desktop.show();
    return app.exec();
}
