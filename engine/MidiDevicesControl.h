#pragma once
// The one MIDI output and the one MIDI input of the program, opened and closed for the
// desktop and for the In and Out modules through the engine's device hooks. GUI thread
// only; the input callback runs on the device's thread and goes straight to the engine.
#include <functional>
#include <string>
#include <string_view>

#include "MidiDevices.h"
#include "SettingsFiles.h"

namespace zelvo {

class ZelvoEngine;

class MidiDevicesControl {
public:
    static constexpr int kMaxInputDevicesSearched = 20;
    static constexpr int kProblemMidiInput = 2;

    // Installs itself as the engine's device hooks; both must outlive every module.
    MidiDevicesControl(ZelvoEngine& engine, MidiDevices& devices);
    ~MidiDevicesControl();  // closes both devices and takes the hooks back
    MidiDevicesControl(const MidiDevicesControl&) = delete;
    MidiDevicesControl& operator=(const MidiDevicesControl&) = delete;

    void OpenMidiDevices();
    void CloseMidiDevices();

    // A device chosen later (an Out panel, a room file): the schedule takes the new port
    // under its mutex and the old one is closed after. False, keeping the open device,
    // when it does not open.
    bool SelectOutputDevice(int index);

    bool MidiInputOpen() const { return inputOpen_; }
    bool OutputOpen() const { return output_ != nullptr; }
    int OutputDevice() const { return output_ != nullptr ? outputIndex_ : -1; }

    std::string MidiInDeviceName;  // the saved input name
    int StartupProblem = 0;        // becomes 2 when the saved input is not found

    // The audio engine's part of opening and closing: a fresh stream record while no
    // driver runs, and stopping a running driver. Nothing until it exists.
    std::function<void()> ReplaceStreamRecordIfNoDriver;
    std::function<void()> StopRunningDriver;

private:
    ZelvoEngine& engine_;
    MidiDevices& devices_;
    MidiOutPort* output_ = nullptr;
    int outputIndex_ = -1;
    bool inputOpen_ = false;
};

}  // namespace zelvo
