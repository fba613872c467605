/*
 * Presents the JACK server's MIDI ports and the ALSA sequencer's as one device list and opens
 * devices by their index in the list last made. An Output either forwards to an ALSA port or
 * encodes its messages for the one JACK client, whose own port is connected to the chosen device.
 * JACK input goes from the client's MIDI-in thread through ReceiveBytes and the stream parser to
 * the callback. Making a list also looks for a server: a vanished session is set aside, and a new
 * one gets the open input and connections back before the senders can see it.
 */
#include "JackMidiDevices.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace zelvo {

namespace {

// Enough for what was sent before a close to leave before the connection goes; a server
// that stopped processing is not waited for longer.
constexpr std::chrono::milliseconds kCloseBound{250};

// Ports of this program (any instance: the server names a second one "Zelvo2-01") are left
// out of the lists, so nobody wires the program's output back into its own input.
bool IsOwnPort(const std::string& port, const std::string& programName) {
    if (port.compare(0, programName.size(), programName) != 0) return false;
    // The character after the name decides. With "Zelvo2", the ports "Zelvo2:midi_in" and
    // "Zelvo2-01:midi_out" are own ones, but "Zelvo20:out" is not, as its next character is '0'.
    const char next = port.size() > programName.size() ? port[programName.size()] : '\0';
    return next == ':' || next == '-';
}

}  // namespace

// An open output on either system; alsa_ is null for JACK. The target does not route messages:
// whatever a JACK output sends leaves the one own port, to all that port is connected to. The
// target only says which connection this output needs.
class JackMidiDevices::Output final : public MidiOutPort {
public:
    Output(JackMidiDevices& devices, std::string target) : devices_(devices), target_(std::move(target)) {}
    Output(JackMidiDevices& devices, MidiOutPort* alsa) : devices_(devices), alsa_(alsa) {}

    void SendShortMessage(uint32_t packed) override {
        if (alsa_ != nullptr) {
            alsa_->SendShortMessage(packed);
            return;
        }
        std::array<uint8_t, 3> bytes{};
        const size_t n = EncodeShortMessage(packed, bytes);
        // Read anew for each message, since the session can change between two. A pointer loaded
        // just before a change stays valid because the old client is kept in vanished_; while it
        // is null the message is dropped.
        JackClient* client = devices_.current_.load(std::memory_order_acquire);
        if (n > 0 && client != nullptr) client->Send(bytes.data(), n);
    }
    void SendScheduledMessage(uint32_t packed, int64_t lateMicros) override {
        if (alsa_ != nullptr) {
            alsa_->SendScheduledMessage(packed, lateMicros);
            return;
        }
        std::array<uint8_t, 3> bytes{};
        const size_t n = EncodeShortMessage(packed, bytes);
        JackClient* client = devices_.current_.load(std::memory_order_acquire);
        if (n > 0 && client != nullptr) client->SendScheduled(bytes.data(), n, lateMicros);
    }
    // What a device reset does: all notes off on every channel.
    void Silence() {
        // The status byte is the lowest, then the controller number, then the value 0: channel 0
        // gives 0x7BB0, channel 15 gives 0x7BBF.
        for (int channel = 0; channel < 16; ++channel)
            SendShortMessage(static_cast<uint32_t>(0xB0 | channel) | (123u << 8));
    }

    bool OnJack() const { return alsa_ == nullptr; }
    const std::string& Target() const { return target_; }  // empty: the own port alone
    MidiOutPort* Alsa() const { return alsa_; }

private:
    JackMidiDevices& devices_;
    std::string target_;
    MidiOutPort* alsa_ = nullptr;
};

JackMidiDevices::JackMidiDevices(Setup setup)
    : setup_(std::move(setup)), alsa_([this] {
          // Reads setup_, so setup_ must stay declared before alsa_ in the class.
          RtMidiSetup s = setup_.alsa;
          s.programName = setup_.programName;
          return s;
      }()) {}

JackMidiDevices::~JackMidiDevices() {
    if (client_ != nullptr) client_->ReportLosses();
    // The outputs close while current_ is still set, because their all-notes-off goes out through
    // it. Only then is the pointer cleared and the client freed.
    CloseInput();
    while (!openOutputs_.empty()) Close(openOutputs_.back().get(), true);
    current_.store(nullptr, std::memory_order_release);
    client_.reset();
    vanished_.clear();
}

