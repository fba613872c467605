#pragma once
// The engine half of the main window: it owns the module list, the tick lists, the
// output schedule, the meter queue and the global engine state. Threads: structure
// (modules, tick lists, active room) changes on the GUI thread only; the timer, slow and
// MIDI-in threads read published copies inside a grace-period read section. Each
// operation and shared field below names its threads.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "AlertRateLimit.h"
#include "AudioOutputLink.h"
#include "AudioStreamFormat.h"
#include "Clock.h"
#include "EngineSettings.h"
#include "EngineTimer.h"
#include "GracePeriod.h"
#include "GuiNotifier.h"
#include "MeterFahrplan.h"
#include "MidiModul.h"
#include "RememberedNoteLookup.h"
#include "RememberedNotes.h"
#include "T2Fahrplan.h"
#include "TableEditRequest.h"
#include "UserDialogs.h"

namespace zelvo {

class TableStore;
struct ClickNotes;

class ZelvoEngine {
public:
    // GUI thread; the destructor stops and joins both engine threads first.
    ZelvoEngine(const Clock& clock, GuiNotifier& notifier, UserDialogs& dialogs);
    ~ZelvoEngine();
    ZelvoEngine(const ZelvoEngine&) = delete;
    ZelvoEngine& operator=(const ZelvoEngine&) = delete;

    int32_t Now() const { return clock_.EngineTick(); }  // any thread
    const Clock& EngineClock() const { return clock_; }  // any thread
    GuiNotifier& Notifier() { return notifier_; }        // any thread but the audio thread
    UserDialogs& Dialogs() { return dialogs_; }          // GUI thread only

    // --- module list (GUI thread) ---
    // Takes ownership; the new module's number is its index. Entry 0 stays empty. The
    // module (and the modules it keeps for itself) join the tick lists they serve on.
    int AddModule(MidiModul* m);
    int ModuleCount() const { return static_cast<int>(Modules.size()) - 1; }
    // How many modules of this type code the module list holds, in every room.
    int ModuleTypeCount(int32_t type) const;
    // Counts a module kept by another outside the list (a Listener's pitch tracker) in its
    // type, or takes the count back (delta -1).
    void CountOwnModule(int32_t type, int delta);
    MidiModul* Module(int number) const;
    int NumberOf(const MidiModul* m) const;
    MidiModul* FindById(ModuleId id) const;
    // A module's own ServesOnTimerThread/ServesOnSlowThread put it on a tick list when it
    // is added; these put one there by hand (a test's stand-in). A module is listed once.
    void AddFastModule(MidiModul* m);
    void AddSlowModule(MidiModul* m);
    // Deletes module `number`: it leaves the tick lists, loses every wire to and from it
    // (each through DisconnectOutput, so the targets' links and audio counts follow), its type
    // count drops, the later modules move down one number (the active In's number with
    // them), and it is freed once no engine thread can reach it any more.
    void DeleteModule(int number);
    // Removes every wire that starts or ends at `m`, module by module in number order.
    void RemoveWiresOf(MidiModul* m);
    // Publishes changed tick lists; wiring publishes by itself.
    void PublishTickLists();
    // Opening a room builds every module before any engine thread may reach one: while
    // held, tick lists and the active In module change only on the GUI side, and the
    // release publishes them once. Modules built meanwhile are reachable through nothing
    // else (no published wire leads to them). Nests.
    void HoldPublishing();
    void ReleasePublishing();

    // The active room (its window's tag) and its In module. The setters are the GUI
    // thread's; the getters serve any thread (ActiveInForEngine inside a read section).
    void SetActiveRoom(int32_t tag);
    // Room `tag` is being left while an audio driver has been started: each of its ticked
    // modules gets one RoomLeftTick at the timer's next pass. GUI thread.
    void LeaveRoom(int32_t tag);
    int32_t ActiveRoom() const { return activeRoom_.load(std::memory_order_acquire); }
    void SetActiveInModule(int number);
    int ActiveInModule() const { return activeInNumber_.load(std::memory_order_acquire); }
    MidiModul* ActiveInForEngine() const { return activeIn_.load(std::memory_order_acquire); }

