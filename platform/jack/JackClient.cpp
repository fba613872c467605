/*
 * Connects the program to a JACK server through one client that carries MIDI both ways and, on
 * request, audio. The process thread moves MIDI between the ports and ring buffers and runs the
 * audio hook, while slower work is left to a MIDI-in thread woken by a semaphore. That thread
 * hands input to the handler, remakes wanted connections and reports a vanished server. Senders
 * stamp each message with the frame at which it is to leave and queue it in one of two rings,
 * which the process thread merges. Rings, callbacks and thread must exist before activation, and
 * cycles and thread must have ended before the rings are freed.
 */
#include "JackClient.h"

#include <jack/midiport.h>
#include <jack/thread.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "GracePeriod.h"

namespace zelvo {

namespace {

constexpr size_t kInRingBytes = 1 << 16;
constexpr size_t kOutRingBytes = 1 << 17;  // 16384 short messages
// Also the size of inBytes_, so an event that ReadInput accepts fits there whole.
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
    // JackNoStartServer makes the call fail when no server runs instead of launching one. The
    // server name is an extra argument that libjack reads only with JackServerName set.
    client_ =
        server.empty()
            ? jack_client_open(name.c_str(), JackNoStartServer, &status)
            : jack_client_open(name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                               &status, server.c_str());
    jack_set_error_function(nullptr);
    if (client_ == nullptr) return;
    // The server may have changed the name because another client already had it, so the real one
    // is asked for; MidiPorts needs it to leave out our own ports.
    clientName_ = jack_get_client_name(client_);
    in_ = jack_port_register(client_, kInputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_ = jack_port_register(client_, kOutputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    inRing_ = jack_ringbuffer_create(kInRingBytes);
    outRing_ = jack_ringbuffer_create(kOutRingBytes);
    scheduledRing_ = jack_ringbuffer_create(kOutRingBytes);
    inBytes_.resize(kLargestInputEvent);
    period_.store(jack_get_buffer_size(client_), std::memory_order_relaxed);
    sampleRate_ = jack_get_sample_rate(client_);
    sem_init(&wake_, 0, 0);
    if (in_ == nullptr || out_ == nullptr || inRing_ == nullptr || outRing_ == nullptr ||
        scheduledRing_ == nullptr) {
        jack_client_close(client_);
        client_ = nullptr;
        return;
    }
    // Locked into memory, so that the process thread does not stall on a page fault.
    jack_ringbuffer_mlock(inRing_);
    jack_ringbuffer_mlock(outRing_);
    jack_ringbuffer_mlock(scheduledRing_);
    // JACK takes callbacks only while the client is inactive, so all of them are set before
    // jack_activate.
    jack_set_process_callback(client_, &JackClient::ProcessThunk, this);
    // The process thread's reader slot, taken before its first cycle: taking it allocates.
    jack_set_thread_init_callback(
        client_, [](void* /*self*/) { GracePeriod::Instance().TakeReaderSlot(); }, this);
    // The exchange yields the previous period, so a report of the size already known tells nobody.
    // The listener runs under periodMutex_, which SetPeriodListener relies on.
    jack_set_buffer_size_callback(
        client_,
        [](jack_nframes_t frames, void* arg) {
            auto* self = static_cast<JackClient*>(arg);
            const jack_nframes_t before = self->period_.exchange(frames, std::memory_order_relaxed);
            std::lock_guard lock(self->periodMutex_);
            if (frames != before && self->periodListener_) self->periodListener_(frames);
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
        [](jack_port_id_t port, int registered, void* arg) {
            auto* self = static_cast<JackClient*>(arg);
            if (registered == 0) return;  // a port that goes takes its connections along
            // Named here, on the notification thread: by the time the MIDI-in thread looks,
            // the id may belong to another port.
            jack_port_t* p = jack_port_by_id(self->client_, port);
            if (p == nullptr) return;
            {
                std::lock_guard lock(self->cameMutex_);
                self->cameBack_.emplace(jack_port_name(p));
            }
            // Set after the name is stored: whoever sees the flag also finds the name.
            self->portsChanged_.store(true, std::memory_order_release);
            self->Wake();
        },
        this);
    // Only sets the flag and wakes the MIDI-in thread, which tells the owner. Closing the client
    // is left to CloseAfterServerGone, outside this callback.
    jack_on_info_shutdown(
        client_,
        [](jack_status_t /*code*/, const char* /*reason*/, void* arg) {
            auto* self = static_cast<JackClient*>(arg);
            self->gone_.store(true, std::memory_order_release);
            self->Wake();
        },
        this);
    // Started before activation, so the first cycle's input already has a reader.
    midiIn_ = std::thread([this] { MidiInThread(); });
    if (jack_activate(client_) != 0) {
        // The thread looks at stopping_ after it wakes, so the flag comes before the post. It must
        // be joined here, because it uses the client that is closed next.
        stopping_.store(true, std::memory_order_release);
        Wake();
        midiIn_.join();
        jack_client_close(client_);
        client_ = nullptr;
        return;
    }
    midiInRealTime_ = GiveMidiInRealTimePriority();
    // Shared by all clients of the process, so the message appears once however often a client is
    // opened.
    static std::atomic<bool> toldOnce{false};
    if (!midiInRealTime_ && !toldOnce.exchange(true))
        std::fprintf(stderr,
                     "Zelvo2: no real-time priority for the MIDI input thread; answers to the input may "
                     "leave late\n");
}

bool JackClient::GiveMidiInRealTimePriority() {
    // What passes straight through waits for the MIDI-in thread, so it runs as soon as the
    // process thread wakes it: just below the server's clients, or at the engine timer's
    // level beside a server that runs without real-time priority.
    const int jackPriority = jack_is_realtime(client_) != 0 ? jack_client_real_time_priority(client_) : 0;
    sched_param p{};
    // A server priority of 10 gives 9. Priority 1 cannot be lowered, as 0 is not valid for
    // SCHED_FIFO, so it takes the second branch like a server without real-time priority; on Linux
    // that gives 1 + 10 = 11.
    p.sched_priority = jackPriority > 1 ? jackPriority - 1 : sched_get_priority_min(SCHED_FIFO) + 10;
    return pthread_setschedparam(midiIn_.native_handle(), SCHED_FIFO, &p) == 0;
}

// Does nothing while the server lives or after the client is closed, so it may be called
// repeatedly. It joins the MIDI-in thread and therefore must not be called on it, which rules out
// a direct call from onServerGone_. The rings stay until the destructor.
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
        // Ends the cycles before the thread and the rings go. With the server gone there are none
        // left to end.
        if (!gone_.load(std::memory_order_acquire)) jack_deactivate(client_);
        stopping_.store(true, std::memory_order_release);
        Wake();
        if (midiIn_.joinable()) midiIn_.join();
        jack_client_close(client_);
    }
    if (inRing_ != nullptr) jack_ringbuffer_free(inRing_);
    if (outRing_ != nullptr) jack_ringbuffer_free(outRing_);
    if (scheduledRing_ != nullptr) jack_ringbuffer_free(scheduledRing_);
    sem_destroy(&wake_);
}

// Zero means there is no server, so check it before dividing by it.
jack_nframes_t JackClient::SampleRate() const {
    return Alive() ? jack_get_sample_rate(client_) : 0;
}

std::vector<std::string> JackClient::MidiPorts(bool theirOutputs) const {
    std::vector<std::string> names;
    if (!Alive()) return names;
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        theirOutputs ? JackPortIsOutput : JackPortIsInput);
    if (ports == nullptr) return names;
    // The colon keeps the match to this very client: "abc:" does not hide the ports of "abc-01:".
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
        // Recorded even if a port is missing, and before connecting: ConnectWanted makes the
        // connection when the port appears, including one that appears just now.
        std::lock_guard lock(wantedMutex_);
        wanted_.emplace(from, to);
    }
    if (Alive() && PortExists(from) && PortExists(to)) jack_connect(client_, from.c_str(), to.c_str());
}

