#pragma once
// JACK clients for the end-to-end tests and the latency benchmark, on libjack directly so
// that they share nothing with the layer under test. The process callbacks only touch
// memory prepared beforehand.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "MidiMessages.h"
#include "WaitFor.h"

namespace zelvo::test {

struct StampedMidi {
    RawMidi message;
    jack_nframes_t frame = 0;  // absolute frame time of the event
    // The system time of the event in microseconds (jack_get_time), from when its cycle
    // ran: unlike frames, it keeps step with the system clock on a server running late.
    jack_time_t usecs = 0;
    // The system time the server's clock gives the event's frame (jack_frames_to_time in
    // its cycle): what a client placing output by system time aims at, without the jitter
    // of the moment the cycle ran.
    jack_time_t frameUsecs = 0;
};

inline void QuietJackErrors(const char*) {}

// How long a test's own playing of `seconds` may take: it runs on the server's cycles, which
// wait for every client, so a busy machine slows it. Three times as long and ten seconds
// more, and the test says the machine was too slow for it, or hangs.
inline std::chrono::milliseconds PlayingBound(double seconds) {
    return std::chrono::milliseconds(static_cast<int64_t>(3000.0 * seconds) + 10000);
}

// A client named `name` on the server `server` names, or on the default one; never starts
// a server. Null when none answers. A server on a busy machine may answer an opening too
// late: it is asked three times.
inline jack_client_t* OpenTestClient(const std::string& name, const std::string& server = {}) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        jack_client_t* c =
            server.empty() ? jack_client_open(name.c_str(), JackNoStartServer, nullptr)
                           : jack_client_open(name.c_str(),
                                              static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                              nullptr, server.c_str());
        if (c != nullptr) return c;
    }
    return nullptr;
}

// True when the server named by JACK_DEFAULT_SERVER answers; never starts one.
inline bool JackServerAnswers() {
    jack_set_error_function(QuietJackErrors);
    jack_client_t* c = OpenTestClient("zelvo-test-probe");
    jack_set_error_function(nullptr);
    if (c == nullptr) return false;
    jack_client_close(c);
    return true;
}

// A client with an optional MIDI output that plays a prepared list of messages, a few per
// cycle at evenly spread frame offsets or each at a frame of its own, and an optional MIDI
// input that records what arrives with its frame time.
class JackMidiClient {
public:
    // On the server `server` names, or the default one.
    JackMidiClient(const std::string& name, bool withOutput, bool withInput, size_t capacity = 20000,
                   const std::string& server = {})
        : received_(capacity) {
        client_ = OpenTestClient(name, server);
        if (client_ == nullptr) return;
        if (withOutput)
            out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (withInput) in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &JackMidiClient::ProcessThunk, this);
        jack_set_xrun_callback(client_, &JackMidiClient::XrunThunk, this);
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~JackMidiClient() {
        if (client_ != nullptr) jack_client_close(client_);
    }
    JackMidiClient(const JackMidiClient&) = delete;
    JackMidiClient& operator=(const JackMidiClient&) = delete;

    bool Ok() const { return client_ != nullptr; }
    jack_client_t* Client() const { return client_; }
    std::string OutputPort() const { return out_ != nullptr ? jack_port_name(out_) : ""; }
    std::string InputPort() const { return in_ != nullptr ? jack_port_name(in_) : ""; }

    bool Connect(const std::string& from, const std::string& to) const {
        return !from.empty() && !to.empty() && jack_connect(client_, from.c_str(), to.c_str()) == 0;
    }
    // The first MIDI port whose name matches the pattern (a regular expression).
    std::string FindPort(const std::string& pattern, unsigned long flags) const {
        const char** ports = jack_get_ports(client_, pattern.c_str(), JACK_DEFAULT_MIDI_TYPE, flags);
        if (ports == nullptr) return {};
        // The newest match: a client of an earlier test may still be leaving the server.
        std::string name;
        for (const char** p = ports; *p != nullptr; ++p) name = *p;
        jack_free(ports);
        return name;
    }

    // Plays the list from the next cycle on; one list at a time.
    void Play(std::vector<RawMidi> messages, int perCycle) { Start(std::move(messages), {}, perCycle); }
    // Plays message i at frame `at[i]` counted from the start of the next cycle (`at` does
    // not go down), the way a sequencer plays a piece.
    void PlayAt(std::vector<RawMidi> messages, std::vector<jack_nframes_t> at) {
        at.resize(messages.size(), at.empty() ? 0 : at.back());
        Start(std::move(messages), std::move(at), 1);
    }
    bool DonePlaying() const { return !playing_.load(std::memory_order_acquire); }
    size_t Played() const { return next_.load(std::memory_order_acquire); }
    // Frame time each message was written at; complete once DonePlaying().
    const std::vector<jack_nframes_t>& SentFrames() const { return sentFrames_; }

    size_t ReceivedCount() const { return count_.load(std::memory_order_acquire); }
    // Valid for i < ReceivedCount().
    const StampedMidi& Received(size_t i) const { return received_[i]; }
    std::vector<uint32_t> ReceivedPacked() const {
        std::vector<uint32_t> p;
        for (size_t i = 0, n = ReceivedCount(); i < n; ++i) p.push_back(received_[i].message.Packed());
        return p;
    }
    int Xruns() const { return xruns_.load(std::memory_order_relaxed); }
    // The system times the first xruns were told at (at most kXrunTimes).
    std::vector<jack_time_t> XrunTimes() const {
        const auto n = std::min(static_cast<size_t>(xruns_.load(std::memory_order_acquire)), kXrunTimes);
        return std::vector<jack_time_t>(xrunTimes_.begin(),
                                        xrunTimes_.begin() + static_cast<std::ptrdiff_t>(n));
    }
    jack_nframes_t BufferSize() const { return jack_get_buffer_size(client_); }
    jack_nframes_t SampleRate() const { return jack_get_sample_rate(client_); }

private:
    void Start(std::vector<RawMidi> messages, std::vector<jack_nframes_t> at, int perCycle) {
        messages_ = std::move(messages);
        at_ = std::move(at);
        sentFrames_.assign(messages_.size(), 0);
        perCycle_ = std::max(1, perCycle);
        started_ = false;
        next_.store(0, std::memory_order_relaxed);
        playing_.store(true, std::memory_order_release);
    }

