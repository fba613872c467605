#pragma once
// The MIDI devices of the running system: the JACK server's MIDI ports where one runs and
// the ALSA sequencer's where /dev/snd/seq exists, behind the program's own port, which
// stands first in each list so that output device 0 opens without any MIDI hardware.
// A system that does not answer simply has no devices; with neither, MissingSystem says
// how to get one. Threads: GUI thread; the input callback runs on RtMidi's thread (the
// JACK process thread or the ALSA reader).
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "MidiBytes.h"
#include "MidiDevices.h"

class RtMidiIn;

namespace zelvo {

enum class MidiSystem { Jack, Alsa };

struct RtMidiSetup {
    std::string programName = "Zelvo2";  // client and own-port name, and the list entry
    std::string sequencerDevice = "/dev/snd/seq";
    bool useJack = true;
    bool useAlsa = true;
};

// The name a port is listed, saved and compared by. The ALSA sequencer ends its names in
// " client:port" numbers, which change with the order devices are plugged in, so a saved
// name would stop matching after a replug: they are left off. JACK names stay whole.
std::string ListedPortName(MidiSystem system, const std::string& port);

class RtMidiDevices final : public MidiDevices {
public:
    explicit RtMidiDevices(RtMidiSetup setup = {});
    ~RtMidiDevices() override;  // closes whatever is still open
    RtMidiDevices(const RtMidiDevices&) = delete;
    RtMidiDevices& operator=(const RtMidiDevices&) = delete;

    std::vector<std::string> InputNames() override;
    std::vector<std::string> OutputNames() override;
    // Neither JACK nor the ALSA sequencer answered: what to start or load to get one.
    std::string MissingSystem() override;
    MidiOutPort* OpenOutput(int index) override;
    void CloseOutput(MidiOutPort* port) override;
    void CloseOutputLeavingNotes(MidiOutPort* port) override;
    bool OpenInput(int index, InputCallback callback) override;
    void CloseInput() override;

    // The systems that answered at the last look.
    bool JackAvailable() const { return jack_; }
    bool AlsaAvailable() const { return alsa_; }
    // Messages the input dropped: everything but complete channel messages; any thread.
    int DroppedInput() const { return dropped_.load(std::memory_order_relaxed); }

    // What RtMidi's input thread calls, with the bytes of one received message; any cut of
    // the port's byte stream will do.
    void ReceiveBytes(const uint8_t* bytes, size_t size);

private:
    struct Entry {
        MidiSystem system = MidiSystem::Jack;
        bool own = false;  // the program's own virtual port
        std::string port;  // the system's port name, for the others; opened by it
        std::string name;  // as listed
    };

    void LookForSystems();
    void Close(MidiOutPort* port, bool silence);
    std::vector<Entry> Scan(bool input);
    class OutputPort;

    RtMidiSetup setup_;
    bool jack_ = false;
    bool alsa_ = false;
    std::vector<Entry> inputs_;
    std::vector<Entry> outputs_;
    bool inputsListed_ = false;
    bool outputsListed_ = false;
    std::vector<std::unique_ptr<OutputPort>> openOutputs_;
    std::unique_ptr<RtMidiIn> input_;
    InputCallback callback_;
    MidiStreamParser stream_;  // the open input's; only RtMidi's input thread feeds it
    std::atomic<int> dropped_{0};
    std::atomic<int> inputErrors_{0};
};

}  // namespace zelvo
