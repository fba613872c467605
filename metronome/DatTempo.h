#pragma once
// The Metronome module's engine (Dat = data, Tempo = tempo clock): it turns a tempo and
// a time signature into the engine ticks of one bar's 480ths of a whole note, fires them
// from its fast tick, counts beats and bars, publishes the next and latest points of
// twenty beat grids, clicks on "  Md.Click>" and through the voice mixer, plays its
// master track at bar starts and follows a Listener wired into its control input.
//
// Threads: FastTick on the timer thread and, when a Listener's memory fires the marker,
// on that thread (MIDI-in). The real-time parameters on the delivering thread. Buttons,
// fields, editors and the save image on the GUI thread. The module's own mutex (never
// taken by the audio thread) serialises the fast tick with everything that touches the
// tick table, position, counters and master track: Start, Continue, Stop, the master-
// track edits and loading. Clicks are sent after it is released, so a click wired back
// into the control input cannot deadlock. Pending values, flags, counters shown and grid
// times are atomics that any thread reads without the lock.
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>

#include "BeatGrid.h"
#include "MasterTrack.h"
#include "MidiModul.h"
#include "SerialFastTick.h"
#include "ZelvoEngine.h"

namespace zelvo {

class TempoHandOver;

inline constexpr int32_t kMaxBarTicks = 1920;  // 16/4
inline constexpr int kTempoParameters = 7;
inline constexpr char kTempoTablePrefix[] = "PT_ME P";

// Notification codes of a Metronome.
inline constexpr int kTempoShowCounters = 0;
inline constexpr int kTempoShowSettings = 1;
inline constexpr int kTempoEqualBars = 2;    // the master-track check found two equal bars
inline constexpr int kTempoRowsChanged = 3;  // the check sorted the entries: rebuild the rows
inline constexpr int kTempoMasterTrack = 4;  // the master track was replaced: show it again

// The grid indexes a Modifier names grids by.
enum TempoGrid : int {
    kGrid32 = 0,
    kGrid16,
    kGrid8,
    kGrid4,
    kGrid2,
    kGrid1,
    kGridBar,
    kGridDotted16,
    kGridDotted8,
    kGridDotted4,
    kGridDotted2,
    kGridTriplet10,
    kGridTriplet20,
    kGridTriplet40,
    kGridTriplet80,
    kGridTriplet160,
    kGridOffset20,
    kGridOffset40,
    kGridOffset80,
    kGridOffset160,
};

// What the Metronome's windows show of it; the panel installs itself. GUI thread.
class TempoView {
public:
    virtual ~TempoView() = default;
    virtual void ShowCounters() = 0;
    virtual void ShowSettings() = 0;
    virtual void ShowEqualBarsMessage() = 0;
    virtual void RebuildMasterTrackRows() = 0;
};

// The Metronome's engine object.
class DatTempo : public MidiModul, public BeatGrid, public SerialFastTick {
public:
    // GUI thread: a clock stopped at `startTick`, tempo T, signature n/d.
    DatTempo(ZelvoEngine& engine, int32_t startTick, int32_t tempo = 120, int32_t numerator = 4,
             int32_t denominator = 4);
    // GUI thread: a clock stopped at the current engine tick, 120 BPM in 4/4.
    explicit DatTempo(ZelvoEngine& engine) : DatTempo(engine, engine.Now()) {}
    ~DatTempo() override;

    // --- MidiModul ---
    void FastTick(int32_t tick) override;
    bool ServesOnTimerThread() const override { return true; }
    void SetRemoteParameter(int id, int value) override;
    void HandleNotification(int code) override;
    int32_t SyncOutputKind() const override { return kKindMetronomeSync; }
    Table* ParameterTable(int index) override;

    // --- BeatGrid: any thread ---
    bool GridRunning() const override { return Running.load(std::memory_order_relaxed) != 0; }
    int32_t NextGridPoint(int g) const override;
    int32_t PreviousGridPoint(int g) const override;

    // --- transport: GUI thread, the delivering thread (parameters), a Listener's ---
    // Each takes the module's mutex. Start and Continue return false when the master
    // track's check refused them.
    bool Start();
    bool Continue();
    void Stop();

    // --- GUI thread ---
    void ShowCounters();
    void ShowSettings();
    void SetView(TempoView* view) { view_ = view; }
    // Runs f(master track) under the module's mutex; f must not send, post or wait.
    template <class F>
    auto EditMasterTrack(F&& f) {
        std::lock_guard lock(mutex_);
        return f(masterTrack_);
    }
    // A copy of the master track, taken under the mutex.
    DAT_GUI_MasterTrack MasterTrackCopy() {
        std::lock_guard lock(mutex_);
        DAT_GUI_MasterTrack copy = masterTrack_;
        copy.loopLength = LoopLength.load(kRelaxed);
        return copy;
    }
    // Replaces the master track (a file or an image); the clock stops first when asked.
    void ReplaceMasterTrack(DAT_GUI_MasterTrack track);
    // Restarts the table from now and runs (a room saved while running). Under the mutex.
    void RunFromNow();

    // What is in force, read under the mutex; for windows and tests.
    struct InForce {
        int32_t tempo = 0, numerator = 0, denominator = 0, barTicks = 0, position = 0;
        int32_t bar = 0, entryIndex = -1;
        double period = 0;
    };
    InForce Settings();
    // Takes back a numerator a window asked for and the clock refused, unless something else
    // was asked for since: the window then shows the one in force again. A refused numerator
    // asked for otherwise stays pending until a denominator makes room for it.
    void WithdrawRefusedNumerator(int32_t asked);
    // The engine tick of clock tick i of the table; under the mutex.
    int32_t TickTime(int i);