    // --- engine threads ---
    void TimerCallback();  // timer thread: fast ticks of the active room, then the due schedule
    void SlowTick();       // slow thread: meter refresh request when there is work, then slow ticks
    // Microseconds until the timer is next needed: 0 while a fast module of the active room
    // has work, else until the schedule's next event (at most a second). The timer thread.
    int64_t TimerIdleMicros() const;
    // Whether the slow thread has work every period: meters to refresh, something to
    // reclaim or free, a slow module of the active room with work. The slow thread.
    bool SlowThreadBusy() const;
    // Any thread, the audio thread included: an idle timer or slow thread passes at once.
    void WakeEngineTimer() { timer_.Wake(); }
    void WakeSlowThread() { slow_.Wake(); }
    long TimerPasses() const { return timer_.Passes(); }
    long SlowPasses() const { return slow_.Passes(); }
    // The MIDI input: a packed short message from the input device, taken `waitedMicros`
    // after it arrived there. MIDI-in thread (one input is open at a time, so one thread).
    void MidiInCallback(uint32_t packed, int64_t waitedMicros = 0);
    // How long the input message the calling thread is delivering (MidiInCallback) waited
    // at the device before it was taken; 0 on a thread delivering none.
    static int64_t InputWaitMicros();
    // Fills the record from a packed short message; false when it is dropped. `in` is
    // the In module that gets the gesture's extra controller and the input meter.
    // MIDI-in thread.
    bool ParseMidiShortMessage(MidiChannelMessage& event, uint32_t packed, MidiModul* in);
    // A note of an Audio to Midi tracker entering the engine (timer thread).
    struct PitchNote {
        int32_t status = 0, dueTick = 0, channel = 0, data1 = 0, data2 = 0, length = 0;
    };
    bool FromPitchToMidiEvent(MidiChannelMessage& event, const PitchNote& entry);

    // --- the posted path (GUI thread) ---
    // Delivers a notification to its module when the module still exists.
    bool DeliverNotification(const Notification& n);

    // Grace-period upkeep: frees what engine threads can no longer reach. GUI thread.
    void Reclaim() { GracePeriod::Instance().Reclaim(); }

    // Shared state named after the main window's fields.
    std::vector<MidiModul*> Modules{nullptr};  // GUI thread only; owns its entries
    std::vector<MidiModul*> FastModules;       // GUI thread only; the timer reads a published copy
    std::vector<MidiModul*> SlowModules;       // GUI thread only; the slow thread reads a published copy
    T2Fahrplan OutputSchedule;                 // guards itself with its mutex; never the audio thread
    MeterFahrplan MeterQueue;                  // engine threads queue without a lock; the GUI drains
    EngineSettings Settings;                   // atomics: the GUI thread writes, engine threads read
    // Keys held at the input: the MIDI-in thread counts, delivering threads read. Atomic.
    std::atomic<int32_t> HeldInputNotes{0};
    // Notes that went on without their chord because they had waited too long at the input
    // (a flood): counted like lost input and reported with it. Any thread.
    std::atomic<int32_t> ChordsLeftOut{0};
    std::atomic<int32_t> NextMeterRefresh{0};  // slow thread (tests read it)
    std::atomic<bool> ShuttingDown{false};     // the root sets it at shutdown; any thread reads
    std::unique_ptr<TableStore> Tables;        // set at start-up; GUI thread only
    zelvo::TableEditRequest TableEditRequest;  // GUI thread only

    // Controller gesture state (MIDI-in thread only).
    struct Gesture {
        int32_t deadline = 0;
        int32_t controller = -1;
        int32_t stage = 0;
    } gesture;