void JackMidiDevices::LookForJack() {
    if (!setup_.useJack || (client_ != nullptr && client_->Alive())) return;
    if (client_ != nullptr) {
        // Its server went away: the engine may still be sending to it, so it stays allocated.
        current_.store(nullptr, std::memory_order_release);
        // Must come before the new client is opened below: the old one still has its hold on the
        // server until then.
        client_->CloseAfterServerGone();
        vanished_.push_back(std::move(client_));
    }
    auto onGone = setup_.onServerGone;
    auto client = std::make_unique<JackClient>(setup_.programName, setup_.jackServer, [onGone] {
        if (onGone) onGone(kServerGoneMessage);
    });
    // Without a server client_ and current_ both stay null, so the lists fall back to ALSA; the
    // next call tries again.
    if (!client->Ok()) return;
    client_ = std::move(client);
    // A new session: the input and the chosen connections as they were.
    if (jackInputOpen_) {
        if (!inputPort_.empty()) client_->WantConnection(inputPort_, client_->InputPortName());
        client_->SetInputHandler(
            [this](const uint8_t* b, size_t n, int64_t waited) { ReceiveBytes(b, n, waited); });
    }
    for (const auto& o : openOutputs_)
        if (o->OnJack() && !o->Target().empty())
            client_->WantConnection(client_->OutputPortName(), o->Target());
    // Published last, so a sender that sees the new client also finds its connections already
    // asked for.
    current_.store(client_.get(), std::memory_order_release);
}

std::vector<JackMidiDevices::Entry> JackMidiDevices::List(bool input) {
    if (client_ != nullptr) client_->ReportLosses();
    LookForJack();
    const std::vector<std::string> alsaNames = input ? alsa_.InputNames() : alsa_.OutputNames();
    std::vector<Entry> list;
    if (!JackRunning()) {
        for (size_t i = 0; i < alsaNames.size(); ++i)
            list.push_back({Kind::Alsa, alsaNames[i], static_cast<int>(i), false});
        return list;
    }
    list.push_back({Kind::OwnJack, setup_.programName, -1, false});
    // The direction turns round here: the program's inputs are other programs' output ports.
    for (std::string& port : client_->MidiPorts(input))
        if (!IsOwnPort(port, setup_.programName)) list.push_back({Kind::Jack, std::move(port), -1, false});
    // A chosen port that is gone is still the choice.
    const auto keepChosen = [&list](const std::string& port) {
        if (port.empty()) return;
        // Also keeps two outputs with the same missing target from listing it twice.
        const bool listed =
            std::any_of(list.begin(), list.end(), [&port](const Entry& e) { return e.name == port; });
        if (!listed) list.push_back({Kind::Jack, port, -1, true});
    };
    if (input) {
        if (jackInputOpen_) keepChosen(inputPort_);
    } else {
        for (const auto& o : openOutputs_)
            if (o->OnJack()) keepChosen(o->Target());
    }
    // The ALSA sequencer's own port of the program is not needed beside the JACK one.
    for (size_t i = 1; i < alsaNames.size(); ++i)
        list.push_back({Kind::Alsa, alsaNames[i], static_cast<int>(i), false});
    return list;
}

std::vector<std::string> JackMidiDevices::InputNames() {
    inputs_ = List(true);
    inputsListed_ = true;
    std::vector<std::string> names;
    for (const auto& e : inputs_) names.push_back(e.name);
    return names;
}

std::vector<std::string> JackMidiDevices::OutputNames() {
    outputs_ = List(false);
    outputsListed_ = true;
    std::vector<std::string> names;
    for (const auto& e : outputs_) names.push_back(e.name);
    return names;
}

// Answers from the lists as last made, without asking the server.
bool JackMidiDevices::Absent(const std::string& name) {
    for (const auto* list : {&inputs_, &outputs_})
        for (const Entry& e : *list)
            if (e.name == name && e.absent) return true;
    return false;
}

// Looks for a server only if no list was made yet, as client_ would be null simply because nobody
// had tried.
std::string JackMidiDevices::MissingSystem() {
    if (!inputsListed_ && !outputsListed_) LookForJack();
    if (JackRunning()) return {};
    return alsa_.MissingSystem();
}

MidiOutPort* JackMidiDevices::OpenOutput(int index) {
    // Lists only when there is no list at all; a fresh one could shift the entries under the
    // caller's index.
    if (!outputsListed_) OutputNames();
    if (index < 0 || index >= static_cast<int>(outputs_.size())) return nullptr;
    const Entry e = outputs_[static_cast<size_t>(index)];
    if (e.kind == Kind::Alsa) {
        MidiOutPort* port = alsa_.OpenOutput(e.alsaIndex);
        if (port == nullptr) return nullptr;
        openOutputs_.push_back(std::make_unique<Output>(*this, port));
        return openOutputs_.back().get();
    }
    // The server may have gone since the list was made.
    if (!JackRunning()) return nullptr;
    const std::string target = e.kind == Kind::Jack ? e.name : std::string();
    if (!target.empty()) client_->WantConnection(client_->OutputPortName(), target);
    openOutputs_.push_back(std::make_unique<Output>(*this, target));
    return openOutputs_.back().get();
}

