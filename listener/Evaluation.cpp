/*
 * Keeps the running musical analysis of one Listener over its ring of remembered notes: chords,
 * melody, groups, rests and gestures. Each tick rereads the write position, updates the live
 * values for silence or sounding notes, and holds back a new note until the chord window has
 * closed. Only then are chord, melody and group settled and the sensors run. The note bookkeeping
 * at the end builds the chord state that the tick later closes, so both work on the same
 * ChordFirst, ChordTop and ChordInProgress. Ticks last 5 ms, hence the many factors of 5.
 */
#include "Evaluation.h"

#include <atomic>

#include "Memory.h"
#include "NumericHelpers.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {
// One decay clock for the harmonic activity of every Listener.
std::atomic<int32_t> lastHarmonicDecay{0};

constexpr const char* kNoText = " - -";
}  // namespace

// The three value blocks must exist before Reset and SetDefaults run, because both write into
// them.
Evaluation::Evaluation(ListenerOwner* owner) : Owner(owner) {
    TimeSignatureText.Set(kNoText);
    ProbeMemory(sizeof(LiveBlock));
    Live = std::make_unique<LiveBlock>();
    ProbeMemory(sizeof(EvalParsAlteEinzelEvaluation));
    Aux = std::make_unique<EvalParsAlteEinzelEvaluation>();
    ProbeMemory(sizeof(EvalParsAlteEinzelEvaluation));
    Main = std::make_unique<EvalParsAlteEinzelEvaluation>();
    Reset();
    SetDefaults();
    PitchLoopScores.assign(kLoopScores, 0);
    RhythmLoopScores.assign(kLoopScores, 0);
    intervalSlot_.fill(-1);
    // The group arrays have one entry more than the ring: index kGroupRing holds the group still
    // growing, so the loop includes it.
    for (size_t i = 0; i <= kGroupRing; ++i) {
        GroupFirst[i] = -1;
        GroupLast[i] = -1;
    }
    GroupFirst[kGroupRing] = 1;  // the first note goes to slot 1
    GroupWrite = 0;
    GroupRead = 0;
    RecordParameterTables();
}

Evaluation::~Evaluation() = default;

// Starts the analysis afresh on the owner's present memory. The thresholds and tables of
// SetDefaults are left alone, so settings outlive a reset.
void Evaluation::Reset() {
    (*Aux)[EvalWord::WindowStart] = 1;
    (*Main)[EvalWord::WindowStart] = 1;
    LoopScanStart = 1;
    // The pointer and the values taken from it below stay in use until the next Reset, so a
    // replaced memory needs a Reset before the next Tick. With no memory, Tick returns at once.
    Memory = Owner->CurrentMemory();
    if (Memory != nullptr) {
        Notes = Memory->Notes.get();
        CurrentIndex = Memory->WriteIndex;
        Capacity = Memory->Capacity;
        LastIndex = Memory->LastIndex;
        const auto notes = static_cast<size_t>(Capacity);
        loopOnsets_.assign(notes, 0);
        loopPitches_.assign(notes, 0);
        loopMelody_.assign(notes, 0);
        loopSlots_.assign(notes, -1);
        previousOnsets_.assign(notes, 0);
        previousPitches_.assign(notes, 0);
        previousMelody_.assign(notes, 0);
        previousSlots_.assign(notes, -1);
        loopWalkUpdate_.assign(kLoopLags, -1);
        loopWalkStates_.assign(kLoopLags, 0);
        loopCheckpoints_.assign(static_cast<size_t>(kLoopLags) * kLoopStatesPerLag, LoopWalkState{});
    }
    loopNotes_ = 0;
    previousNotes_ = 0;
    loopSameFrom_ = -1;
    NotYetWrapped = 1;
    LastChordIndex = -1;
    LiveBlock& live = *Live;
    // 64 is the neutral gesture value: Tick measures the previous gestures as distances from it
    // when a group begins.
    live[LiveWord::PitchGesture] = 64;
    live[LiveWord::VelocityGesture] = 64;
    live[LiveWord::ActivityGesture] = 64;
    PreviousPitchGesture = 64;
    PreviousVelocityGesture = 64;
    PreviousActivityGesture = 64;
    live[LiveWord::DeltaBeforeLastMelody] = 0;
    live[LiveWord::CurrentGroupDuration] = 0;
    live[LiveWord::CurrentGroupSize] = 0;
    live[LiveWord::Surprise] = 0;
    GroupCounter = 0;
    // Equal start indices mean that no new group is waiting. Tick sees a group begin when
    // NextGroupStart differs, and slot 1 matches the first slot the constructor enters.
    CurrentGroupStart = 1;
    NextGroupStart = 1;
    PreviousGroupLast = -1;
    NewNote = 0;
    LastMelodyOnset = 0;
    LastChordOnset = 0;
    Numerator = 4;
    Denominator = 4;
    PitchLoopLength = -1;
    WinnerVotes = 0;
    PerceivedTempo = 0;
    TempoWindow = 200;
    TempoHalfWindow = 100;
    StuckCount = 0;
    WinnerBin = -1;
    ChordInProgress = 0;
    ChordTop = 0;
    ChordFirst = 0;
    GeneralRegion = -1;
    DominantSeventhFlag = -1;
    ScaleScanIndex = 0;
}

