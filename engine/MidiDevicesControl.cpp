#include "MidiDevicesControl.h"

#include <algorithm>
#include <cstdio>

#include "ZelvoEngine.h"

namespace zelvo {

MidiDevicesControl::MidiDevicesControl(ZelvoEngine& engine, MidiDevices& devices)
    : engine_(engine), devices_(devices) {
    engine_.OpenMidiDevicesHook = [this] { OpenMidiDevices(); };
    engine_.CloseMidiDevicesHook = [this] { CloseMidiDevices(); };
}

MidiDevicesControl::~MidiDevicesControl() {
    engine_.OpenMidiDevicesHook = nullptr;
    engine_.CloseMidiDevicesHook = nullptr;
    CloseAllDevices();
    ReportLeftOutChords();
}

std::vector<std::string> MidiDevicesControl::InputNames() {
    ReportLeftOutChords();
    return devices_.InputNames();
}

std::vector<std::string> MidiDevicesControl::OutputNames() {
    ReportLeftOutChords();
    return devices_.OutputNames();
}

void MidiDevicesControl::ReportLeftOutChords() {
    // Where a musician starting from a terminal sees it, beside the input the MIDI layer lost.
    const int32_t leftOut = engine_.ChordsLeftOut.load(std::memory_order_relaxed);
    if (leftOut == reportedLeftOut_) return;
    std::fprintf(stderr,
                 "Zelvo2: %d notes went on without their chord so far: the input came faster than chords "
                 "were found\n",
                 leftOut);
    reportedLeftOut_ = leftOut;
}

void MidiDevicesControl::OpenMidiDevices() {
    if (!inputOpen_) {
        // Output device 0, unless an output is open: reopening would cut the connections
        // other programs made to the program's own port, and a device an Out module chose
        // stays chosen when another module is made.
        const auto outputs = devices_.OutputNames();
        if (output_ != nullptr) {
            const int now = EntryOf(outputs, outputName_, outputOccurrence_);
            if (now >= 0) outputIndex_ = now;
        } else if (!outputs.empty()) {
            OpenOutputEntry(outputs, 0);
        }

        const auto names = devices_.InputNames();
        const int n = std::min(kMaxInputDevicesSearched, static_cast<int>(names.size()));
        int found = -1;
        for (int i = 0; i < n && found < 0; ++i) {
            if (SameDeviceName(names[static_cast<size_t>(i)], MidiInDeviceName)) found = i;
        }
        ZelvoEngine& engine = engine_;
        if (found >= 0 && devices_.OpenInput(found, [&engine](uint32_t packed, int64_t waited) {
                engine.MidiInCallback(packed, waited);
            })) {
            inputOpen_ = true;
        } else {
            StartupProblem = kProblemMidiInput;
        }
    }
    if (ReplaceStreamRecordIfNoDriver) ReplaceStreamRecordIfNoDriver();
}

void MidiDevicesControl::CloseMidiDevices() {
    if (inputOpen_) {
        // The input first: no key pressed meanwhile can start a note the closing output cuts.
        CloseInput();
        CloseOutputEndingNotes();
    }
    if (StopRunningDriver) StopRunningDriver();
}

void MidiDevicesControl::CloseAllDevices() {
    CloseInput();
    CloseOutputEndingNotes();
}

void MidiDevicesControl::CloseInput() {
    if (!inputOpen_) return;
    devices_.CloseInput();
    inputOpen_ = false;
    ForgetInputNotes();
}

void MidiDevicesControl::ForgetInputNotes() {
    // Only a release whose Note-On was counted counts, so the held-key count stays true.
    engine_.HeldInputNotes.fetch_sub(engine_.OutputSchedule.ForgetInputNotes(), std::memory_order_relaxed);
}

void MidiDevicesControl::CloseOutputEndingNotes() {
    if (output_ == nullptr) return;
    engine_.OutputSchedule.FlushAll();
    MidiOutPort* old = output_;
    engine_.OutputSchedule.SetOutput(nullptr);
    output_ = nullptr;
    outputIndex_ = -1;
    outputName_.clear();
    devices_.CloseOutput(old);
}

bool MidiDevicesControl::OpenInputNamed(const std::string& name) {
    const auto names = devices_.InputNames();
    const auto it = std::find_if(names.begin(), names.end(),
                                 [&name](const std::string& n) { return SameDeviceName(n, name); });
    if (it == names.end()) return false;
    ZelvoEngine& engine = engine_;
    return devices_.OpenInput(
        static_cast<int>(it - names.begin()),
        [&engine](uint32_t packed, int64_t waited) { engine.MidiInCallback(packed, waited); });
}

bool MidiDevicesControl::SelectInputDevice(const std::string& name) {
    // The same device chosen again keeps its held keys, whose releases will still come.
    // Another device's notes are forgotten before it opens, so none of its own can be.
    const bool sameDevice = inputOpen_ && SameDeviceName(name, MidiInDeviceName);
    if (sameDevice) {
        devices_.CloseInput();
        inputOpen_ = false;
    } else {
        CloseInput();
    }
    const bool chosen = OpenInputNamed(name);
    if (chosen) {
        MidiInDeviceName = name;
        inputOpen_ = true;
    } else if (!MidiInDeviceName.empty() && OpenInputNamed(MidiInDeviceName)) {
        inputOpen_ = true;
    }
    if (sameDevice && !inputOpen_) ForgetInputNotes();  // it went away
    return chosen;
}

bool MidiDevicesControl::SelectOutputDevice(int index) {
    const auto names = devices_.OutputNames();
    if (index < 0 || index >= static_cast<int>(names.size())) return false;
    return OpenOutputEntry(names, index);
}

bool MidiDevicesControl::SelectOutputDevice(const std::string& name, int occurrence) {
    const auto names = devices_.OutputNames();
    const int index = EntryOf(names, name, occurrence);
    return index >= 0 && OpenOutputEntry(names, index);
}

bool MidiDevicesControl::SelectStoredOutputDevice(const std::string& name) {
    const auto names = devices_.OutputNames();
    const int index = EntryOf(names, name, 0);
    if (index >= 0) return OpenOutputEntry(names, index);
    MidiOutPort* next = devices_.OpenAbsentOutput(name);
    if (next == nullptr) return false;
    UseOutput(next, EntryOf(devices_.OutputNames(), name, 0), name, 0);
    return true;
}

int MidiDevicesControl::EntryOf(const std::vector<std::string>& names, const std::string& name,
                                int occurrence) {
    for (int i = 0, seen = 0; i < static_cast<int>(names.size()); ++i) {
        if (names[static_cast<size_t>(i)] != name) continue;
        if (seen++ == occurrence) return i;
    }
    return -1;
}

int MidiDevicesControl::Occurrence(const std::vector<std::string>& names, int index) {
    if (index < 0 || index >= static_cast<int>(names.size())) return 0;
    const auto at = names.begin() + index;
    return static_cast<int>(std::count(names.begin(), at, *at));
}

// `names` is the list the devices were just asked for, so `index` means what it says.
bool MidiDevicesControl::OpenOutputEntry(const std::vector<std::string>& names, int index) {
    const std::string& name = names[static_cast<size_t>(index)];
    const int occurrence = Occurrence(names, index);
    MidiOutPort* next = devices_.OpenOutput(index);
    if (next == nullptr) return false;
    UseOutput(next, index, name, occurrence);
    return true;
}

void MidiDevicesControl::UseOutput(MidiOutPort* next, int index, const std::string& name, int occurrence) {
    MidiOutPort* old = output_;
    // After SetOutput returns no send can still be using the old port.
    engine_.OutputSchedule.SetOutput(next);
    output_ = next;
    outputIndex_ = index;
    outputName_ = name;
    outputOccurrence_ = occurrence;
    // Notes still sounding on the old device are left sounding, as users of a second
    // synthesizer expect; their pending note-offs go to the new device (the same one when
    // it was opened anew).
    if (old != nullptr) devices_.CloseOutputLeavingNotes(old);
}

}  // namespace zelvo