    // Requested values (Pending = requested): windows, parameters, the master track and a
    // Listener write them; the next fast tick applies them. Any thread.
    std::atomic<int32_t> PendingTempo;
    std::atomic<int32_t> PendingNumerator;
    std::atomic<int32_t> PendingDenominator;
    // Flags, 0 or 1: any thread writes, the clock reads at its next use.
    std::atomic<int32_t> AudioClick{1};
    std::atomic<int32_t> MarkOne{1};  // accent on the bar's first beat ("Mark 1")
    std::atomic<int32_t> Running{0};
    std::atomic<int32_t> MasterTrackOn{0};
    std::atomic<int32_t> SwingOn{0};
    std::atomic<int32_t> SwingRate{16};  // 0..127
    // The loop length of the master track; the editor's field and parameter 7 write it.
    std::atomic<int32_t> LoopLength{0};
    // The counters the panel shows: bar, quarter and eighth counters. Written under the
    // mutex, read by the GUI.
    std::atomic<int32_t> BarCounter{0};
    std::atomic<int32_t> QuarterCounter{0};
    std::atomic<int32_t> EighthCounter{0};
    // How often a Listener's start marker continued the clock, and the engine tick of the
    // last time. Written under the mutex, read by any thread.
    std::atomic<int32_t> ListenerStarts{0};
    std::atomic<int32_t> LastListenerStart{0};

    // The editor window is open (the GUI keeps the window itself). GUI thread.
    bool EditorOpen = false;

private:
    // A click waiting to be sent once the mutex is released.
    struct PendingClick {
        int32_t tick = 0;
        bool accent = false;
        bool audio = false;
    };
    static constexpr int kMaxPendingClicks = 32;

    // Under the mutex.
    bool StartLocked(int32_t now);
    bool ContinueLocked(int32_t now);
    void Restart(int32_t t);
    void Retime(int32_t t);
    void SetTempo(int32_t tempo, int32_t now);
    void SetNumerator(int32_t numerator, int32_t now);
    void SetDenominator(int32_t denominator, int32_t now);
    // The steps that follow a tempo finder; false ends the fast tick at once.
    bool FollowListener(TempoHandOver& finder, int32_t now);
    void ApplyPending(int32_t now);
    // Fires clock ticks due before `tick` until none is due or the click list is full;
    // true when it stopped for a full click list.
    bool FireDue(int32_t tick);
    void FireClockTick(int32_t p, int32_t now);
    void BarStart(int32_t now);
    void MasterTrackStep();
    bool CheckMasterTrack();
    void Click(int32_t now, bool accent);
    void AdvanceBarGrid(int grid, int32_t p, int32_t spacing, int32_t wrapIndex);
    void AdvanceDotted(int grid, int32_t p, int32_t spacing);
    int32_t EighthNext(int32_t p, bool onBeat) const;
    int32_t SwingDelay() const;
    void SetGrid(int grid, int32_t next) {
        previous_[static_cast<size_t>(grid)].store(next_[static_cast<size_t>(grid)].load(kRelaxed), kRelaxed);
        next_[static_cast<size_t>(grid)].store(next, kRelaxed);
    }
    void SetNext(int grid, int32_t next) { next_[static_cast<size_t>(grid)].store(next, kRelaxed); }
    void ClearBarCounters();
    void AlignBarCounters();
    // Outside the mutex: sends and queues the clicks collected.
    void SendClicks(const PendingClick* clicks, int count);

    static constexpr auto kRelaxed = std::memory_order_relaxed;

    std::mutex mutex_;
    // --- under the mutex ---
    std::array<int32_t, kMaxBarTicks> tickTimes_{};  // TickTimes
    double accumulator_ = 0.0;
    int32_t position_ = 0;
    DAT_GUI_MasterTrack masterTrack_;
    int32_t tempo_ = 120;
    int32_t numerator_ = 4;
    int32_t denominator_ = 4;
    double period_ = 100.0 / 120.0;
    int32_t nextEntry_ = 0;      // index into the master track, -1 = none
    int32_t currentEntry_ = -1;  // index, -1 = none
    int32_t entryIndex_ = -1;
    int32_t barTicks_ = 480;   // B
    int32_t lastIndex_ = 479;  // L
    int32_t bar_ = 0;
    // Grid counters.
    int32_t c32_ = 0, c16_ = 0, c8_ = 0, c4_ = 0, c2_ = 0, c1_ = 0;
    int32_t dottedStep_ = 0, d16_ = 0, d8_ = 0, d4_ = 0, d2_ = 0;
    std::array<int32_t, 5> triplets_{};  // 10, 20, 40, 80, 160
    std::array<int32_t, 4> offsets_{};   // 20, 40, 80, 160
    bool eighthOrBar_ = false;           // posts notification 0 after the clock tick
    // A refused request is reported once, not at every attempt.
    static constexpr int32_t kNoneRefused = INT32_MIN;
    std::atomic<int32_t> refusedNumerator_{kNoneRefused};  // read by WithdrawRefusedNumerator
    int32_t refusedDenominator_ = kNoneRefused;
    // The caller's click list while the fast tick holds the mutex.
    PendingClick* clickOut_ = nullptr;
    int clickCount_ = 0;

    // --- any thread ---
    std::array<std::atomic<int32_t>, kBeatGrids> next_{};      // NextGridTime, by grid index
    std::array<std::atomic<int32_t>, kBeatGrids> previous_{};  // PreviousGridTime, by grid index

    TempoView* view_ = nullptr;  // GUI thread
};

}  // namespace zelvo
