#pragma once
// The MIDI devices the engine opens by their position in the name lists. Threads: every
// operation on the GUI thread; the input callback runs on the input device's own thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MidiOutPort.h"

namespace zelvo {

class MidiDevices {
public:
    // Called on the input device's thread with status|channel, data1 << 8, data2 << 16;
    // only channel messages of the right length arrive. `waitedMicros`: how long the
    // message waited at the device before the thread took it (0 where it is not known).
    using InputCallback = std::function<void(uint32_t packed, int64_t waitedMicros)>;

    virtual ~MidiDevices() = default;

    // Names in list order; the position is the index the open calls take. Each call looks
    // at the system afresh.
    virtual std::vector<std::string> InputNames() = 0;
    virtual std::vector<std::string> OutputNames() = 0;
    // Empty while a MIDI system answers. Otherwise what is missing and how to get it, in
    // words for the user; as found when a list was last asked for.
    virtual std::string MissingSystem() = 0;

    // Null when the index is out of range or the device refuses. The port stays valid
    // until CloseOutput; several may be open at once (a new one before the old one goes).
    virtual MidiOutPort* OpenOutput(int index) = 0;
    // An output on a device that is not listed now (a room names it): it is reached when
    // it comes, and listed as Absent() until then. Null where devices cannot wait for one
    // another, or for a name that cannot be such a device.
    virtual MidiOutPort* OpenAbsentOutput(const std::string& /*name*/) { return nullptr; }
    // Silences the device (all notes off on every channel) and closes it. Nobody may be
    // sending on it any more. Null is ignored.
    virtual void CloseOutput(MidiOutPort* port) = 0;
    // Closes it without silencing: notes sounding on the device keep sounding (another
    // device was chosen while they played). Null is ignored.
    virtual void CloseOutputLeavingNotes(MidiOutPort* port) = 0;

    // A listed entry that is still the user's choice but whose device is gone for now; it
    // is reached again by itself when it returns.
    virtual bool Absent(const std::string& /*name*/) { return false; }

    // One input at a time: opening another closes the first. False on failure.
    virtual bool OpenInput(int index, InputCallback callback) = 0;
    // When it returns, no callback runs and none will.
    virtual void CloseInput() = 0;
};

// An output of the virtual devices: records what it is sent, and stays readable after
// it was closed.
class VirtualMidiOutput final : public MidiOutPort {
public:
    void SendShortMessage(uint32_t packed) override {
        sent.push_back(packed);
        if (!open) ++sentAfterClose;
    }
    std::vector<uint32_t> sent;
    int sentAfterClose = 0;  // a device that is closed hears nothing: always 0
    int index = -1;
    std::string name;  // the list entry it was opened as
    bool open = true;
    bool reset = false;  // set by CloseOutput
};

// In-process device pair for engine tests: names are set by the test, the input is fed
// by hand, every output records what it was sent. Single-threaded: Feed runs the
// callback on the caller's thread.
class VirtualMidiDevices final : public MidiDevices {
public:
    explicit VirtualMidiDevices(std::vector<std::string> inputList = {"Zelvo2"},
                                std::vector<std::string> outputList = {"Zelvo2"})
        : inputNames(std::move(inputList)), outputNames(std::move(outputList)) {}

    std::vector<std::string> InputNames() override { return inputNames; }
    std::vector<std::string> OutputNames() override { return outputNames; }
    std::string MissingSystem() override { return missingSystem; }
    bool Absent(const std::string& name) override { return absent.contains(name); }

    MidiOutPort* OpenOutput(int index) override {
        if (index < 0 || index >= static_cast<int>(outputNames.size()) || refuseOutputs) return nullptr;
        outputs.push_back(std::make_unique<VirtualMidiOutput>());
        outputs.back()->index = index;
        outputs.back()->name = outputNames[static_cast<size_t>(index)];
        return outputs.back().get();
    }
    // Waits when `waitForAbsent`: the name is listed, marked absent, as the JACK devices do.
    MidiOutPort* OpenAbsentOutput(const std::string& name) override {
        if (!waitForAbsent || refuseOutputs || name.empty()) return nullptr;
        outputNames.push_back(name);
        absent.insert(name);
        return OpenOutput(static_cast<int>(outputNames.size()) - 1);
    }
    void CloseOutput(MidiOutPort* port) override { Close(port, true); }
    void CloseOutputLeavingNotes(MidiOutPort* port) override { Close(port, false); }

    bool OpenInput(int index, InputCallback callback) override {
        CloseInput();
        if (index < 0 || index >= static_cast<int>(inputNames.size()) || refuseInputs) return false;
        callback_ = std::move(callback);
        openInput = index;
        ++inputOpens;
        return true;
    }
    void CloseInput() override {
        if (openInput < 0) return;
        callback_ = nullptr;
        openInput = -1;
        ++inputCloses;
    }

    // Plays the device: a message arriving at the open input, taken `waitedMicros` after
    // it arrived. False when none is open.
    bool Feed(uint32_t packed, int64_t waitedMicros = 0) {
        if (!callback_) return false;
        callback_(packed, waitedMicros);
        return true;
    }

    int OpenOutputCount() const {
        int n = 0;
        for (const auto& o : outputs) n += o->open ? 1 : 0;
        return n;
    }
    // The last output opened (open or closed), or null.
    VirtualMidiOutput* LastOutput() const { return outputs.empty() ? nullptr : outputs.back().get(); }

    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    std::string missingSystem;     // a machine without any MIDI system says what is missing
    std::set<std::string> absent;  // listed names whose device is gone for now
    bool refuseOutputs = false;
    bool waitForAbsent = false;  // OpenAbsentOutput waits for the named device
    bool refuseInputs = false;
    std::vector<std::unique_ptr<VirtualMidiOutput>> outputs;  // every one ever opened
    int outputCloses = 0;
    int openInput = -1;
    int inputOpens = 0;
    int inputCloses = 0;

private:
    void Close(MidiOutPort* port, bool silence) {
        for (auto& o : outputs) {
            if (o.get() == port && o->open) {
                o->reset = silence;
                o->open = false;
                ++outputCloses;
            }
        }
    }

    InputCallback callback_;
};

}  // namespace zelvo
