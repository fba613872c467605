#pragma once
// The program's MIDI devices: on JACK through its one client of its own, on the ALSA
// sequencer through RtMidi. While a JACK server runs the lists are the program's own port
// first, then the other programs' JACK ports, then the ALSA sequencer's ports; without one
// they are the ALSA sequencer's alone, with the program's own ALSA port first.
//
// Choosing a JACK device connects the own port with it; the connection comes back by
// itself when that port goes and returns. A chosen JACK port that is gone stays in the
// lists (it is still the choice) and Absent() says so. When the server vanishes the
// program is told once and goes on without JACK; the next list looks for a server again.
// Threads: GUI thread; the input callback runs on the client's MIDI-in thread (JACK) or on
// RtMidi's (ALSA).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "JackClient.h"
#include "MidiBytes.h"
#include "MidiDevices.h"
#include "RtMidiDevices.h"

namespace zelvo {

// What the program's MIDI devices are opened with.
struct JackMidiSetup {
    std::string programName = "Zelvo2";  // client name and own list entry
    bool useJack = true;
    std::string jackServer;  // empty: the default server (JACK_DEFAULT_SERVER or "default")
    RtMidiSetup alsa;        // its program name is ours
    // Told once, on the MIDI-in thread, when the JACK server has gone away.
    std::function<void(const std::string& message)> onServerGone;
};

// The program's MIDI devices: JACK through its own client, ALSA through RtMidi.
class JackMidiDevices final : public MidiDevices {
public:
    using Setup = JackMidiSetup;

    explicit JackMidiDevices(Setup setup = {});
    ~JackMidiDevices() override;  // closes the input, then the outputs, then the client
    JackMidiDevices(const JackMidiDevices&) = delete;
    JackMidiDevices& operator=(const JackMidiDevices&) = delete;

    std::vector<std::string> InputNames() override;
    std::vector<std::string> OutputNames() override;
    std::string MissingSystem() override;
    MidiOutPort* OpenOutput(int index) override;
    // Only while a JACK server runs, for another program's port that may come.
    MidiOutPort* OpenAbsentOutput(const std::string& name) override;
    void CloseOutput(MidiOutPort* port) override;
    void CloseOutputLeavingNotes(MidiOutPort* port) override;
    bool OpenInput(int index, InputCallback callback) override;
    void CloseInput() override;
    bool Absent(const std::string& name) override;

    // The client of this moment, null while no server answers. The audio engine's ports
    // live on it.
    JackClient* Client() const { return current_.load(std::memory_order_acquire); }
    // The same, after looking for a server as the device lists do (a server started since,
    // or one that came back). GUI thread.
    JackClient* LookForClient() {
        LookForJack();
        return JackRunning() ? client_.get() : nullptr;
    }
    bool JackRunning() const { return client_ != nullptr && client_->Alive(); }
    const std::string& ProgramName() const { return setup_.programName; }
    // Input messages that were no complete channel messages, from every input so far.
    int DroppedInput() const { return dropped_.load(std::memory_order_relaxed) + alsa_.DroppedInput(); }
    int LostInput() const;
    int LostOutput() const;

    static constexpr const char* kServerGoneMessage =
        "The JACK server has stopped.\nZelvo\u00B2 goes on without JACK. Once a server runs again, choose "
        "the devices again (Global Audio and Midi In Settings, or an Audio/Midi Out module).";

private:
    enum class Kind { OwnJack, Jack, Alsa };
    // One listed MIDI device: where it comes from, its name and whether it has gone.
    struct Entry {
        Kind kind = Kind::OwnJack;
        std::string name;  // as listed: the JACK port name, or RtMidi's list entry
        int alsaIndex = -1;
        bool absent = false;
    };
    class Output;

    // Opens a client when there is none or the one there lost its server; re-applies the
    // input and the wanted connections on a new one.
    void LookForJack();
    std::vector<Entry> List(bool input);
    void Close(MidiOutPort* port, bool silence);
    void ReceiveBytes(const uint8_t* bytes, size_t size, int64_t waitedMicros);
    bool OutputTargetInUse(const std::string& port, const Output* except) const;

    Setup setup_;
    RtMidiDevices alsa_;
    std::unique_ptr<JackClient> client_;
    std::atomic<JackClient*> current_{nullptr};          // client_, for the engine threads that send
    std::vector<std::unique_ptr<JackClient>> vanished_;  // kept until the end: see JackClient
    std::vector<Entry> inputs_;
    std::vector<Entry> outputs_;
    bool inputsListed_ = false;
    bool outputsListed_ = false;
    std::vector<std::unique_ptr<Output>> openOutputs_;

    // The JACK input: the chosen port ("" for the own port alone) and the engine's callback.
    bool jackInputOpen_ = false;
    std::string inputPort_;
    InputCallback callback_;
    MidiStreamParser stream_;  // only the MIDI-in thread feeds it
    std::atomic<int> dropped_{0};
};

}  // namespace zelvo