void JackClient::DropConnection(const std::string& from, const std::string& to) {
    {
        // Forgotten first, so that a port coming back at this moment does not bring the connection
        // back.
        std::lock_guard lock(wantedMutex_);
        wanted_.erase({from, to});
    }
    if (Alive()) jack_disconnect(client_, from.c_str(), to.c_str());
}

// DrainInput holds the same mutex while it calls the handler. Once this returns to another thread,
// the old handler has finished and is not called again.
void JackClient::SetInputHandler(InputHandler handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

// With the last stamp at 1000, 990 becomes 1000 and 1010 stays. Before the first message there is
// no limit.
jack_nframes_t JackClient::StampOrder::NotBefore(jack_nframes_t frame) const {
    return any && FramesFrom(last, frame) < 0 ? last : frame;
}

// A fixed delay behind the due time, so a message sent late but within the budget still gets its
// exact frame. At 48000 Hz each 1000 microseconds of budget add 48 frames; the 64-bit product
// cannot overflow on the way.
jack_nframes_t JackClient::ScheduleDelay() const {
    return period_.load(std::memory_order_relaxed) +
           static_cast<jack_nframes_t>(int64_t{sampleRate_} * kScheduleLatenessBudgetMicros / 1'000'000);
}

bool JackClient::Send(const uint8_t* bytes, size_t size) {
    if (size == 0 || size > 3) return false;
    // A JACK ring buffer allows one writer at a time, and senders come from several threads. The
    // lock also covers the stamp orders and keeps CloseAfterServerGone from closing the client
    // during a send.
    std::lock_guard lock(sendMutex_);
    if (!Alive()) return false;  // nobody to hear it
    const jack_nframes_t period = period_.load(std::memory_order_relaxed);
    // An answer is stamped from the input event, not from the time of sending: input at frame 5000
    // with a period of 256 leaves at 5256, however long the handler took within that period. This
    // keeps the delay constant.
    const jack_nframes_t frame = (tHandlingInput ? tInputFrame : jack_frame_time(client_)) + period;
    return QueueOutput(outRing_, nowOrder_, frame, bytes, size);
}

bool JackClient::SendScheduled(const uint8_t* bytes, size_t size, int64_t lateMicros) {
    // Answers to input follow the input's frame instead of a schedule, and a message beyond the
    // budget has already missed its place; both go out by the direct way.
    if (tHandlingInput || lateMicros > kScheduleLatenessBudgetMicros) return Send(bytes, size);
    if (size == 0 || size > 3) return false;
    std::lock_guard lock(sendMutex_);
    if (!Alive()) return false;
    const jack_time_t now = jack_get_time();
    const auto late = static_cast<jack_time_t>(std::max<int64_t>(lateMicros, 0));
    // Counts back to when the message was due: sent at 10000 microseconds and 300 late, it was due
    // at 9700. The test keeps the unsigned subtraction from wrapping.
    const jack_nframes_t due = jack_time_to_frames(client_, now > late ? now - late : now);
    return QueueOutput(scheduledRing_, scheduledOrder_, due + ScheduleDelay(), bytes, size);
}

// Call with sendMutex_ held and at least one byte; both send methods see to that.
bool JackClient::QueueOutput(jack_ringbuffer_t* ring, StampOrder& ringOrder, jack_nframes_t frame,
                             const uint8_t* bytes, size_t size) {
    // The ring is written out in order, so a stamp never goes back; nor on one channel,
    // where an answer must not pass a scheduled Note-On sent just before it.
    const bool channel = bytes[0] < 0xF0;
    // Slots 0 to 15 belong to the channels and 16 to system messages: status 0x93 uses slot 3,
    // 0xF8 slot 16.
    StampOrder& mine = channelOrder_[channel ? bytes[0] & 0x0F : 16];
    frame = mine.NotBefore(ringOrder.NotBefore(frame));
    // A system message is a barrier: it is not stamped before anything queued so far, and later
    // channel messages are not stamped before it. Different channels may still overtake each
    // other.
    frame = channel ? channelOrder_[16].NotBefore(frame) : anyOrder_.NotBefore(frame);
    // A record is queued whole or not at all. This comes before the orders are updated, so a lost
    // message does not hold back later ones.
    if (jack_ringbuffer_write_space(ring) < sizeof(OutRecord)) {
        lostOutput_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    OutRecord r{};
    r.frame = frame;
    // Settles which goes first when records in the two rings carry the same stamp.
    r.order = sendCount_++;
    r.size = static_cast<uint8_t>(size);
    std::memcpy(r.bytes, bytes, size);
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(&r), sizeof r);
    for (StampOrder* o : {&ringOrder, &mine}) *o = StampOrder{frame, true};
    // Moves only forward, as channels advance separately: after 2000 on one channel, a message at
    // 1500 on another leaves it at 2000.
    if (!anyOrder_.any || FramesFrom(anyOrder_.last, frame) > 0) anyOrder_ = StampOrder{frame, true};
    return true;
}

// Returns when both rings are empty, the server has gone or the time is up, without saying which.
// Messages sent meanwhile prolong the wait, up to the bound.
void JackClient::WaitOutputWritten(std::chrono::milliseconds bound) const {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (Alive() &&
           (jack_ringbuffer_read_space(outRing_) > 0 || jack_ringbuffer_read_space(scheduledRing_) > 0) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int JackClient::ProcessThunk(jack_nframes_t frames, void* self) {
    return static_cast<JackClient*>(self)->Process(frames);
}

// MIDI comes before audio, so the time the audio hook takes delays neither the waking of the
// MIDI-in thread nor the output. A result other than 0 would make JACK drop the client.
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
        // Without a hook the ports still need silence, or they would play whatever their buffers
        // hold. The pointers are null until MakeAudioPorts has published them.
        for (const auto& port : audioOut_) {
            jack_port_t* p = port.load(std::memory_order_acquire);
            if (p != nullptr) std::memset(jack_port_get_buffer(p, frames), 0, frames * sizeof(float));
        }
    });
}

