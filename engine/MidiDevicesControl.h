#pragma once
// The one MIDI output and the one MIDI input of the program, opened and closed for the
// desktop and for the In and Out modules through the engine's device hooks. GUI thread
// only; the input callback runs on the device's thread and goes straight to the engine.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
    // Closes every device (CloseAllDevices), takes the hooks back and reports the chords
    // left out.
    ~MidiDevicesControl();
    MidiDevicesControl(const MidiDevicesControl&) = delete;
    MidiDevicesControl& operator=(const MidiDevicesControl&) = delete;

    void OpenMidiDevices();
    // Deleting an In module: both devices close only when the input is open; otherwise the
    // output stays, so the Out modules keep playing. A running audio driver stops either way.
    void CloseMidiDevices();
    // Shutdown: both devices close, whatever is open. Before the output goes, sounding notes
    // end and every channel's pedal is released (T2Fahrplan::FlushAll). Idempotent.
    void CloseAllDevices();

    // Entry `index` of the output list as the system has it now, opened anew even when it
    // is the open device: a device that went away and came back is reached again only
    // through a new port. The schedule takes the new port under its mutex and the old one
    // is closed after. False, keeping the open device, when it does not open.
    bool SelectOutputDevice(int index);
    // An entry of a list read earlier (an Out panel's, a room file's): positions move as
    // devices come and go, so the device is found again by its name, the `occurrence`-th
    // entry of that name when identical devices share it; opened anew as above. False,
    // keeping the open device, when it is not there any more or does not open.
    bool SelectOutputDevice(const std::string& name, int occurrence);
    // A device a room stores by its name: opened anew when listed; otherwise, where the
    // devices can wait for it, chosen while absent and reached when it comes. False,
    // keeping the open device, when neither.
    bool SelectStoredOutputDevice(const std::string& name);
    // How many entries before `index` carry the same name.
    static int Occurrence(const std::vector<std::string>& names, int index);
    // The position of the `occurrence`-th entry called `name`; -1 when there is none.
    static int EntryOf(const std::vector<std::string>& names, const std::string& name, int occurrence);

    // The settings dialog's choice of input. The system is asked afresh and the device is
    // found by name, since ports come and go. On failure the last accepted device is
    // opened again (when it is still there) and false returned; MidiInputOpen() always
    // says whether an input is open.
    bool SelectInputDevice(const std::string& name);
    // The lists as the system has them now. Chords left out since the last list was read
    // (ZelvoEngine::ChordsLeftOut) are reported on stderr first, as lost input is.
    std::vector<std::string> InputNames();
    std::vector<std::string> OutputNames();
    // Empty while a MIDI system answers; otherwise what is missing and how to get it, in
    // the user's words, as the devices found it when last asked.
    std::string MissingSystem() { return devices_.MissingSystem(); }
    // A listed device that is still chosen but gone for now.
    bool Absent(const std::string& name) { return devices_.Absent(name); }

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
    bool OpenInputNamed(const std::string& name);
    // Says on stderr how many notes went without their chord so far, when that changed.
    void ReportLeftOutChords();
    // Closes an open input; the keys held on it can never be released now, so their notes end.
    void CloseInput();
    void ForgetInputNotes();
    void CloseOutputEndingNotes();
    bool OpenOutputEntry(const std::vector<std::string>& names, int index);
    void UseOutput(MidiOutPort* next, int index, const std::string& name, int occurrence);

    ZelvoEngine& engine_;
    MidiDevices& devices_;
    MidiOutPort* output_ = nullptr;
    int outputIndex_ = -1;  // in the list at the last choice
    std::string outputName_;
    int outputOccurrence_ = 0;
    bool inputOpen_ = false;
    int32_t reportedLeftOut_ = 0;
};

}  // namespace zelvo
