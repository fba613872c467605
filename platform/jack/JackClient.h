#pragma once
// One session of the program's JACK client: the client opened on a running server (never
// starting one), its own MIDI ports "midi_in" and "midi_out", and the rings between them
// and the engine. The audio driver adds its ports to the same client and runs inside the
// same process callback through an audio hook.
//
// Threads:
// - JACK's process thread runs Process(): it only copies bytes between the ports and two
//   lock-free rings, wakes the MIDI-in thread and calls the audio hook; it never locks,
//   allocates or blocks.
// - The MIDI-in thread (one per session) drains the input ring into the input handler,
//   remakes wanted connections when ports come back, and tells of a vanished server.
// - Send() comes from the engine's threads, under the output schedule's mutex, and from the
//   GUI thread while it closes an output; a mutex of the producers' own orders them.
// - Everything else: the GUI thread.
// A session whose server vanished stays allocated until the devices are destroyed, so a
// thread that still holds it never touches freed memory.
#include <jack/jack.h>
#include <jack/ringbuffer.h>
#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PriorityInheritanceMutex.h"
#include "RealTimeSlot.h"

namespace zelvo {

// One session of the program's JACK client.
class JackClient {
public:
    // Called on the MIDI-in thread with the bytes of one event of the own input port and
    // how long the event waited since it arrived in its cycle.
    using InputHandler = std::function<void(const uint8_t* bytes, size_t size, int64_t waitedMicros)>;
    // Called once on the MIDI-in thread when the server has gone away.
    using ServerGone = std::function<void()>;

    static constexpr const char* kInputPort = "midi_in";
    static constexpr const char* kOutputPort = "midi_out";
    static constexpr const char* kAudioInputPorts[] = {"audio_in_1"};
    static constexpr const char* kAudioOutputPorts[] = {"audio_out_1", "audio_out_2"};
    static constexpr int kAudioInputs = 1;
    static constexpr int kAudioOutputs = 2;

    // The audio part of each process cycle.
    class AudioHook {
    public:
        // JACK's process thread, once per cycle while installed; never blocks, allocates or
        // locks. Writes every audio output port.
        virtual void ProcessAudio(jack_nframes_t frames) = 0;

    protected:
        ~AudioHook() = default;
    };

    // Opens the client named `name` (the server adds a suffix when it is taken) on the
    // server `server` (empty: the default one), registers the own ports and activates it.
    // Ok() says whether that worked.
    JackClient(const std::string& name, const std::string& server, ServerGone onServerGone);
    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    // Once the server has gone: ends the MIDI-in thread and frees the client's hold on the
    // server, which must happen before another client of the program opens. The object
    // itself stays valid (a sender that still holds it finds it dead). GUI thread.
    void CloseAfterServerGone();

    bool Ok() const { return client_ != nullptr; }
    // Open and its server still there.
    bool Alive() const { return Ok() && !gone_.load(std::memory_order_acquire); }
    jack_client_t* Handle() const { return client_; }
    std::string ClientName() const { return clientName_; }
    std::string InputPortName() const { return clientName_ + ":" + kInputPort; }
    std::string OutputPortName() const { return clientName_ + ":" + kOutputPort; }

    // MIDI ports of the server: other programs' outputs (`theirOutputs`) or inputs, in the
    // server's order, this client's own left out.
    std::vector<std::string> MidiPorts(bool theirOutputs) const;
    bool PortExists(const std::string& port) const;

    // A connection that is made now when both ports exist, and again whenever one of them
    // comes back after going away, until it is dropped. Removed by someone else (a
    // patchbay) while both ports stay, it stays removed.
    void WantConnection(const std::string& from, const std::string& to);
    void DropConnection(const std::string& from, const std::string& to);

    // Null stops the input; when it returns no handler call runs and none will.
    void SetInputHandler(InputHandler handler);

    // One short message out of the own output port. Stamped one period after the frame of
    // the input event being handled on this thread, or one period after now: the delay from
    // input or send to output stays constant. False when the ring is full (counted).
    bool Send(const uint8_t* bytes, size_t size);
    // A message of the schedule that fell due `lateMicros` ago: it leaves at the frame of
    // its due time plus ScheduleDelay(), whatever the lateness of the pass that found it
    // within kScheduleLatenessBudgetMicros; later than that it leaves as Send's would. On
    // the MIDI-in thread it answers the input being handled, as Send's does. Messages of
    // one channel leave in the order they were sent.
    bool SendScheduled(const uint8_t* bytes, size_t size, int64_t lateMicros);
    // How late the timer pass may find a due message and still place it in time: one 4 ms
    // timer period and 1 ms for the pass's own wake-up.
    static constexpr int64_t kScheduleLatenessBudgetMicros = 5000;
    // The constant delay of a scheduled message after its due time, in frames: one period
    // and the lateness budget.
    jack_nframes_t ScheduleDelay() const;
    // Waits until the output rings have been written out, at most `bound`.
    void WaitOutputWritten(std::chrono::milliseconds bound) const;

    // The audio ports, registered on the first call and kept for the client's life, so the
    // connections others made survive a driver's restart. The first time they are also
    // connected to the first physical ports. False when the client cannot have them. GUI
    // thread.
    bool MakeAudioPorts();
    // Null until made. Any thread (the hook reads them on the process thread).
    jack_port_t* AudioInput(int i) const;
    jack_port_t* AudioOutput(int i) const;
    std::string AudioPortName(const char* shortName) const { return clientName_ + ":" + shortName; }