MidiOutPort* JackMidiDevices::OpenAbsentOutput(const std::string& name) {
    LookForJack();
    // A JACK port is named "client:port"; the program's own never waits for itself.
    if (!JackRunning() || name.find(':') == std::string::npos || IsOwnPort(name, setup_.programName))
        return nullptr;
    // The port need not exist yet: the client makes the connection when it appears.
    client_->WantConnection(client_->OutputPortName(), name);
    openOutputs_.push_back(std::make_unique<Output>(*this, name));
    return openOutputs_.back().get();
}

void JackMidiDevices::CloseOutput(MidiOutPort* port) {
    Close(port, true);
}

void JackMidiDevices::CloseOutputLeavingNotes(MidiOutPort* port) {
    Close(port, false);
}

bool JackMidiDevices::OutputTargetInUse(const std::string& port, const Output* except) const {
    return std::any_of(openOutputs_.begin(), openOutputs_.end(), [&](const auto& o) {
        return o.get() != except && o->OnJack() && o->Target() == port;
    });
}

void JackMidiDevices::Close(MidiOutPort* port, bool silence) {
    const auto it = std::find_if(openOutputs_.begin(), openOutputs_.end(),
                                 [port](const auto& o) { return o.get() == port; });
    // A null or already closed port matches nothing and is ignored.
    if (it == openOutputs_.end()) return;
    Output& o = **it;
    if (!o.OnJack()) {
        if (silence) {
            alsa_.CloseOutput(o.Alsa());
        } else {
            alsa_.CloseOutputLeavingNotes(o.Alsa());
        }
    } else {
        if (silence) o.Silence();
        if (client_ != nullptr) {
            // What was sent to the device reaches it before the connection goes.
            client_->WaitOutputWritten(kCloseBound);
            // The client keeps wanted connections as a set, so two outputs to one target share a
            // single entry. It may go only with the last of them.
            if (!o.Target().empty() && !OutputTargetInUse(o.Target(), &o))
                client_->DropConnection(client_->OutputPortName(), o.Target());
        }
    }
    // Destroys the Output: neither o nor the caller's pointer may be used after this.
    openOutputs_.erase(it);
}

bool JackMidiDevices::OpenInput(int index, InputCallback callback) {
    // The former input is closed even when the new one then fails to open.
    CloseInput();
    if (!inputsListed_) InputNames();
    if (index < 0 || index >= static_cast<int>(inputs_.size()) || !callback) return false;
    const Entry e = inputs_[static_cast<size_t>(index)];
    if (e.kind == Kind::Alsa) return alsa_.OpenInput(e.alsaIndex, std::move(callback));
    if (!JackRunning()) return false;
    // The callback, the parser and the port are set before the handler is installed, because from
    // then on the MIDI-in thread uses them without a lock.
    callback_ = std::move(callback);
    stream_.Reset();
    inputPort_ = e.kind == Kind::Jack ? e.name : std::string();
    if (!inputPort_.empty()) client_->WantConnection(inputPort_, client_->InputPortName());
    client_->SetInputHandler(
        [this](const uint8_t* b, size_t n, int64_t waited) { ReceiveBytes(b, n, waited); });
    jackInputOpen_ = true;
    return true;
}

void JackMidiDevices::CloseInput() {
    // Called in any case, since an open ALSA input leaves jackInputOpen_ false.
    alsa_.CloseInput();
    if (!jackInputOpen_) return;
    if (client_ != nullptr) {
        client_->SetInputHandler(nullptr);  // no call runs once it returns
        if (!inputPort_.empty()) client_->DropConnection(inputPort_, client_->InputPortName());
    }
    jackInputOpen_ = false;
    inputPort_.clear();
    // Safe to clear only after the handler was taken away above, as ReceiveBytes reads it on the
    // MIDI-in thread.
    callback_ = nullptr;
}

void JackMidiDevices::ReceiveBytes(const uint8_t* bytes, size_t size, int64_t waitedMicros) {
    const int dropped = stream_.Feed(bytes, size, [this, waitedMicros](uint32_t packed) {
        if (callback_) callback_(packed, waitedMicros);
    });
    if (dropped > 0) dropped_.fetch_add(dropped, std::memory_order_relaxed);
}

int JackMidiDevices::LostInput() const {
    // Vanished sessions count too, so the total does not fall back when a new client starts from
    // zero.
    int n = client_ != nullptr ? client_->LostInput() : 0;
    for (const auto& c : vanished_) n += c->LostInput();
    return n;
}

int JackMidiDevices::LostOutput() const {
    int n = client_ != nullptr ? client_->LostOutput() : 0;
    for (const auto& c : vanished_) n += c->LostOutput();
    return n;
}

}  // namespace zelvo