// Takes the mutex under which the listener is called, so once this returns the old listener has
// finished and what it captured may go.
void JackClient::SetPeriodListener(PeriodChanged listener) {
    std::lock_guard lock(periodMutex_);
    periodListener_ = std::move(listener);
}

bool JackClient::SetAudioHook(AudioHook* hook, std::chrono::milliseconds bound) {
    return audioHook_.Set(hook, bound);
}

bool JackClient::MakeAudioPorts() {
    if (!Alive()) return false;
    // Input 0 marks the whole set as made, which lets each new driver call this again.
    if (audioIn_[0].load() != nullptr) return true;
    // Collected in locals first: if one registration fails, the others are undone and the process
    // thread has seen none of them.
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
    // Pairs ports by position and stops at the shorter list: two outputs on a card with one
    // playback port leave the second unconnected.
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

// A bad index and a port not made yet look the same to the caller: null.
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
        // Turns the offset within the cycle into an absolute frame: offset 37 in a cycle that
        // starts at 10000 gives 10037.
        const InHeader h{start + event.time, static_cast<uint32_t>(event.size)};
        // An event that is too large or finds no room is dropped whole and counted; the process
        // thread cannot wait for space. Smaller events after it may still fit.
        if (event.size > kLargestInputEvent || jack_ringbuffer_write_space(inRing_) < sizeof h + event.size) {
            lostInput_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        jack_ringbuffer_write(inRing_, reinterpret_cast<const char*>(&h), sizeof h);
        jack_ringbuffer_write(inRing_, reinterpret_cast<const char*>(event.buffer), event.size);
        any = true;
    }
    // One wake per cycle is enough, since DrainInput goes on until the ring is empty.
    if (any) Wake();
}

