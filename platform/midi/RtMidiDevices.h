#pragma once
// The ALSA sequencer's MIDI devices, where /dev/snd/seq exists, behind the program's own
// port, which stands first in each list so that output device 0 opens without any MIDI
// hardware. Without a sequencer there are no devices and MissingSystem says how to get
// one. JACK has a client of its own (platform/jack), which lists these after its ports.
// Threads: GUI thread; the input callback runs on RtMidi's ALSA reader thread.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "MidiBytes.h"
#include "MidiDevices.h"

class RtMidiIn;

namespace zelvo {

struct RtMidiSetup {
    std::string programName = "Zelvo2";  // client and own-port name, and the list entry
    std::string sequencerDevice = "/dev/snd/seq";
    bool useAlsa = true;
};

// How long each message of an input waited before the input thread took it, from the gaps
// between their arrivals that the device reports and the times they are taken. A message
// never waits less than nothing: whenever the thread has kept up, the count starts afresh,
// so the device's clock and ours drift apart at most while the thread is behind.
class InputWaits {
public:
    // The message taken at `takenMicros`, `gapSeconds` after the one before it arrived.
    int64_t Taken(int64_t takenMicros, double gapSeconds);
    void Reset() { any_ = false; }

private:
    bool any_ = false;
    int64_t lastTaken_ = 0;
    int64_t wait_ = 0;
};

// The name a port is listed, saved and compared by. The ALSA sequencer ends its names in
// " client:port" numbers, which change with the order devices are plugged in, so a saved
// name would stop matching after a replug: they are left off.
std::string ListedPortName(const std::string& port);

class RtMidiDevices final : public MidiDevices {
public:
    explicit RtMidiDevices(RtMidiSetup setup = {});
    ~RtMidiDevices() override;  // closes whatever is still open
    RtMidiDevices(const RtMidiDevices&) = delete;
    RtMidiDevices& operator=(const RtMidiDevices&) = delete;

    std::vector<std::string> InputNames() override;
    std::vector<std::string> OutputNames() override;
    // No usable sequencer: what to start or load to get a MIDI system.
    std::string MissingSystem() override;
    MidiOutPort* OpenOutput(int index) override;
    void CloseOutput(MidiOutPort* port) override;
    void CloseOutputLeavingNotes(MidiOutPort* port) override;
    bool OpenInput(int index, InputCallback callback) override;
    void CloseInput() override;

    // Whether the sequencer was there at the last look.
    bool AlsaAvailable() const { return alsa_; }
    // Messages the input dropped: everything but complete channel messages; any thread.
    int DroppedInput() const { return dropped_.load(std::memory_order_relaxed); }

    // What RtMidi's input thread calls, with the bytes of one received message (any cut of
    // the port's byte stream will do) and the time since the one before it arrived.
    void ReceiveBytes(const uint8_t* bytes, size_t size, double gapSeconds = 0.0);

private:
    struct Entry {
        bool own = false;  // the program's own virtual port
        std::string port;  // the system's port name, for the others; opened by it
        std::string name;  // as listed
    };

    void LookForSequencer();
    void Close(MidiOutPort* port, bool silence);
    std::vector<Entry> Scan(bool input);
    class OutputPort;

    RtMidiSetup setup_;
    bool alsa_ = false;
    std::vector<Entry> inputs_;
    std::vector<Entry> outputs_;
    bool inputsListed_ = false;
    bool outputsListed_ = false;
    std::vector<std::unique_ptr<OutputPort>> openOutputs_;
    std::unique_ptr<RtMidiIn> input_;
    InputCallback callback_;
    MidiStreamParser stream_;  // the open input's; only RtMidi's input thread feeds it
    InputWaits waits_;         // the same
    std::atomic<int> dropped_{0};
    std::atomic<int> inputErrors_{0};
};

}  // namespace zelvo
