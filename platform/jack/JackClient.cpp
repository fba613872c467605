#include "JackClient.h"

#include <jack/midiport.h>
#include <jack/thread.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "GracePeriod.h"

namespace zelvo {

namespace {

constexpr size_t kInRingBytes = 1 << 16;
constexpr size_t kOutRingBytes = 1 << 17;  // 16384 short messages
constexpr size_t kLargestInputEvent = 1 << 12;

// The frame of the input event the MIDI-in thread is handing to the engine right now:
// whatever the engine sends on that thread answers it.
thread_local bool tHandlingInput = false;
thread_local jack_nframes_t tInputFrame = 0;

void QuietJack(const char* /*message*/) {}

// Signed distance from frame a to frame b, across the wrap of the 32-bit frame counter.
int32_t FramesFrom(jack_nframes_t a, jack_nframes_t b) {
    return static_cast<int32_t>(b - a);
}

}  // namespace

JackClient::JackClient(const std::string& name, const std::string& server, ServerGone onServerGone)
    : onServerGone_(std::move(onServerGone)) {
    // Without a server libjack prints a few lines per attempt; asking is normal here.
    jack_set_error_function(QuietJack);
    jack_status_t status{};
    client_ =
        server.empty()
            ? jack_client_open(name.c_str(), JackNoStartServer, &status)
            : jack_client_open(name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                               &status, server.c_str());
    jack_set_error_function(nullptr);
    if (client_ == nullptr) return;
    clientName_ = jack_get_client_name(client_);
    in_ = jack_port_register(client_, kInputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_ = jack_port_register(client_, kOutputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    inRing_ = jack_ringbuffer_create(kInRingBytes);
    outRing_ = jack_ringbuffer_create(kOutRingBytes);
    inBytes_.resize(kLargestInputEvent);
    period_.store(jack_get_buffer_size(client_), std::memory_order_relaxed);
    sem_init(&wake_, 0, 0);
    if (in_ == nullptr || out_ == nullptr || inRing_ == nullptr || outRing_ == nullptr) {
        jack_client_close(client_);
        client_ = nullptr;
        return;
    }
    jack_ringbuffer_mlock(inRing_);
    jack_ringbuffer_mlock(outRing_);
    jack_set_process_callback(client_, &JackClient::ProcessThunk, this);
    // The process thread's reader slot, taken before its first cycle: taking it allocates.
    jack_set_thread_init_callback(
        client_, [](void* /*self*/) { GracePeriod::Instance().TakeReaderSlot(); }, this);
    jack_set_buffer_size_callback(
        client_,
        [](jack_nframes_t frames, void* self) {
            static_cast<JackClient*>(self)->period_.store(frames, std::memory_order_relaxed);
            return 0;
        },
        this);
    jack_set_xrun_callback(
        client_,
        [](void* self) {
            static_cast<JackClient*>(self)->xruns_.fetch_add(1, std::memory_order_relaxed);
            return 0;
        },
        this);
    jack_set_port_registration_callback(
        client_,
        [](jack_port_id_t /*port*/, int registered, void* arg) {
            auto* self = static_cast<JackClient*>(arg);
            if (registered == 0) return;  // a port that goes takes its connections along
            self->portsChanged_.store(true, std::memory_order_release);
            self->Wake();
        },
        this);
    jack_on_info_shutdown(
        client_,
        [](jack_status_t /*code*/, const char* /*reason*/, void* arg) {
            auto* self = static_cast<JackClient*>(arg);
            self->gone_.store(true, std::memory_order_release);
            self->Wake();
        },
        this);
    midiIn_ = std::thread([this] { MidiInThread(); });
    if (jack_activate(client_) != 0) {
        stopping_.store(true, std::memory_order_release);
        Wake();
        midiIn_.join();
        jack_client_close(client_);
        client_ = nullptr;
        return;
    }
    // What passes straight through waits for the MIDI-in thread, so it runs as soon as the
    // process thread wakes it: just below the server's priority, where the system allows.
    if (jack_is_realtime(client_) != 0) {
        const int priority = jack_client_real_time_priority(client_);
        if (priority > 1) jack_acquire_real_time_scheduling(midiIn_.native_handle(), priority - 1);
    }
}

void JackClient::CloseAfterServerGone() {
    if (client_ == nullptr || closed_ || !gone_.load(std::memory_order_acquire)) return;
    stopping_.store(true, std::memory_order_release);
    Wake();
    if (midiIn_.joinable()) midiIn_.join();
    std::lock_guard lock(sendMutex_);  // a sender inside Send has left it
    jack_client_close(client_);
    closed_ = true;
}

JackClient::~JackClient() {
    if (client_ != nullptr && !closed_) {
        if (!gone_.load(std::memory_order_acquire)) jack_deactivate(client_);
        stopping_.store(true, std::memory_order_release);
        Wake();
        if (midiIn_.joinable()) midiIn_.join();
        jack_client_close(client_);
    }
    if (inRing_ != nullptr) jack_ringbuffer_free(inRing_);
    if (outRing_ != nullptr) jack_ringbuffer_free(outRing_);
    sem_destroy(&wake_);
}

jack_nframes_t JackClient::SampleRate() const {
    return Alive() ? jack_get_sample_rate(client_) : 0;
}

std::vector<std::string> JackClient::MidiPorts(bool theirOutputs) const {
    std::vector<std::string> names;
    if (!Alive()) return names;
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        theirOutputs ? JackPortIsOutput : JackPortIsInput);
    if (ports == nullptr) return names;
    const std::string own = clientName_ + ":";
    for (const char** p = ports; *p != nullptr; ++p)
        if (std::strncmp(*p, own.c_str(), own.size()) != 0) names.emplace_back(*p);
    jack_free(ports);
    return names;
}

bool JackClient::PortExists(const std::string& port) const {
    return Alive() && jack_port_by_name(client_, port.c_str()) != nullptr;
}

void JackClient::WantConnection(const std::string& from, const std::string& to) {
    {
        std::lock_guard lock(wantedMutex_);
        wanted_.emplace(from, to);
    }
    if (Alive() && PortExists(from) && PortExists(to)) jack_connect(client_, from.c_str(), to.c_str());
}

void JackClient::DropConnection(const std::string& from, const std::string& to) {
    {
        std::lock_guard lock(wantedMutex_);
        wanted_.erase({from, to});
    }
    if (Alive()) jack_disconnect(client_, from.c_str(), to.c_str());
}

void JackClient::SetInputHandler(InputHandler handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

bool JackClient::Send(const uint8_t* bytes, size_t size) {
    if (size == 0 || size > 3) return false;
    std::lock_guard lock(sendMutex_);
    if (!Alive()) return false;  // nobody to hear it
    const jack_nframes_t period = period_.load(std::memory_order_relaxed);
    jack_nframes_t frame = (tHandlingInput ? tInputFrame : jack_frame_time(client_)) + period;
    // An answer to an earlier input may be stamped before a scheduled event sent just now:
    // the ring is written out in order, so a stamp never goes back.
    if (stamped_ && FramesFrom(lastStamp_, frame) < 0) frame = lastStamp_;
    if (jack_ringbuffer_write_space(outRing_) < sizeof(OutRecord)) {
        lostOutput_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    OutRecord r{};
    r.frame = frame;
    r.size = static_cast<uint8_t>(size);
    std::memcpy(r.bytes, bytes, size);
    jack_ringbuffer_write(outRing_, reinterpret_cast<const char*>(&r), sizeof r);
    lastStamp_ = frame;
    stamped_ = true;
    return true;
}

void JackClient::WaitOutputWritten(std::chrono::milliseconds bound) const {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (Alive() && jack_ringbuffer_read_space(outRing_) > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int JackClient::ProcessThunk(jack_nframes_t frames, void* self) {
    return static_cast<JackClient*>(self)->Process(frames);
}

int JackClient::Process(jack_nframes_t frames) {
    const jack_nframes_t start = jack_last_frame_time(client_);
    ReadInput(frames, start);
    WriteOutput(frames, start);
    ProcessAudio(frames);
    return 0;
}

void JackClient::ProcessAudio(jack_nframes_t frames) {
    audioHook_.Use([this, frames](AudioHook* hook) {
        if (hook != nullptr) {
            hook->ProcessAudio(frames);
            return;
        }
        for (const auto& port : audioOut_) {
            jack_port_t* p = port.load(std::memory_order_acquire);
            if (p != nullptr) std::memset(jack_port_get_buffer(p, frames), 0, frames * sizeof(float));
        }
    });
}

bool JackClient::SetAudioHook(AudioHook* hook, std::chrono::milliseconds bound) {
    return audioHook_.Set(hook, bound);
}

bool JackClient::MakeAudioPorts() {
    if (!Alive()) return false;
    if (audioIn_[0].load() != nullptr) return true;
    jack_port_t* in[kAudioInputs] = {};
    jack_port_t* out[kAudioOutputs] = {};
    bool ok = true;
    for (int i = 0; i < kAudioInputs; ++i) {
        in[i] = jack_port_register(client_, kAudioInputPorts[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        ok = ok && in[i] != nullptr;
    }
    for (int i = 0; i < kAudioOutputs; ++i) {
        out[i] =
            jack_port_register(client_, kAudioOutputPorts[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        ok = ok && out[i] != nullptr;
    }
    if (!ok) {
        for (jack_port_t* p : in)
            if (p != nullptr) jack_port_unregister(client_, p);
        for (jack_port_t* p : out)
            if (p != nullptr) jack_port_unregister(client_, p);
        return false;
    }
    // Outputs first: the process thread may write them as soon as one is seen.
    for (int i = 0; i < kAudioOutputs; ++i) audioOut_[i].store(out[i], std::memory_order_release);
    for (int i = 0; i < kAudioInputs; ++i) audioIn_[i].store(in[i], std::memory_order_release);
    ConnectPhysical(kAudioInputPorts, kAudioInputs, true);
    ConnectPhysical(kAudioOutputPorts, kAudioOutputs, false);
    return true;
}

void JackClient::ConnectPhysical(const char* const* ownPorts, int count, bool inputs) {
    // Sound in and out at once, as a musician expects of a program on a sound card; they
    // rewire it in their patchbay when they want it elsewhere.
    const char** physical =
        jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                       JackPortIsPhysical | (inputs ? JackPortIsOutput : JackPortIsInput));
    if (physical == nullptr) return;
    for (int i = 0; i < count && physical[i] != nullptr; ++i) {
        const std::string own = AudioPortName(ownPorts[i]);
        if (inputs) {
            jack_connect(client_, physical[i], own.c_str());
        } else {
            jack_connect(client_, own.c_str(), physical[i]);
        }
    }
    jack_free(physical);
}

jack_port_t* JackClient::AudioInput(int i) const {
    return i >= 0 && i < kAudioInputs ? audioIn_[i].load(std::memory_order_acquire) : nullptr;
}

jack_port_t* JackClient::AudioOutput(int i) const {
    return i >= 0 && i < kAudioOutputs ? audioOut_[i].load(std::memory_order_acquire) : nullptr;
}

void JackClient::ReadInput(jack_nframes_t frames, jack_nframes_t start) {
    void* buffer = jack_port_get_buffer(in_, frames);
    const uint32_t events = jack_midi_get_event_count(buffer);
    bool any = false;
    for (uint32_t e = 0; e < events; ++e) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, e) != 0 || event.size == 0) continue;
        const InHeader h{start + event.time, static_cast<uint32_t>(event.size)};
        if (event.size > kLargestInputEvent || jack_ringbuffer_write_space(inRing_) < sizeof h + event.size) {
            lostInput_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        jack_ringbuffer_write(inRing_, reinterpret_cast<const char*>(&h), sizeof h);
        jack_ringbuffer_write(inRing_, reinterpret_cast<const char*>(event.buffer), event.size);
        any = true;
    }
    if (any) Wake();
}

void JackClient::WriteOutput(jack_nframes_t frames, jack_nframes_t start) {
    void* buffer = jack_port_get_buffer(out_, frames);
    jack_midi_clear_buffer(buffer);
    jack_nframes_t lastOffset = 0;
    OutRecord r{};
    while (jack_ringbuffer_peek(outRing_, reinterpret_cast<char*>(&r), sizeof r) == sizeof r) {
        const int32_t at = FramesFrom(start, r.frame);
        if (at >= static_cast<int32_t>(frames)) break;  // due in a later cycle
        // Late ones (the MIDI-in thread was slow) leave at once; order stays.
        const jack_nframes_t offset = std::max(lastOffset, static_cast<jack_nframes_t>(std::max(at, 0)));
        if (jack_midi_event_write(buffer, offset, r.bytes, r.size) != 0) break;  // full: next cycle
        jack_ringbuffer_read_advance(outRing_, sizeof r);
        lastOffset = offset;
    }
}

void JackClient::Wake() {
    sem_post(&wake_);
}

void JackClient::MidiInThread() {
    for (;;) {
        while (sem_wait(&wake_) != 0 && errno == EINTR) {
        }
        if (stopping_.load(std::memory_order_acquire)) return;
        DrainInput();
        if (portsChanged_.exchange(false, std::memory_order_acq_rel) &&
            !gone_.load(std::memory_order_acquire))
            ConnectWanted();
        if (gone_.load(std::memory_order_acquire)) {
            if (onServerGone_) onServerGone_();
            // Nothing more will come: wait only for the end.
            while (!stopping_.load(std::memory_order_acquire)) {
                while (sem_wait(&wake_) != 0 && errno == EINTR) {
                }
            }
            return;
        }
    }
}

void JackClient::DrainInput() {
    InHeader h{};
    while (jack_ringbuffer_read_space(inRing_) >= sizeof h) {
        jack_ringbuffer_read(inRing_, reinterpret_cast<char*>(&h), sizeof h);
        const size_t size = std::min<size_t>(h.size, inBytes_.size());
        jack_ringbuffer_read(inRing_, reinterpret_cast<char*>(inBytes_.data()), size);
        std::lock_guard lock(handlerMutex_);
        if (!handler_) continue;
        tHandlingInput = true;
        tInputFrame = h.frame;
        handler_(inBytes_.data(), size);
        tHandlingInput = false;
    }
}

void JackClient::ConnectWanted() {
    std::set<std::pair<std::string, std::string>> wanted;
    {
        std::lock_guard lock(wantedMutex_);
        wanted = wanted_;
    }
    for (const auto& [from, to] : wanted) {
        // Connecting what is connected already fails harmlessly (EEXIST).
        if (PortExists(from) && PortExists(to)) jack_connect(client_, from.c_str(), to.c_str());
    }
}

void JackClient::ReportLosses() {
    // Said where a musician starting from a terminal sees it; counted for the tests.
    const int in = LostInput();
    const int out = LostOutput();
    if (in != reportedLostInput_) {
        std::fprintf(
            stderr, "Zelvo2: %d MIDI input events lost so far: the input came faster than it was read\n", in);
        reportedLostInput_ = in;
    }
    if (out != reportedLostOutput_) {
        std::fprintf(stderr,
                     "Zelvo2: %d MIDI output events lost so far: more was sent than JACK could take\n", out);
        reportedLostOutput_ = out;
    }
}

}  // namespace zelvo