    // The audio stream record as modules size from it: frames per driver buffer, rate and
    // buffer duration, 0 until a driver starts. Changed on the GUI thread while no stream
    // runs; any thread reads.
    std::atomic<int32_t> FramesPerBuffer{0};
    std::atomic<int32_t> SampleRate{0};
    std::atomic<int32_t> BufferDurationMs{0};
    AudioStreamFormat StreamFormat() const;
    // The audio stream's call counter: advanced by the audio thread once per driver buffer.
    std::atomic<int32_t> AudioCallCounter{0};
    // The driver's frame position of the current call's first frame, -1 when the driver
    // tells none: a jump past one buffer means cycles were lost. The audio thread writes.
    std::atomic<int64_t> AudioFramePosition{-1};
    // An Audio to Midi module tracked the block just passed on, so a Listener receiving it
    // stores it instead of tracking it again. The audio thread sets and clears it.
    std::atomic<bool> AudioAlreadyTracked{false};
    // GUI thread, once a driver has opened and before its stream runs: the record takes the
    // stream's shape and every module (with the modules it keeps for itself) makes its
    // audio blocks and rate-dependent objects for it, so the audio callback never allocates
    // and never meets a block made for another driver.
    void PrepareAudioStream(const AudioStreamFormat& format);
    // The audio engine, once the program has one: set before its stream starts, cleared
    // when it goes. Any thread reads it.
    std::atomic<AudioOutputLink*> AudioOutput{nullptr};
    // Where Midi Out modules find the remembered notes requests ask for; null: none is
    // found. Set before anything sends a request; outlives every engine thread.
    std::atomic<RememberedNoteLookup*> RememberedNotes{nullptr};
    // The Listeners alive now, by id: waiting events and requests name remembered notes
    // through them. Listeners register on the GUI thread; any thread but audio looks up.
    RememberedNoteSources NoteSources;
    // The Metronome's two click notes, once loaded; null: no audio click. Set at start-up;
    // outlives every engine thread.
    std::atomic<ClickNotes*> Clicks{nullptr};

    // Engine notices, shown only while DebugAlerts is on. Any engine thread but the audio
    // thread, which posts nothing.
    void Alert(EngineAlert code);
    // A loop drops every event that goes round it; the notice comes once a second at most.
    // The delivering thread.
    void ReportWiringLoop();

    // Makes the panel-less Modifier every Midi Out module owns. The program installs it at
    // start-up (the room core does not know the Modifier); none: Out modules own none.
    // GUI thread only.
    std::function<std::unique_ptr<MidiModul>(ZelvoEngine&)> MakeOutModifier;

    // MIDI devices: the root that owns them installs these; In and Out modules call them.
    // GUI thread only.
    std::function<void()> OpenMidiDevicesHook;
    std::function<void()> CloseMidiDevicesHook;
    void OpenMidiDevices() {
        if (OpenMidiDevicesHook) OpenMidiDevicesHook();
    }
    void CloseMidiDevices() {
        if (CloseMidiDevicesHook) CloseMidiDevicesHook();
    }

    // The engine timer and the slow thread; the timer's first pass starts the slow thread.
    // GUI thread.
    void StartEngineTimer();
    void StopEngineTimer();
    void StopSlowThread();

    ModuleId NextModuleId() { return nextId_.fetch_add(1, std::memory_order_relaxed); }  // any thread

private:
    struct TickLists {
        std::vector<MidiModul*> fast;
        std::vector<MidiModul*> slow;
    };

    const Clock& clock_;
    GuiNotifier& notifier_;
    UserDialogs& dialogs_;
    std::atomic<const TickLists*> ticks_;  // the GUI thread publishes, timer and slow threads read
    // The GUI thread writes these three; any thread reads.
    std::atomic<int32_t> activeRoom_{1};
    std::atomic<MidiModul*> activeIn_{nullptr};
    std::atomic<int> activeInNumber_{0};
    std::map<int32_t, int> typeCounts_;  // GUI thread only
    int publishingHeld_ = 0;             // GUI thread only
    bool tickListsChanged_ = false;      // GUI thread only
    std::atomic<ModuleId> nextId_{1};
    AlertRateLimit wiringLoopAlerts_;  // any thread; atomic
    EngineTimer timer_;                // GUI thread starts and stops it
    SlowThread slow_;                  // started by the timer thread, stopped by the GUI; its own mutex
    std::atomic<bool> slowOnFirstPass_{false};  // the GUI thread sets it, the timer's first pass takes it
};

}  // namespace zelvo
