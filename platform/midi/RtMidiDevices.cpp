#include "RtMidiDevices.h"

#include <RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string_view>

#include "MidiBytes.h"

namespace zelvo {

namespace {

// Once a port is open, RtMidi's errors must not throw into an engine thread: count them.
void CountError(RtMidiError::Type /*type*/, const std::string& /*text*/, void* counter) {
    static_cast<std::atomic<int>*>(counter)->fetch_add(1, std::memory_order_relaxed);
}

std::string OwnPortName(const RtMidiSetup& setup, bool input) {
    return setup.programName + (input ? " In" : " Out");
}

// Ports of this program (any instance) are left out of the lists, so nobody wires the
// program's output back into its own input.
bool IsOwnPort(const std::string& port, const std::string& programName) {
    if (port.compare(0, programName.size(), programName) != 0) return false;
    const char next = port.size() > programName.size() ? port[programName.size()] : '\0';
    return next == ':' || next == '-';
}

// The port names one system offers for input or output; throws when it refuses.
template <class Client>
std::vector<std::string> PortsOf(const std::string& programName) {
    std::atomic<int> errors{0};
    Client client(RtMidi::LINUX_ALSA, programName);
    client.setErrorCallback(CountError, &errors);
    std::vector<std::string> ports;
    const unsigned n = client.getPortCount();
    for (unsigned i = 0; i < n; ++i) {
        std::string port = client.getPortName(i);
        if (!port.empty() && !IsOwnPort(port, programName)) ports.push_back(std::move(port));
    }
    return ports;
}

// Position of the named port in a client's current list; RtMidi numbers shift when
// ports come and go, so a port is found again by its name when it is opened.
int FindPort(RtMidi& client, const std::string& port) {
    const unsigned n = client.getPortCount();
    for (unsigned i = 0; i < n; ++i) {
        if (client.getPortName(i) == port) return static_cast<int>(i);
    }
    return -1;
}

void InputArrived(double deltaSeconds, std::vector<unsigned char>* message, void* self) {
    if (message == nullptr) return;
    static_cast<RtMidiDevices*>(self)->ReceiveBytes(message->data(), message->size(), deltaSeconds);
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

int64_t InputWaits::Taken(int64_t takenMicros, double gapSeconds) {
    if (!any_) {
        any_ = true;
        wait_ = 0;
    } else {
        const auto gap = static_cast<int64_t>(std::llround(std::clamp(gapSeconds, 0.0, 1e6) * 1e6));
        wait_ = std::max<int64_t>(0, wait_ + (takenMicros - lastTaken_) - gap);
    }
    lastTaken_ = takenMicros;
    return wait_;
}

std::string ListedPortName(const std::string& port) {
    const size_t space = port.rfind(' ');
    if (space == std::string::npos || space == 0) return port;
    const std::string_view numbers = std::string_view(port).substr(space + 1);
    const size_t colon = numbers.find(':');
    if (colon == std::string_view::npos || !AllDigits(numbers.substr(0, colon)) ||
        !AllDigits(numbers.substr(colon + 1))) {
        return port;
    }
    return port.substr(0, space);
}

class RtMidiDevices::OutputPort final : public MidiOutPort {
public:
    explicit OutputPort(std::unique_ptr<RtMidiOut> out) : out_(std::move(out)) {
        out_->setErrorCallback(CountError, &errors_);
    }
    // Under the output schedule's mutex, which also covers RtMidi's lack of locking.
    void SendShortMessage(uint32_t packed) override {
        std::array<uint8_t, 3> bytes{};
        const size_t n = EncodeShortMessage(packed, bytes);
        if (n > 0) out_->sendMessage(bytes.data(), n);
    }
    // What a device reset does: all notes off on every channel.
    void Silence() {
        for (int channel = 0; channel < 16; ++channel) {
            SendShortMessage(static_cast<uint32_t>(0xB0 | channel) | (123u << 8));
        }
    }
    void Close() { out_->closePort(); }

private:
    std::unique_ptr<RtMidiOut> out_;
    std::atomic<int> errors_{0};
};

RtMidiDevices::RtMidiDevices(RtMidiSetup setup) : setup_(std::move(setup)) {}

RtMidiDevices::~RtMidiDevices() {
    CloseInput();
    while (!openOutputs_.empty()) CloseOutput(openOutputs_.back().get());
}

void RtMidiDevices::LookForSequencer() {
    alsa_ = setup_.useAlsa && access(setup_.sequencerDevice.c_str(), R_OK | W_OK) == 0;
}

std::vector<RtMidiDevices::Entry> RtMidiDevices::Scan(bool input) {
    LookForSequencer();
    std::vector<Entry> list;
    if (!alsa_) return list;
    try {
        const auto ports =
            input ? PortsOf<RtMidiIn>(setup_.programName) : PortsOf<RtMidiOut>(setup_.programName);
        list.push_back({true, {}, setup_.programName});
        for (const auto& port : ports) list.push_back({false, port, ListedPortName(port)});
    } catch (const std::exception&) {
        alsa_ = false;  // a sequencer that refuses has no devices
        list.clear();
    }
    return list;
}

std::vector<std::string> RtMidiDevices::InputNames() {
    inputs_ = Scan(true);
    inputsListed_ = true;
    std::vector<std::string> names;
    for (const auto& e : inputs_) names.push_back(e.name);
    return names;
}

std::vector<std::string> RtMidiDevices::OutputNames() {
    outputs_ = Scan(false);
    outputsListed_ = true;
    std::vector<std::string> names;
    for (const auto& e : outputs_) names.push_back(e.name);
    return names;
}

std::string RtMidiDevices::MissingSystem() {
    if (!inputsListed_ && !outputsListed_) LookForSequencer();
    if (alsa_) return {};
    // A sequencer that is there but not ours to open wants permission, not a module.
    const std::string& seq = setup_.sequencerDevice;
    const std::string alsa =
        access(seq.c_str(), F_OK) == 0
            ? "or let your user open " + seq + " (join the group \"audio\", then log in again)"
            : "or load the ALSA sequencer (sudo modprobe snd-seq)";
    return "No MIDI system found.\nStart a JACK server (for example with qjackctl), " + alsa +
           ", then start Zelvo\u00B2 again.\nUntil then Zelvo\u00B2 runs without MIDI.";
}

MidiOutPort* RtMidiDevices::OpenOutput(int index) {
    if (!outputsListed_) OutputNames();
    if (index < 0 || index >= static_cast<int>(outputs_.size())) return nullptr;
    const Entry& e = outputs_[static_cast<size_t>(index)];
    try {
        auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, setup_.programName);
        if (e.own) {
            out->openVirtualPort(OwnPortName(setup_, false));
        } else {
            const int at = FindPort(*out, e.port);
            if (at < 0) return nullptr;
            out->openPort(static_cast<unsigned>(at), OwnPortName(setup_, false));
        }
        openOutputs_.push_back(std::make_unique<OutputPort>(std::move(out)));
        return openOutputs_.back().get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void RtMidiDevices::CloseOutput(MidiOutPort* port) {
    Close(port, true);
}

void RtMidiDevices::CloseOutputLeavingNotes(MidiOutPort* port) {
    Close(port, false);
}

void RtMidiDevices::Close(MidiOutPort* port, bool silence) {
    for (auto it = openOutputs_.begin(); it != openOutputs_.end(); ++it) {
        if (it->get() != port) continue;
        if (silence) (*it)->Silence();
        (*it)->Close();
        openOutputs_.erase(it);
        return;
    }
}

bool RtMidiDevices::OpenInput(int index, InputCallback callback) {
    CloseInput();
    if (!inputsListed_) InputNames();
    if (index < 0 || index >= static_cast<int>(inputs_.size()) || !callback) return false;
    const Entry& e = inputs_[static_cast<size_t>(index)];
    callback_ = std::move(callback);
    stream_.Reset();
    waits_.Reset();
    try {
        auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, setup_.programName);
        // Every byte reaches our own parser, which takes out what the engine does not want;
        // RtMidi's filters judge whole messages.
        in->ignoreTypes(false, false, false);
        in->setCallback(InputArrived, this);
        if (e.own) {
            in->openVirtualPort(OwnPortName(setup_, true));
        } else {
            const int at = FindPort(*in, e.port);
            if (at < 0) throw RtMidiError("input port gone", RtMidiError::INVALID_DEVICE);
            in->openPort(static_cast<unsigned>(at), OwnPortName(setup_, true));
        }
        in->setErrorCallback(CountError, &inputErrors_);
        input_ = std::move(in);
        return true;
    } catch (const std::exception&) {
        callback_ = nullptr;
        return false;
    }
}

void RtMidiDevices::CloseInput() {
    if (!input_) return;
    // Closing stops RtMidi's thread, so once the object is gone no callback can still be
    // running.
    input_->closePort();
    input_.reset();
    callback_ = nullptr;
}

void RtMidiDevices::ReceiveBytes(const uint8_t* bytes, size_t size, double gapSeconds) {
    if (bytes == nullptr) return;
    const auto taken = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const int64_t waited = waits_.Taken(taken, gapSeconds);
    const int dropped = stream_.Feed(bytes, size, [this, waited](uint32_t packed) {
        if (callback_) callback_(packed, waited);
    });
    if (dropped > 0) dropped_.fetch_add(dropped, std::memory_order_relaxed);
}

}  // namespace zelvo