void JackClient::WriteOutput(jack_nframes_t frames, jack_nframes_t start) {
    void* buffer = jack_port_get_buffer(out_, frames);
    // JACK wants this in every cycle before writing, even when nothing is sent; otherwise old
    // events could go out again.
    jack_midi_clear_buffer(buffer);
    jack_nframes_t lastOffset = 0;
    // The two rings merged by stamp, then by send order.
    OutRecord now{};
    OutRecord scheduled{};
    // Looks without consuming, so a record that is not yet due stays for a later cycle.
    const auto peek = [](jack_ringbuffer_t* ring, OutRecord& r) {
        return jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&r), sizeof r) == sizeof r;
    };
    bool haveNow = peek(outRing_, now);
    bool haveScheduled = peek(scheduledRing_, scheduled);
    while (haveNow || haveScheduled) {
        bool takeNow = haveNow;
        if (haveNow && haveScheduled) {
            const int32_t d = FramesFrom(now.frame, scheduled.frame);
            // The order difference is taken as signed, so it survives a wrap of the counter. With
            // equal stamps, orders 7 and 9 give 2, and the first ring goes first.
            takeNow = d > 0 || (d == 0 && static_cast<int32_t>(scheduled.order - now.order) > 0);
        }
        const OutRecord& r = takeNow ? now : scheduled;
        // In a cycle of 256 frames from 10000, stamp 10100 goes to offset 100, 9990 to 0, and
        // 10256 waits. Since r is the earlier of the two heads, the loop can stop there.
        const int32_t at = FramesFrom(start, r.frame);
        if (at >= static_cast<int32_t>(frames)) break;  // due in a later cycle
        // Late ones (the MIDI-in thread was slow) leave at once; order stays.
        const jack_nframes_t offset = std::max(lastOffset, static_cast<jack_nframes_t>(std::max(at, 0)));
        // The record leaves its ring only after a successful write, so a full buffer delays it but
        // does not lose it.
        if (jack_midi_event_write(buffer, offset, r.bytes, r.size) != 0) break;  // full: next cycle
        lastOffset = offset;
        if (takeNow) {
            jack_ringbuffer_read_advance(outRing_, sizeof now);
            haveNow = peek(outRing_, now);
        } else {
            jack_ringbuffer_read_advance(scheduledRing_, sizeof scheduled);
            haveScheduled = peek(scheduledRing_, scheduled);
        }
    }
}