    static int ProcessThunk(jack_nframes_t n, void* self) {
        return static_cast<JackMidiClient*>(self)->Process(n);
    }
    static int XrunThunk(void* self) {
        auto* c = static_cast<JackMidiClient*>(self);
        const int n = c->xruns_.load(std::memory_order_relaxed);
        if (static_cast<size_t>(n) < kXrunTimes) c->xrunTimes_[static_cast<size_t>(n)] = jack_get_time();
        c->xruns_.store(n + 1, std::memory_order_release);
        return 0;
    }

    int Process(jack_nframes_t frames) {
        const jack_nframes_t base = jack_last_frame_time(client_);
        if (out_ != nullptr) {
            void* buffer = jack_port_get_buffer(out_, frames);
            jack_midi_clear_buffer(buffer);
            if (playing_.load(std::memory_order_acquire)) {
                if (!started_) origin_ = base;
                started_ = true;
                size_t i = next_.load(std::memory_order_relaxed);
                if (at_.empty()) {
                    const size_t end = std::min(messages_.size(), i + static_cast<size_t>(perCycle_));
                    for (int slot = 0; i < end; ++i, ++slot) {
                        const jack_nframes_t offset = static_cast<jack_nframes_t>(slot) * frames /
                                                      static_cast<jack_nframes_t>(perCycle_);
                        if (!Write(buffer, i, base, offset)) break;
                    }
                } else {
                    // Due in this cycle, or late after a full buffer: those leave at once.
                    for (; i < messages_.size(); ++i) {
                        const auto due = static_cast<int32_t>(origin_ + at_[i] - base);
                        if (due >= static_cast<int32_t>(frames)) break;
                        if (!Write(buffer, i, base, static_cast<jack_nframes_t>(std::max(due, 0)))) break;
                    }
                }
                next_.store(i, std::memory_order_release);
                if (i == messages_.size()) playing_.store(false, std::memory_order_release);
            }
        }
        if (in_ != nullptr) {
            void* buffer = jack_port_get_buffer(in_, frames);
            const uint32_t events = jack_midi_get_event_count(buffer);
            const jack_time_t now = jack_get_time();
            const jack_nframes_t rate = jack_get_sample_rate(client_);
            size_t count = count_.load(std::memory_order_relaxed);
            for (uint32_t e = 0; e < events && count < received_.size(); ++e) {
                jack_midi_event_t event;
                if (jack_midi_event_get(&event, buffer, e) != 0) continue;
                StampedMidi& s = received_[count++];
                s.message.size = static_cast<uint8_t>(std::min(event.size, sizeof s.message.bytes));
                std::memcpy(s.message.bytes, event.buffer, s.message.size);
                s.frame = base + event.time;
                s.usecs = now + jack_time_t{event.time} * 1000000u / rate;
                s.frameUsecs = jack_frames_to_time(client_, s.frame);
            }
            count_.store(count, std::memory_order_release);
        }
        return 0;
    }

    bool Write(void* buffer, size_t i, jack_nframes_t base, jack_nframes_t offset) {
        if (jack_midi_event_write(buffer, offset, messages_[i].bytes, messages_[i].size) != 0) return false;
        sentFrames_[i] = base + offset;
        return true;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_port_t* in_ = nullptr;
    std::vector<RawMidi> messages_;
    std::vector<jack_nframes_t> at_;  // empty: perCycle_ a cycle
    std::vector<jack_nframes_t> sentFrames_;
    int perCycle_ = 1;
    bool started_ = false;       // process thread, once playing
    jack_nframes_t origin_ = 0;  // frame of the first cycle of the list
    std::atomic<size_t> next_{0};
    std::atomic<bool> playing_{false};
    std::vector<StampedMidi> received_;
    std::atomic<size_t> count_{0};
    std::atomic<int> xruns_{0};
    static constexpr size_t kXrunTimes = 4096;
    std::array<jack_time_t, kXrunTimes> xrunTimes_{};  // when each of the first xruns was told
};

// The least a program can do: pass MIDI from its input to its output in the same cycle.
class JackThruClient {
public:
    explicit JackThruClient(const std::string& name) {
        client_ = OpenTestClient(name);
        if (client_ == nullptr) return;
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &JackThruClient::Process, this);
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~JackThruClient() {
        if (client_ != nullptr) jack_client_close(client_);
    }
    JackThruClient(const JackThruClient&) = delete;
    JackThruClient& operator=(const JackThruClient&) = delete;

    bool Ok() const { return client_ != nullptr; }
    jack_client_t* Client() const { return client_; }
    std::string InputPort() const { return jack_port_name(in_); }
    std::string OutputPort() const { return jack_port_name(out_); }

private:
    static int Process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<JackThruClient*>(arg);
        void* in = jack_port_get_buffer(self->in_, frames);
        void* out = jack_port_get_buffer(self->out_, frames);
        jack_midi_clear_buffer(out);
        const uint32_t n = jack_midi_get_event_count(in);
        for (uint32_t e = 0; e < n; ++e) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, in, e) == 0)
                jack_midi_event_write(out, event.time, event.buffer, event.size);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
};

}  // namespace zelvo::test