// Each window length is stored twice and both forms must agree at 5 ms a tick: 10000 ms is 2000
// ticks, 4000 ms is 800.
void Evaluation::SetDefaults() {
    // Window lengths in ms and in ticks.
    (*Main)[EvalWord::WindowLengthMs] = 10000;
    (*Main)[EvalWord::WindowLengthTicks] = 2000;
    (*Aux)[EvalWord::WindowLengthMs] = 4000;
    (*Aux)[EvalWord::WindowLengthTicks] = 800;
    MaxIntervalRest = 100;
    IgnoreRestsBelow = 50;
    MinGroupRest = 150;
    MinGroupNoteLength = 1200;
    ActivityRest = 1500;
    OnThreshold = 30;
    OffThreshold = 16;
    ShortTEval = 300;
    LongTEval = 800;
    PulseCanSwitchOn = 1;
    PitchLoopCanSwitchOn = 0;
    RhythmLoopCanSwitchOn = 0;
    PulseCanSwitchOff = 1;
    LoopCanSwitchOff = 0;
    PitchLoopSetsTimeSignature = 1;
    RhythmLoopSetsTimeSignature = 1;
    MaxLoopLength = 5000;
    AvoidChromatics = 1;
    DiscardPitchAfter = 15;
    ChordKeyWeights = {{{10, 0, 0, 0, 0, 5, 0, 3, 0, 0, 0, 0},
                        {0, 0, 1, 0, 1, 5, 0, 0, 0, 1, 0, 0},
                        {10, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0},
                        {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0}}};
    RegionDistance = {{{10, 6, 6, 4, 3, 8, 0, 8, 4, 3, 6, 6},
                       {3, 0, 8, 0, 8, 8, 0, 3, 0, 8, 6, 6},
                       {10, 3, 6, 0, 0, 8, 0, 8, 0, 0, 6, 3},
                       {3, 6, 6, 8, 0, 6, 0, 6, 8, 0, 8, 0}}};
    ClarityWeights = {{{0, 25, 5, 25, 2, 20, 25, 1, 25, 6, 25, 7}, {0, 25, 5, 0, 30, 7, 25, 0, 5, 5, 5, 5}}};
    // Entry 0 means no key, 1 to 12 are the major keys from C upward and 13 to 24 the minor ones,
    // so D Maj is 3 and Dm is 15.
    KeyNames = {" - -  ", "C Maj ", "Db Maj", "D Maj ", "Eb Maj", "E Maj ", "F Maj ", "Gb Maj", "G Maj ",
                "Ab Maj", "A Maj ", "Bb Maj", "B Maj ", "Cm    ", "Dbm   ", "Dm    ", "Ebm   ", "Em    ",
                "Fm    ", "Gbm   ", "Gm    ", "Abm   ", "Am    ", "Bbm   ", "Bm    "};
    PitchNames = {" - -  ", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    GeneralTonalRegion.Set(kNoText);
    LocalTonalRegion.Set(kNoText);
    LastChordTonality.Set(kNoText);
    TimeSignatureText.Set(kNoText);
}

// The index is clamped, so -1 yields slot 0 rather than an error. Loops that walk the ring must
// therefore test for a negative index themselves.
EineMemoryNote& Evaluation::Note(int32_t i) {
    return Notes[static_cast<size_t>(IClamp(0, LastIndex, i))];
}

void Evaluation::Alert(ListenerAlert alert) {
    if (Owner->OwnerEngine().Settings.DebugAlerts.load(std::memory_order_relaxed)) Owner->PostAlert(alert);
}

// Moves to the next slot, from LastIndex on to 0 once the ring has wrapped. Before that there is
// nothing beyond the end, and i becomes -1, which ends the callers' loops.
void Evaluation::StepForward(int32_t& i) {
    if (i < LastIndex) {
        ++i;
    } else if (NotYetWrapped == 0) {
        i = 0;
    } else {
        i = -1;
        Alert(ListenerAlert::WrapProblemForward);
    }
}

// The mirror of StepForward: slot 0 leads to LastIndex after a wrap, and to -1 before it.
void Evaluation::StepBack(int32_t& i) {
    if (i > 0) {
        --i;
    } else if (NotYetWrapped == 0) {
        i = LastIndex;
    } else {
        i = -1;
        Alert(ListenerAlert::WrapProblemBack);
    }
}

void Evaluation::NotifyModule() {
    Owner->PostToListener(kListenerEvaluated);
}

// Does nothing while the memory is missing or suspended; otherwise it ends by updating the groups
// and notifying the module, in silence too.
void Evaluation::Tick(int32_t tick) {
    if (Memory == nullptr || Memory->Suspended == 1) return;
    LiveBlock& live = *Live;
    if (HarmonicActivity > 0) {
        const int32_t last = lastHarmonicDecay.load(std::memory_order_relaxed);
        if (tick - last > 50) {
            lastHarmonicDecay.store(tick, std::memory_order_relaxed);
            // Takes off about a tenth: 90 becomes 80. The added 10 makes the loss at least 1, so
            // small values reach zero too instead of sticking.
            HarmonicActivity = HarmonicActivity - (HarmonicActivity + 10) / 10;
        }
    }
    CurrentIndex = Memory->WriteIndex;
    if (LastChordIndex >= 0) {
        const EineMemoryNote& chord = Note(LastChordIndex);
        // Ticks since the last chord ended. Up to 100 ticks, half a second, count as no gap and
        // give 0; 120 ticks give 600 ms.
        const int32_t d = tick - (chord.Onset + chord.Length);
        live[LiveWord::DeltaAfterLastChord] = d > 100 ? d * 5 : 0;
    }
    EineMemoryNote& current = Note(CurrentIndex);
    if (Memory->HeldNotes == 0 && Memory->LatestEnd <= tick) {
        // Silence.
        live[LiveWord::LastKnownLength] = current.Length * 5;
        UpdateRests(tick, *Aux);
        UpdateRests(tick, *Main);
        // A silence longer than LargestGap ends both loops. The tempo goes with them only if
        // LoopCanSwitchOff is set, which it is not by default.
        if ((PitchLoopLength > 0 || RhythmLoopLength > 0) && live[LiveWord::CurrentRestTicks] > LargestGap) {
            PitchLoopLength = 0;
            RhythmLoopLength = 0;
            if (PerceivedTempo != 0 && LoopCanSwitchOff == 1) DropTempoNow();
        }
    } else {
        // A note sounds.
        int32_t j = CurrentIndex;
        // Walks back past notes whose length is still 0 to the latest one with a known length. The
        // step limit ends the walk in a wrapped ring, where j never turns negative; if nothing is
        // found, the old value stays.
        for (int32_t steps = 0; steps < Capacity && j >= 0; ++steps) {
            if (Note(j).Length != 0 || Note(j).Velocity == 0) break;
            StepBack(j);
        }
        if (j >= 0) live[LiveWord::LastKnownLength] = Note(j).Length * 5;
        live[LiveWord::SinceLastOnset] = tick * 5 - current.TimeMs;
        live[LiveWord::LastNoteLength] =
            IMax(live[LiveWord::SinceLastOnset], live[LiveWord::LastKnownLength]);
        if (current.ChordPosition != 0)
            live[LiveWord::LastChordLength] = live[LiveWord::LastNoteLength].Load();
        int32_t held = 0;
        // Held notes have no final length yet, so each tick sets it to the time they have lasted
        // so far. Entries with a negative index are free.
        for (const PendingNote& p : Memory->Pending) {
            if (p.index < 0) continue;
            EineMemoryNote& note = Note(p.index);
            note.Length = tick - note.Onset;
            ++held;
        }
        // Held notes keep changing the windows, so these are evaluated again here. A tick with a
        // fresh start or end is left out; a started note gets its evaluation once its chord window
        // has closed.
        if (held > 0 && NoteStarted == 0 && NoteEnded == 0) {
            EvaluateWindow(*Aux, 1);
            EvaluateWindow(*Main, 0);
        }
        // While the group is open its duration runs up to now: onset plus time since onset, less
        // the onset of the group's first note.
        if (PreviousGroupLast == -1 || CurrentIndex == PreviousGroupLast) {
            live[LiveWord::CurrentGroupDuration] =
                current.TimeMs + live[LiveWord::SinceLastOnset] - Note(CurrentGroupStart).TimeMs;
            live[LiveWord::LastGroupDuration] =
                IMax(live[LiveWord::CurrentGroupDuration], live[LiveWord::PreviousGroupDuration]);
            live[LiveWord::CurrentGroupSize] = CurrentIndex - CurrentGroupStart + 1;
        }
        if (GroupFirst[kGroupRing] == -1) GroupFirst[kGroupRing] = NextGroupStart.Load();
        GroupLast[kGroupRing] = CurrentIndex;
    }
    if (NoteEnded != 0) {
        live[LiveWord::SinceLastOnset] = current.Length * 5;
        live[LiveWord::LastNoteLength] =
            IMax(live[LiveWord::LastKnownLength], live[LiveWord::SinceLastOnset]);
        if (current.ChordPosition != 0)
            live[LiveWord::LastChordLength] = live[LiveWord::LastNoteLength].Load();
        NoteEnded = 0;
    }
    // Later notes may still join the chord, so the new note waits. With the default 40 ms the
    // margin is 1 + 8 ticks: a note with onset 100 is first handled at tick 110.
    if (NoteStarted != 0 && current.Onset < tick - 1 - Owner->ChordDeltaTime() / 5) {
        // The chord window has closed.
        if (CurrentGroupStart != NextGroupStart)
            live[LiveWord::PreviousGroupDuration] = live[LiveWord::CurrentGroupDuration].Load();
        live[LiveWord::LastGroupDuration] =
            IMax(live[LiveWord::CurrentGroupDuration], live[LiveWord::PreviousGroupDuration]);
        live[LiveWord::CurrentGroupDuration] =
            current.TimeMs + live[LiveWord::SinceLastOnset] - Note(CurrentGroupStart).TimeMs;
        live[LiveWord::CurrentGroupSize] = CurrentIndex - CurrentGroupStart + 1;
        // ChordPosition of the newest note is the chord's final size, and that note belongs to the
        // chord, hence the inclusive end.
        if (ChordInProgress != 0) {
            CloseChord(current.ChordPosition, CurrentIndex, true);
        } else {
            MarkMelodyBackFrom(CurrentIndex);
        }
        NoteStarted = 0;
        if (CurrentGroupStart != NextGroupStart) {
            // A group began.
            CurrentGroupStart = NextGroupStart.Load();
            const EineMemoryNote& start = Note(CurrentGroupStart);
            live[LiveWord::CurrentGroupDuration] = tick * 5 - start.TimeMs;
            live[LiveWord::CurrentGroupSize] = IMax(current.ChordSize, 1);
            PreviousGroupLast = -1;
            GroupRest = start.RestBefore;
            // The shorter the rest before the group, the more of the previous gesture carries
            // over. A rest of 250 gives a pull of 750, so a previous 104 starts at 750 * 40 / 1000
            // + 64 = 94; from 1000 on the start is the neutral 64.
            const int32_t pull = 1000 - IMin(1000, GroupRest);
            live[LiveWord::PitchGesture] = pull * (PreviousPitchGesture - 64) / 1000 + 64;
            live[LiveWord::VelocityGesture] = pull * (PreviousVelocityGesture - 64) / 1000 + 64;
            live[LiveWord::ActivityGesture] = pull * (PreviousActivityGesture - 64) / 1000 + 64;
        }
        // Unlike the windows, the sensors and the tonality are not updated on ticks that merely
        // hold notes, but once per closed chord window.
        EvaluateWindow(*Aux, 1);
        EvaluateWindow(*Main, 0);
        UpdatePulseSensor(0);
        UpdateLoopSensor();
        UpdateTonality();
    }
    UpdateGroups(CurrentIndex, tick);
    NotifyModule();
}

// --- the memory's note bookkeeping ---

void Evaluation::EndCurrentRest() {
    LiveBlock& live = *Live;
    if (live[LiveWord::CurrentRestMs] > IgnoreRestsBelow)
        live[LiveWord::LastCountedRest] = live[LiveWord::CurrentRestMs].Load();
    live[LiveWord::CurrentRestTicks] = 0;
    live[LiveWord::CurrentRestMs] = 0;
}

// The read position wraps at kGroupRing and so never reaches the extra entry of the growing group.
// GroupWrite is not consulted: the caller must know that there is a group to drop.
void Evaluation::DropOldestGroup() {
    GroupFirst[static_cast<size_t>(GroupRead)] = -1;
    GroupLast[static_cast<size_t>(GroupRead)] = -1;
    GroupRead = (GroupRead + 1) % kGroupRing;
}

// Enters note n, the k-th of its chord when joined is set. The ChordOrder fields of the chord's
// consecutive slots together form a list of slots sorted by falling pitch. Pitches 60, 67, 64 in
// slots 1, 2, 3 give the order 2, 1 after two notes and 2, 3, 1 after the third.
void Evaluation::LinkChordNotes(int32_t /*flag*/, int32_t n, int32_t /*heldNotes*/, int32_t k,
                                int32_t joined) {
    const int32_t p = LastInserted;
    if (joined != 0) {
        ChordInProgress = 1;
        if (k == 2) {
            ChordFirst = p;
            if (Note(p).Pitch <= Note(n).Pitch) {
                ChordTop = n;
                Note(p).ChordOrder = n;
                Note(n).ChordOrder = p;
            } else {
                ChordTop = p;
                Note(p).ChordOrder = p;
                Note(n).ChordOrder = n;
            }
        } else if (k >= 3) {
            if (Note(n).Pitch > Note(ChordTop).Pitch) ChordTop = n;
            // The order entries run from the highest (position 1) to the lowest (the slot
            // before n): count those below n, from the lowest upward.
            const auto back = [this](int32_t from, int32_t steps) {
                // The second modulo keeps the result in range when the steps go below slot 0: with
                // a capacity of 1000, three back from slot 1 is 998.
                return ((from - steps) % Capacity + Capacity) % Capacity;
            };
            int32_t m = 0;
            for (int32_t i = 1; i <= k - 1; ++i) {
                // An equal pitch ends the count too, so the new note is entered below it.
                if (Note(Note(back(n, i)).ChordOrder).Pitch >= Note(n).Pitch) break;
                ++m;
            }
            // Moves the m lower entries one slot towards n. Starting at n, each entry is read
            // before it is overwritten.
            for (int32_t j = 0; j < m; ++j)
                Note(back(n, j)).ChordOrder = Note(back(n, j + 1)).ChordOrder.Load();
            Note(back(n, m)).ChordOrder = n;
        }
    } else if (ChordInProgress != 0) {
        CloseChord(Note(p).ChordPosition, n, false);
    }
    LastInserted = n;
}

// Writes the final size into the chord's notes, walking from ChordFirst to end, then marks the
// melody. The walk also stops at -1 or after a full round of the ring.
void Evaluation::CloseChord(int32_t size, int32_t end, bool inclusive) {
    int32_t i = ChordFirst;
    for (int32_t steps = 0; steps < Capacity && i >= 0; ++steps) {
        if (i == end && !inclusive) break;
        Note(i).ChordSize = size;
        if (i == end) break;
        StepForward(i);
    }
    MarkMelodyFrom(ChordFirst);
}

// The chord's highest note becomes its melody note. The chord state is cleared, and single notes
// before the chord that were not yet marked are caught up.
void Evaluation::MarkMelodyFrom(int32_t first) {
    Note(ChordTop).IsMelody = 1;
    if (Memory != nullptr) Memory->ChordCount = 0;
    ChordInProgress = 0;
    int32_t i = first;
    StepBack(i);
    MarkMelodyBackFrom(i);
}

// Marks single notes as melody, going back until a chord note or one already marked. With slot 5
// marked, a call from 7 marks 7 and 6 and stops, so older notes are not walked again.
void Evaluation::MarkMelodyBackFrom(int32_t i) {
    for (int32_t steps = 0; steps < Capacity && i >= 0; ++steps) {
        EineMemoryNote& note = Note(i);
        if (note.ChordPosition != 0 || note.IsMelody != 0) return;
        note.IsMelody = 1;
        StepBack(i);
    }
}

}  // namespace zelvo