// Posting a semaphore does not block, so the process thread may call this. Posts are counted, so
// one made before the thread waits is not missed.
void JackClient::Wake() {
    sem_post(&wake_);
}

void JackClient::MidiInThread() {
    for (;;) {
        // A signal can interrupt the wait; only a real post may let the loop go on.
        while (sem_wait(&wake_) != 0 && errno == EINTR) {
        }
        // Checked before draining, so input still queued at shutdown is not delivered.
        if (stopping_.load(std::memory_order_acquire)) return;
        DrainInput();
        // The flag is cleared before ConnectWanted collects the names, so a port that registers
        // meanwhile sets it again and gets another round.
        if (portsChanged_.exchange(false, std::memory_order_acq_rel) &&
            !gone_.load(std::memory_order_acquire))
            ConnectWanted();
        // Tested after draining, so input received before the server went still reaches the
        // handler. This branch does not return to the outer loop, so onServerGone_ runs at most
        // once.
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
        // Locked for each event, so a handler can be replaced between two events of a long queue.
        std::lock_guard lock(handlerMutex_);
        // The event has already left the ring: without a handler, input is discarded, not kept for
        // a later one.
        if (!handler_) continue;
        // How far this thread has fallen behind the input: a busy room lets events queue.
        const int64_t waitedFrames = Alive() ? std::max(0, FramesFrom(h.frame, jack_frame_time(client_))) : 0;
        // Frames to microseconds: 480 frames at 48000 Hz are 10000.
        const int64_t waited = sampleRate_ > 0 ? waitedFrames * 1'000'000 / sampleRate_ : 0;
        // Set only around the handler call, so that Send on this thread stamps from this event,
        // and sends made outside a handler use the current time.
        tHandlingInput = true;
        tInputFrame = h.frame;
        handler_(inBytes_.data(), size, waited);
        tHandlingInput = false;
    }
}

// The names and wishes are taken out under their locks and worked on afterwards, so calls into
// JACK hold up neither the notification thread nor WantConnection.
void JackClient::ConnectWanted() {
    std::set<std::string> came;
    {
        std::lock_guard lock(cameMutex_);
        came.swap(cameBack_);
    }
    std::set<std::pair<std::string, std::string>> wanted;
    {
        std::lock_guard lock(wantedMutex_);
        wanted = wanted_;
    }
    for (const auto& [from, to] : wanted) {
        // Only a connection one of whose ports came back is made again: one that was taken
        // away in a patchbay while both stayed is the user's decision.
        if (!came.contains(from) && !came.contains(to)) continue;
        // Connecting what is connected already fails harmlessly (EEXIST).
        if (PortExists(from) && PortExists(to)) jack_connect(client_, from.c_str(), to.c_str());
    }
}

void JackClient::ReportLosses() {
    // Said where a musician starting from a terminal sees it; counted for the tests.
    const int in = LostInput();
    const int out = LostOutput();
    // Compares with the last count printed, so repeated calls stay quiet until more is lost. The
    // number is the total: 5 lost and then 2 more prints 5, then 7.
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