    // Installs `hook` (null takes it away). When it returns, no call of the hook it replaced
    // runs and none will. Without a hook the audio outputs play silence. False when a call
    // of the old hook did not end within `bound` (the process thread hangs), so it may still
    // run. GUI thread.
    bool SetAudioHook(AudioHook* hook, std::chrono::milliseconds bound = std::chrono::milliseconds(2000));

    // Called on JACK's notification thread (never the process thread) when the server's
    // period has changed, with the new one.
    using PeriodChanged = std::function<void(jack_nframes_t frames)>;
    // Null takes it away; when it returns no call of the one it replaced runs. Any thread
    // but the notification thread.
    void SetPeriodListener(PeriodChanged listener);

    // Whether the MIDI-in thread runs at real-time priority. Refused, the program says so
    // once on stderr.
    bool MidiInRealTime() const { return midiInRealTime_; }
    jack_nframes_t Period() const { return period_.load(std::memory_order_relaxed); }
    jack_nframes_t SampleRate() const;
    // Events lost because a ring was full, and the server's xruns.
    int LostInput() const { return lostInput_.load(std::memory_order_relaxed); }
    int LostOutput() const { return lostOutput_.load(std::memory_order_relaxed); }
    int Xruns() const { return xruns_.load(std::memory_order_relaxed); }
    // Says on stderr how many events were lost, when more were since it last said so. GUI
    // thread: never the MIDI-in thread, whose next input must not wait for a terminal.
    void ReportLosses();

private:
    struct OutRecord {
        jack_nframes_t frame;
        uint32_t order;  // send order: breaks ties between the two output rings
        uint8_t size;
        uint8_t bytes[3];
    };
    // The last stamp given to a stream of messages, so that none goes back before it.
    struct StampOrder {
        jack_nframes_t last = 0;
        bool any = false;
        jack_nframes_t NotBefore(jack_nframes_t frame) const;
    };
    struct InHeader {
        jack_nframes_t frame;
        uint32_t size;
    };

    static int ProcessThunk(jack_nframes_t frames, void* self);
    int Process(jack_nframes_t frames);
    void ReadInput(jack_nframes_t frames, jack_nframes_t start);
    void WriteOutput(jack_nframes_t frames, jack_nframes_t start);
    // Under sendMutex_: stamps and queues one message on `ring` (outRing_ or scheduledRing_).
    bool QueueOutput(jack_ringbuffer_t* ring, StampOrder& ringOrder, jack_nframes_t frame,
                     const uint8_t* bytes, size_t size);
    void ProcessAudio(jack_nframes_t frames);
    void ConnectPhysical(const char* const* ownPorts, int count, bool inputs);
    void Wake();
    bool GiveMidiInRealTimePriority();
    void MidiInThread();
    void DrainInput();
    void ConnectWanted();

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    std::string clientName_;
    ServerGone onServerGone_;

    jack_ringbuffer_t* inRing_ = nullptr;
    jack_ringbuffer_t* outRing_ = nullptr;        // sent now and answers, stamped in send order
    jack_ringbuffer_t* scheduledRing_ = nullptr;  // the schedule's, stamped by their due times
    std::vector<uint8_t> inBytes_;                // the MIDI-in thread's copy of one event

    std::atomic<jack_port_t*> audioIn_[kAudioInputs] = {};
    std::atomic<jack_port_t*> audioOut_[kAudioOutputs] = {};
    RealTimeSlot<AudioHook> audioHook_;  // the GUI thread sets it, the process thread uses it

    std::atomic<jack_nframes_t> period_{0};
    jack_nframes_t sampleRate_ = 0;
    std::atomic<bool> gone_{false};
    std::atomic<bool> portsChanged_{false};
    std::mutex cameMutex_;            // the notification thread and the MIDI-in thread
    std::set<std::string> cameBack_;  // under cameMutex_: ports registered since last looked at
    std::atomic<bool> stopping_{false};
    bool closed_ = false;  // GUI thread: CloseAfterServerGone ran
    bool midiInRealTime_ = false;
    std::atomic<int> lostInput_{0};
    std::atomic<int> lostOutput_{0};
    std::atomic<int> xruns_{0};
    int reportedLostInput_ = 0;   // GUI thread
    int reportedLostOutput_ = 0;  // GUI thread

    // Orders the producers of the output rings; the MIDI-in thread waits for it (and for
    // the handler's) at real-time priority.
    PriorityInheritanceMutex sendMutex_;
    // Under sendMutex_: each ring's stamps never go back, nor do those of one channel (a
    // Note-Off never passes its Note-On); system messages (index 16) follow every channel.
    StampOrder nowOrder_;
    StampOrder scheduledOrder_;
    StampOrder channelOrder_[17];
    StampOrder anyOrder_;
    uint32_t sendCount_ = 0;
    std::mutex periodMutex_;                 // held while the period listener runs
    PeriodChanged periodListener_;           // under periodMutex_
    PriorityInheritanceMutex handlerMutex_;  // held while the handler runs
    InputHandler handler_;                   // under handlerMutex_
    mutable std::mutex wantedMutex_;         // GUI thread and MIDI-in thread
    std::set<std::pair<std::string, std::string>> wanted_;

    sem_t wake_{};
    std::thread midiIn_;
};

}  // namespace zelvo
