#pragma once
// The names of the words of the Listener's blocks: the 126 words of a result block (the
// Main and the Aux window share one layout) and the 32 words of the live block. The
// evaluation writes them, the parameter catalogue points at them, the parameter window
// and the save image read them. The numbers are part of stored files and of what linked
// modules read: never renumber. Words with three values are average (or root mean
// square), maximum, minimum in this order, one after the other; times are ms unless named.
#include <cstddef>
#include <cstdint>

namespace zelvo {

inline constexpr int32_t kEvaluationWords = 126;
inline constexpr int32_t kLiveWords = 32;

// A word of a result block (`EvalParsAlteEinzelEvaluation`). Unnamed numbers are not written.
enum class EvalWord : int32_t {
    WindowStart = 0,        // index of the oldest note inside the window
    WindowLengthMs = 1,     // Main 10000, Aux 4000
    WindowLengthTicks = 2,  // Main 2000, Aux 800
    // All notes (MEL.+ CHORDS).
    PitchAverage = 4,
    PitchMax = 5,
    PitchMin = 6,
    VelocityAverage = 19,
    VelocityMax = 20,
    VelocityMin = 21,
    LengthAverage = 22,
    LengthMax = 23,
    LengthMin = 24,
    IntervalAverage = 25,  // between successive notes
    IntervalMax = 26,
    IntervalMin = 27,
    // Rests, with and without the current rest.
    RestWithCurrentRms = 28,  // root mean square
    RestWithCurrentMax = 29,
    RestWithCurrentMin = 30,
    RestShareWithCurrent = 31,         // percent of the window that is rest
    BiggestRestShareWithCurrent = 32,  // percent of the window the biggest rest covers
    RestWithoutCurrentRms = 33,
    RestWithoutCurrentMax = 34,
    RestWithoutCurrentMin = 35,
    RestShareWithoutCurrent = 36,
    BiggestRestShareWithoutCurrent = 37,
    NoteActivity = 38,  // all notes, tenths of notes per second
    // Melody notes (MELODIC INPUT).
    MelodyPitchAverage = 39,
    MelodyPitchMax = 40,
    MelodyPitchMin = 41,
    MelodyVelocityAverage = 54,
    MelodyVelocityMax = 55,
    MelodyVelocityMin = 56,
    MelodyLengthAverage = 57,
    MelodyLengthMax = 58,
    MelodyLengthMin = 59,
    MelodyIntervalAverage = 60,
    MelodyIntervalMax = 61,
    MelodyIntervalMin = 62,
    PitchTension = 63,
    PitchTensionPeaks = 64,  // the number of peaks
    MelodyDeltaRms = 65,     // delta times between melody notes
    MelodyDeltaMax = 66,
    MelodyDeltaMin = 67,
    MelodyScaledDeltaRms = 68,  // the same scaled by `Evaluation::DeltaTimesTable`
    MelodyScaledDeltaMax = 69,
    MelodyScaledDeltaMin = 70,
    LegatoInsideGroups = 72,  // percent
    MelodyNoteActivity = 73,  // tenths of notes per second
    // Chord notes (CHORDS).
    ChordPitchAverage = 75,
    ChordPitchMax = 76,
    ChordPitchMin = 77,
    ChordVelocityAverage = 90,
    ChordVelocityMax = 91,
    ChordVelocityMin = 92,
    ChordLengthAverage = 93,
    ChordLengthMax = 94,
    ChordLengthMin = 95,
    ChordInnerIntervalAverage = 96,  // intervals inside chords
    ChordInnerIntervalMax = 97,
    ChordInnerIntervalMin = 98,
    ChordNoteActivity = 99,  // tenths of notes per second
    NotesPerChordAverage = 100,
    NotesPerChordMax = 101,
    NotesPerChordMin = 102,
    ChordWidthAverage = 103,
    ChordWidthMax = 104,
    ChordWidthMin = 105,
    ChordTopPitchAverage = 106,
    ChordTopPitchMax = 107,
    ChordTopPitchMin = 108,
    ChordDissonanceAverage = 109,
    ChordDissonanceMax = 110,
    ChordDissonanceMin = 111,
    ChordDeltaAverage = 112,  // delta times between chords
    ChordDeltaMax = 113,
    ChordDeltaMin = 114,
    ChordScaledDeltaAverage = 115,  // the same scaled by `Evaluation::DeltaTimesTable`
    ChordScaledDeltaMax = 116,
    ChordScaledDeltaMin = 117,
    ChordCount = 118,  // chords in the window (CHORD ACTIVITY)
    // Groups.
    GroupCount = 119,  // groups in the window (HOW MANY GROUPS)
    NotesPerGroupAverage = 120,
    NotesPerGroupMax = 121,
    NotesPerGroupMin = 122,
    GroupDurationAverage = 123,
    GroupDurationMax = 124,
    GroupDurationMin = 125,
};

// A word of the live block (`LiveBlock`): the "Last Events" and the live values.
enum class LiveWord : int32_t {
    CurrentRestTicks = 0,  // 0 while a note sounds
    CurrentRestMs = 1,
    CurrentGroupDuration = 2,
    PreviousGroupDuration = 3,
    LastGroupDuration = 4,      // the larger of the two above
    InputActivityDuration = 5,  // of the current input activity
    LastCountedRest = 6,        // the last rest longer than `Evaluation::IgnoreRestsBelow`
    LastRest = 7,               // the larger of the current and the last counted rest
    CurrentGroupSize = 8,       // notes
    CurrentLegato = 9,          // percent
    PitchGesture = 10,          // the last gestures, centre 64
    VelocityGesture = 11,
    ActivityGesture = 12,
    LastMelodyPitch = 13,  // of the newest melody note
    LastMelodyVelocity = 14,
    LastNoteLength = 15,         // the larger of the two below
    LastKnownLength = 16,        // of the newest note that has a length
    SinceLastOnset = 17,         // time since the newest onset
    LastMelodicInterval = 18,    // + 64
    DeltaBeforeLastMelody = 19,  // delta time before the last melodic note
    RecentNoteActivity = 20,     // melody notes of the last 2 s, tenths of notes per second
    RecentMelodyStart = 21,      // time in ms of the oldest melody note of the last 2 s, -1 none
    LastChordVelocity = 22,      // of the newest chord
    LastChordLength = 23,
    LastChordInnerInterval = 24,  // average
    LastChordNotes = 25,
    LastChordWidth = 26,
    LastChordTopPitch = 27,
    LastChordDissonance = 28,
    DeltaBeforeLastChord = 29,
    DeltaAfterLastChord = 30,
    Surprise = 31,  // written by the parameter window
};

constexpr size_t WordIndex(EvalWord w) {
    return static_cast<size_t>(w);
}
constexpr size_t WordIndex(LiveWord w) {
    return static_cast<size_t>(w);
}

}  // namespace zelvo
