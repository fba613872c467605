// The catalogue's rows follow the slot order of stored files; see the header.
#include "ParameterCatalogue.h"

#include <initializer_list>

#include "EvaluationWords.h"

namespace zelvo {
namespace {

// Builds a reference into the Main result block. The result is only a source and a word number, no
// pointer, so the table can be a compile-time constant; EvaluationWord later turns it into an
// address in a given Evaluation.
constexpr EvalValueRef InMain(EvalWord word) {
    return {EvalSource::Main, static_cast<int>(word)};
}
// Takes the same word numbers as InMain, because both result blocks share one layout; only the
// source differs. InMain(MelodyPitchAverage) and InAux(MelodyPitchAverage) therefore name the same
// quantity in two blocks.
constexpr EvalValueRef InAux(EvalWord word) {
    return {EvalSource::Aux, static_cast<int>(word)};
}
// Refers to a word of the live block. The same reference can stand in two rows: as the live value
// of a Main row and as the value of a Last Events row. LinkPartners pairs those rows by comparing
// the two references for equality, so both must name the same word.
constexpr EvalValueRef InLive(LiveWord word) {
    return {EvalSource::Live, static_cast<int>(word)};
}
// Refers to a field that is addressed by its source alone. The word stays 0, and for the single
// ints EvaluationWord accepts no other offset.
constexpr EvalValueRef Field(EvalSource source) {
    return {source, 0};
}
// Source None with word 0. LinkPartners looks for no Last Events partner for a Main row that has
// this as its live value.
constexpr EvalValueRef kNoValue{};
using enum EvalSource;
using enum EvalWord;
using enum LiveWord;

// Extra name, display kind, evaluation, parameter type, event type, value, min, max, live value.
constexpr std::array<ParameterDescriptor, kEvalParameterSlots> kCatalogue = {{
    // Main evaluation: melodic input 0..14, chords 15..25, groups 26..28, melodic input and chords 29..33.
    {"", kDisplayAverageMaxMin, kEvalMain, 10, kEventMelodic, InMain(MelodyPitchAverage), 0, 127,
     InLive(LastMelodyPitch)},
    {"", kDisplayAverageMaxMin, kEvalMain, 30, kEventMelodic, InMain(MelodyVelocityAverage), 0, 127,
     InLive(LastMelodyVelocity)},
    {"", kDisplayAverageMaxMin, kEvalMain, 40, kEventMelodic, InMain(MelodyLengthAverage), 0, 99999,
     InLive(LastNoteLength)},
    {"", kDisplayAverageMaxMin, kEvalMain, 20, kEventMelodic, InMain(MelodyIntervalAverage), 0, 127,
     InLive(LastMelodicInterval)},
    {"", kDisplaySingle, kEvalMain, 23, kEventMelodic, InMain(PitchTension), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalMain, 24, kEventMelodic, InMain(PitchTensionPeaks), 0, 127, kNoValue},
    {"", kDisplayMilliseconds, kEvalMain, 50, kEventMelodic, InMain(MelodyDeltaRms), 0, 99999,
     InLive(DeltaBeforeLastMelody)},
    {"", kDisplayTenths, kEvalMain, 60, kEventMelodic, InMain(MelodyNoteActivity), 0, 127,
     InLive(RecentNoteActivity)},
    {"", kDisplayAverageMaxMin, kEvalMain, 81, kEventMelodic, InMain(RestWithCurrentRms), 0, 99999,
     InLive(LastRest)},
    {"", kDisplayAverageMaxMin, kEvalMain, 80, kEventMelodic, InMain(RestWithoutCurrentRms), 0, 99999,
     kNoValue},
    {"", kDisplaySingle, kEvalMain, 82, kEventMelodic, InMain(RestShareWithCurrent), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalMain, 84, kEventMelodic, InMain(RestShareWithoutCurrent), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalMain, 83, kEventMelodic, InMain(BiggestRestShareWithCurrent), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalMain, 85, kEventMelodic, InMain(BiggestRestShareWithoutCurrent), 0, 100,
     kNoValue},
    {"", kDisplaySingle, kEvalMain, 72, kEventMelodic, InMain(LegatoInsideGroups), 0, 100,
     InLive(CurrentLegato)},
    {"", kDisplayAverageMaxMin, kEvalMain, 10, kEventChords, InMain(ChordPitchAverage), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 30, kEventChords, InMain(ChordVelocityAverage), 0, 127,
     InLive(LastChordVelocity)},
    {"", kDisplayAverageMaxMin, kEvalMain, 40, kEventChords, InMain(ChordLengthAverage), 0, 99999,
     InLive(LastChordLength)},
    {"", kDisplayAverageMaxMin, kEvalMain, 20, kEventChords, InMain(ChordInnerIntervalAverage), 0, 127,
     InLive(LastChordInnerInterval)},
    {"", kDisplayTenths, kEvalMain, 60, kEventChords, InMain(ChordNoteActivity), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 62, kEventChords, InMain(NotesPerChordAverage), 0, 127,
     InLive(LastChordNotes)},
    {"", kDisplayAverageMaxMin, kEvalMain, 22, kEventChords, InMain(ChordWidthAverage), 0, 127,
     InLive(LastChordWidth)},
    {" PITCH OF CHORD TOP NOTES", kDisplayAverageMaxMin, kEvalMain, 11, kEventChords,
     InMain(ChordTopPitchAverage), 0, 127, InLive(LastChordTopPitch)},
    {"", kDisplayAverageMaxMin, kEvalMain, 21, kEventChords, InMain(ChordDissonanceAverage), 0, 127,
     InLive(LastChordDissonance)},
    {"", kDisplayMilliseconds, kEvalMain, 50, kEventChords, InMain(ChordDeltaAverage), 0, 99999,
     InLive(DeltaBeforeLastChord)},
    {"", kDisplaySingle, kEvalMain, 61, kEventChords, InMain(ChordCount), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 75, kEventGroups, InMain(NotesPerGroupAverage), 0, 999,
     InLive(CurrentGroupSize)},
    {"", kDisplayAverageMaxMin, kEvalMain, 76, kEventGroups, InMain(GroupDurationAverage), 0, 99999,
     InLive(CurrentGroupDuration)},
    {"", kDisplaySingle, kEvalMain, 63, kEventGroups, InMain(GroupCount), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 10, kEventMelodicAndChords, InMain(PitchAverage), 0, 127,
     kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 30, kEventMelodicAndChords, InMain(VelocityAverage), 0, 127,
     kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 40, kEventMelodicAndChords, InMain(LengthAverage), 0, 99999,
     kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 20, kEventMelodicAndChords, InMain(IntervalAverage), 0, 127,
     kNoValue},
    {"", kDisplayTenths, kEvalMain, 60, kEventMelodicAndChords, InMain(NoteActivity), 0, 127, kNoValue},
    // Special parameters.
    {"", kDisplaySingle, kEvalLastOrSpecial, 2, kEventMelodic, Field(MidiMemoryPosition), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 3, kEventMelodic, Field(AudioMemoryPosition), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 1, kEventMelodic, InLive(Surprise), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 92, kEventMelodic, Field(TempoConfidence), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 91, kEventMelodic, Field(PerceivedTempo), 0, 240, kNoValue},
    {"", kDisplayText, kEvalLastOrSpecial, 93, kEventMelodic, Field(TimeSignatureText), -1, -1, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 94, kEventMelodic, Field(PitchLoopLength), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 95, kEventMelodic, Field(RhythmLoopLength), 0, 99999, kNoValue},
    {"", kDisplayText, kEvalLastOrSpecial, 101, kEventMelodic, Field(GeneralTonalRegion), -1, -1, kNoValue},
    {"", kDisplayText, kEvalLastOrSpecial, 102, kEventMelodic, Field(LocalTonalRegion), -1, -1, kNoValue},
    {"", kDisplayText, kEvalLastOrSpecial, 103, kEventChords, Field(LastChordTonality), -1, -1, kNoValue},
    {"", kDisplayScale, kEvalLastOrSpecial, 106, kEventMelodic, Field(CurrentScale), -1, -1, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 105, kEventMelodic, Field(HarmonicActivity), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 104, kEventMelodic, Field(TonalClarity), 0, 127, kNoValue},
    // Last Events: groups 48..53, melodic input 54..64, chords 65..73.
    {"", kDisplaySingle, kEvalLastOrSpecial, 86, kEventGroups, InLive(CurrentRestMs), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 87, kEventGroups, InLive(LastRest), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 74, kEventGroups, InLive(InputActivityDuration), 0, 99999,
     kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 78, kEventGroups, InLive(CurrentGroupDuration), 0, 99999,
     kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 77, kEventGroups, InLive(CurrentGroupSize), 0, 999, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 79, kEventGroups, InLive(LastGroupDuration), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 29, kEventMelodic, InLive(PitchGesture), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 39, kEventMelodic, InLive(VelocityGesture), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 69, kEventMelodic, InLive(ActivityGesture), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 73, kEventMelodic, InLive(CurrentLegato), 0, 100, kNoValue},
    {" LAST MELODIC", kDisplaySingle, kEvalLastOrSpecial, 10, kEventMelodic, InLive(LastMelodyPitch), 0, 127,
     kNoValue},
    {" LAST MELODIC", kDisplaySingle, kEvalLastOrSpecial, 30, kEventMelodic, InLive(LastMelodyVelocity), 0,
     127, kNoValue},
    {" LAST MELODIC", kDisplaySingle, kEvalLastOrSpecial, 40, kEventMelodic, InLive(LastNoteLength), 0, 99999,
     kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 51, kEventMelodic, InLive(DeltaBeforeLastMelody), 0, 99999,
     kNoValue},
    {" MELODIC", kDisplayTenths, kEvalLastOrSpecial, 60, kEventMelodic, InLive(RecentNoteActivity), 0, 127,
     kNoValue},
    {" LAST MELODIC INTERVAL (size only)", kDisplaySingle, kEvalLastOrSpecial, 26, kEventMelodic,
     InLive(LastMelodicInterval), 0, 127, kNoValue},
    {" LAST MELODIC INTERVAL (with direction)", kDisplaySingle, kEvalLastOrSpecial, 25, kEventMelodic,
     InLive(LastMelodicInterval), 0, 127, kNoValue},
    {" LAST CHORD'S TOP NOTE", kDisplaySingle, kEvalLastOrSpecial, 10, kEventChords,
     InLive(LastChordTopPitch), 0, 127, kNoValue},
    {" LAST CHORD'S", kDisplaySingle, kEvalLastOrSpecial, 30, kEventChords, InLive(LastChordVelocity), 0, 127,
     kNoValue},
    {" LAST CHORD'S", kDisplaySingle, kEvalLastOrSpecial, 40, kEventChords, InLive(LastChordLength), 0, 99999,
     kNoValue},
    {" LAST CHORD'S AVERAGE INTERVAL", kDisplaySingle, kEvalLastOrSpecial, 20, kEventChords,
     InLive(LastChordInnerInterval), 0, 127, kNoValue},
    {" LAST", kDisplaySingle, kEvalLastOrSpecial, 62, kEventChords, InLive(LastChordNotes), 0, 127, kNoValue},
    {" LAST", kDisplaySingle, kEvalLastOrSpecial, 22, kEventChords, InLive(LastChordWidth), 0, 127, kNoValue},
    {" LAST", kDisplaySingle, kEvalLastOrSpecial, 21, kEventChords, InLive(LastChordDissonance), 0, 127,
     kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 52, kEventChords, InLive(DeltaBeforeLastChord), 0, 99999,
     kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 53, kEventChords, InLive(DeltaAfterLastChord), 0, 99999,
     kNoValue},
    // Aux evaluation, slot by slot as the Main one 74 slots earlier, without live values.
    {"", kDisplayAverageMaxMin, kEvalAux, 10, kEventMelodic, InAux(MelodyPitchAverage), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 30, kEventMelodic, InAux(MelodyVelocityAverage), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 40, kEventMelodic, InAux(MelodyLengthAverage), 0, 99999, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 20, kEventMelodic, InAux(MelodyIntervalAverage), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalAux, 23, kEventMelodic, InAux(PitchTension), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalAux, 24, kEventMelodic, InAux(PitchTensionPeaks), 0, 127, kNoValue},
    {"", kDisplayMilliseconds, kEvalAux, 50, kEventMelodic, InAux(MelodyDeltaRms), 0, 99999, kNoValue},
    {"", kDisplayTenths, kEvalAux, 60, kEventMelodic, InAux(MelodyNoteActivity), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 81, kEventMelodic, InAux(RestWithCurrentRms), 0, 99999, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 80, kEventMelodic, InAux(RestWithoutCurrentRms), 0, 99999,
     kNoValue},
    {"", kDisplaySingle, kEvalAux, 82, kEventMelodic, InAux(RestShareWithCurrent), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalAux, 84, kEventMelodic, InAux(RestShareWithoutCurrent), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalAux, 83, kEventMelodic, InAux(BiggestRestShareWithCurrent), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalAux, 85, kEventMelodic, InAux(BiggestRestShareWithoutCurrent), 0, 100,
     kNoValue},
    {"", kDisplaySingle, kEvalAux, 72, kEventMelodic, InAux(LegatoInsideGroups), 0, 100, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 10, kEventChords, InAux(ChordPitchAverage), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 30, kEventChords, InAux(ChordVelocityAverage), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 40, kEventChords, InAux(ChordLengthAverage), 0, 99999, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 20, kEventChords, InAux(ChordInnerIntervalAverage), 0, 127,
     kNoValue},
    {"", kDisplayTenths, kEvalAux, 60, kEventChords, InAux(ChordNoteActivity), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 62, kEventChords, InAux(NotesPerChordAverage), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 22, kEventChords, InAux(ChordWidthAverage), 0, 127, kNoValue},
    {" PITCH OF CHORD TOP NOTES", kDisplayAverageMaxMin, kEvalAux, 11, kEventChords,
     InAux(ChordTopPitchAverage), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 21, kEventChords, InAux(ChordDissonanceAverage), 0, 127, kNoValue},
    {"", kDisplayMilliseconds, kEvalAux, 50, kEventChords, InAux(ChordDeltaAverage), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalAux, 61, kEventChords, InAux(ChordCount), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 75, kEventGroups, InAux(NotesPerGroupAverage), 0, 999, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 76, kEventGroups, InAux(GroupDurationAverage), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalAux, 63, kEventGroups, InAux(GroupCount), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 10, kEventMelodicAndChords, InAux(PitchAverage), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 30, kEventMelodicAndChords, InAux(VelocityAverage), 0, 127,
     kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 40, kEventMelodicAndChords, InAux(LengthAverage), 0, 99999,
     kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 20, kEventMelodicAndChords, InAux(IntervalAverage), 0, 127,
     kNoValue},
    {"", kDisplayTenths, kEvalAux, 60, kEventMelodicAndChords, InAux(NoteActivity), 0, 127, kNoValue},
}};

// The index is the EvalKind, so the unused 0 needs an empty entry to keep Main at 1. Entry 4 is no
// kind of its own: the caption picks it for special types, whose EvalKind is 2 like that of the
// Last Events.
constexpr std::array<std::string_view, 5> kEvaluationNames = {"", "Main Evaluation", "Last Events",
                                                              "Aux Evaluation", "Special Parameters"};
// The index is the EventType, with an empty entry for the unused 0. A changed order here would put
// the wrong events into captions, while the table numbers, which use the number itself, would stay
// as they are.
constexpr std::array<std::string_view, 5> kEventTypeNames = {"", "MELODIC INPUT", "CHORDS", "GROUPS",
                                                             "MEL.+ CHORDS"};

// Types 11, 25 and 26 have no name: their slots carry the whole name as extra name.
constexpr std::array<std::string_view, kParameterTypeNames> MakeTypeNames() {
    // The braces make each entry an empty view, so a type number without an assignment below reads
    // as an empty name and not as an indeterminate one.
    std::array<std::string_view, kParameterTypeNames> names{};
    names[1] = "SURPRISE";
    // Types 1 to 3 and 91 to 106 are special. Their captions end in "Special Parameters" and leave
    // out the event type, so the name has to make sense without it.
    names[2] = "CURRENT POSITION (%) IN MIDI MEMORY";
    names[3] = "CURRENT POSITION (%) IN AUDIO MEMORY";
    // Short names like this one are completed by the caption. Slot 0 becomes " PITCH in MELODIC
    // INPUT - Main Evaluation", while the extra name " LAST MELODIC" gives " LAST MELODIC PITCH -
    // Last Events".
    names[10] = "PITCH";
    // Used in the Main and Aux captions only. In evaluation 2 the caption skips the name of type
    // 20, since the extra name " LAST CHORD'S AVERAGE INTERVAL" already says it all.
    names[20] = "INTERVALS";
    // This name and those of 22, 61 and 62 already contain the word CHORD, which is why their
    // captions leave out the event type.
    names[21] = "CHORD DISSONANCE";
    names[22] = "CHORD WIDTH";
    names[23] = "PITCH TENSION";
    names[24] = "PITCH TENSION (Number of Peaks)";
    // The gesture types 29, 39 and 69 occur only in evaluation 2, where no event type is added, so
    // the name itself says what was last.
    names[29] = "LAST PITCH GESTURE (Center: 64)";
    names[30] = "VELOCITY";
    names[39] = "LAST VELOCITY GESTURE (Center: 64)";
    names[40] = "LENGTH (sec.)";
    // In the Main and Aux captions the chord row reads "between CHORDS" and the melodic row "in
    // MELODIC INPUT". The Last Events use the separate types 51 to 53 with complete names.
    names[50] = "DELTA TIMES";
    names[51] = "DELTA TIME BEFORE LAST MELODIC NOTE";
    names[52] = "DELTA TIME BEFORE LAST CHORD";
    names[53] = "DELTA TIME AFTER LAST CHORD";
    names[60] = "NOTE ACTIVITY";
    names[61] = "CHORD ACTIVITY";
    // Reads as a whole with the extra name " LAST" in front: " LAST CHORD - NUMBER OF NOTES - Last
    // Events". The same holds for types 21 and 22, whose names also start with CHORD.
    names[62] = "CHORD - NUMBER OF NOTES";
    names[63] = "HOW MANY GROUPS";
    names[69] = "LAST ACTIVITY GESTURE (Center: 64)";
    names[72] = "LEGATO % INSIDE GROUPS";
    names[73] = "CURRENT LEGATO %";
    names[74] = "DURATION OF CURRENT INPUT ACTIVITY  (sec.)";
    // Completed by the event type: slot 26 gives " NOTES in GROUPS - Main Evaluation". Type 76
    // works the same way.
    names[75] = "NOTES";
    names[76] = "Msec";
    names[77] = "CURRENT GROUP SIZE (Notes)";
    names[78] = "CURRENT GROUP DURATION (sec.)";
    names[79] = "LAST GROUP DURATION (sec.)";
    // The rest types are not numbered in slot order: in the Main evaluation the slots 8 to 13 have
    // the types 81, 80, 82, 84, 83 and 85. A name must therefore be matched to its row by type
    // number and not by position.
    names[80] = "RESTS (without current rest)";
    names[81] = "RESTS (including current rest)";
    names[82] = "% OF ALL RESTS IN EVALUATION (including current rest)";
    names[83] = "% OF BIGGEST REST IN EVALUATION (including current rest)";
    names[84] = "% OF ALL RESTS IN EVALUATION (without current rest)";
    names[85] = "% OF BIGGEST REST IN EVALUATION (without current rest)";
    names[86] = "CURRENT REST (sec.)";
    names[87] = "LAST REST (sec.)";
    names[91] = "TIME: perceived TEMPO (bpm. - if enabled in LISTENER SETTINGS)";
    names[92] = "TIME: PULSE - TEMPO - CONFIDENCE %";
    names[93] = "TIME: perceived TIME-SIGNATURE (if enabled in LISTENER SETTINGS)";
    names[94] = "TIME: LENGTH OF PITCH-OSTINATO";
    names[95] = "TIME: LENGTH OF RHYTHM-OSTINATO";
    // The tonal types from here on carry different event types in the catalogue, 103 being a chord
    // row. Neither the caption nor the table number shows it: 103 gives 2423 whatever the event
    // type.
    names[101] = "GENERAL TONAL REGION";
    names[102] = "LOCAL TONAL REGION";
    names[103] = "LAST CHORD'S BASIC TONALITY";
    names[104] = "TONAL CLARITY";
    names[105] = "HARMONIC ACTIVITY";
    names[106] = "CURRENT SCALE";
    return names;
}
// Filled at compile time, so an index in MakeTypeNames at or above kParameterTypeNames stops the
// build and does not write past the array.
constexpr std::array<std::string_view, kParameterTypeNames> kTypeNames = MakeTypeNames();

// The shared lookup behind the three name functions. Its size comes from the array type, so a
// longer name list needs no change here. The views point at string literals, which last for the
// whole run, so a caller may keep them.
template <std::size_t N>
std::string_view NameAt(const std::array<std::string_view, N>& names, int index) {
    // The sign is tested before the cast, so the cast sees no negative number. With N = 5 the
    // indexes 0 to 4 are read; -1 and 5 give an empty view.
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[static_cast<std::size_t>(index)]
                                                             : std::string_view{};
}

}  // namespace

// Returns a reference to the one constant table, which lasts for the whole run, so references to
// its rows stay valid. The index is the slot number and std::array's [] does not check it; callers
// have to keep it within 0 to 107.
const std::array<ParameterDescriptor, kEvalParameterSlots>& ParameterCatalogue() {
    return kCatalogue;
}

// Besides the kinds 1 to 3 it takes kSpecialParametersName. 0 and numbers outside the list give an
// empty view, which leaves a gap in a caption and no error.
std::string_view EvaluationName(int evalKind) {
    return NameAt(kEvaluationNames, evalKind);
}
// Takes the EventType of a descriptor; 4 gives "MEL.+ CHORDS". 0 and numbers outside the list give
// an empty view.
std::string_view EventTypeName(int eventType) {
    return NameAt(kEventTypeNames, eventType);
}
// An empty result has two causes: a number outside 0 to 199, or a number in range that has no
// name, such as 11. A caller cannot tell them apart.
std::string_view ParameterTypeName(int parameterType) {
    return NameAt(kTypeNames, parameterType);
}

// 9 and 90 are special, 10 and 89 are not. ParameterTableNumber tests the same two limits on its
// own, so they have to change together, or a caption would name one group while its number lies in
// the other.
bool IsSpecialParameterType(int parameterType) {
    return parameterType < 10 || parameterType >= 90;
}

// Composes the number from the evaluation in the thousands, the event type in the hundreds and the
// parameter type below. For special types the hundred is fixed at 4 and the event type is ignored:
// type 1 in evaluation 2 gives 2000 + 400 + 1 = 2401.
int ParameterTableNumber(int evalKind, int eventType, int parameterType) {
    // Special types fill the hundred 4 of their evaluation (x401.., x410..); only evaluation 2
    // has them and it has no event type 4, so no number repeats.
    if (parameterType < 10) return evalKind * 1000 + 400 + parameterType;
    // 320 moves type 90 to 410, just behind the 400 to 409 of the types below 10. Type 91 gives
    // 2411 and type 106 gives 2426. In evaluation 1 the same sum would collide: type 90 would give
    // 1410, the number of the pitch of melodic input and chords together.
    if (parameterType >= 90) return evalKind * 1000 + 320 + parameterType;
    // The type is 10 to 89 here, so it stays within two digits and cannot carry into the event
    // type. Slot 0 gives 1000 + 100 + 10 = 1110, and its Aux counterpart, slot 74, gives 3110.
    return evalKind * 1000 + eventType * 100 + parameterType;
}

// Passes the evaluation first, then the event type and then the parameter type. That is not the
// field order of the descriptor, and since all three are ints the compiler would not notice a
// swap.
int ParameterTableNumber(const ParameterDescriptor& parameter) {
    return ParameterTableNumber(parameter.EvalKind, parameter.EventType, parameter.ParameterType);
}

// Both limits must be -1. Besides the text rows this also covers the CurrentScale row, which holds
// 12 words but has the range -1 to -1 in the catalogue.
bool HasParameterTable(const ParameterDescriptor& parameter) {
    return !(parameter.Min == -1 && parameter.Max == -1);
}

// The count starts at the descriptor's Value reference, so the block must hold that many words
// from there on. ParameterSends relies on the same layout when it adds word offsets to the
// reference.
int ValueWordCount(int displayKind) {
    switch (displayKind) {
        case kDisplayAverageMaxMin:
            // Average at offset 0, maximum at 1 and minimum at 2.
            return 3;
        case kDisplaySingle:
        case kDisplayTenths:
            return 1;
        case kDisplayMilliseconds:
            // Offsets 0 to 2 hold the milliseconds and 3 to 5 the scaled values in the same order.
            // The scaled maximum, for example, is at 1 + 3 = 4.
            return 6;
        case kDisplayScale:
            // One word per pitch class, read from the CurrentScale field, which EvaluationWord
            // limits to the offsets 0 to 11.
            return 12;
        default:
            // kDisplayText ends up here, as does a kind outside the enum, so a loop over the words
            // does nothing for them.
            return 0;
    }
}

// Starts with the extra name, adds a wording chosen by evaluation and type, and ends with the
// table number. SwitchSend uses the result in output names, so a changed wording shows there too.
std::string ParameterCaption(const ParameterDescriptor& parameter) {
    const int type = parameter.ParameterType;
    const std::string_view extra = parameter.Name;
    const std::string_view typeName = ParameterTypeName(type);
    const std::string_view evaluation = EvaluationName(parameter.EvalKind);
    const std::string_view events = EventTypeName(parameter.EventType);

    // Every blank is kept as composed: captions with an empty type name show two.
    std::string caption(extra);
    // Appends the parts in order and puts no separators between them; the blanks and dashes come
    // from the callers. The views need to live only until the call returns.
    auto add = [&caption](std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts) caption += part;
    };
    // Evaluation 2 is handled first and never shows the event type. Types that also occur in the
    // Main evaluation, such as 21, 22 and 62, therefore get the short form here and not the one
    // further down.
    if (parameter.EvalKind == kEvalLastOrSpecial) {
        // The type name is left out for these. With " LAST CHORD'S AVERAGE INTERVAL" as extra name
        // the caption is " LAST CHORD'S AVERAGE INTERVAL - Last Events     (2220)"; adding the
        // name of type 20 would append a second "INTERVALS".
        if (type == 20 || type == 25 || type == 26) {
            // The last intervals carry their whole name in the extra name.
            add({" - ", EvaluationName(kEvalLastOrSpecial), " "});
        } else {
            // Evaluation 2 holds two groups under one EvalKind, and only the parameter type
            // separates them: type 91 gets "Special Parameters" and type 86 gets "Last Events".
            const std::string_view group = IsSpecialParameterType(type)
                                               ? EvaluationName(kSpecialParametersName)
                                               : EvaluationName(kEvalLastOrSpecial);
            add({" ", typeName, " - ", group, " "});
        }
    } else if (type == 63) {
        // The name of type 63 already ends in GROUPS, so the event type is dropped: " HOW MANY
        // GROUPS in Main Evaluation     (1363)".
        add({" ", typeName, " in ", evaluation, " "});
    } else if (type == 11 || type == 21 || type == 22 || type == 61 || type == 62) {
        // The event type is dropped because the type name, or for 11 the extra name, already
        // speaks of chords. Type 11 has an empty type name, so its two blanks meet: " PITCH OF
        // CHORD TOP NOTES  - Main Evaluation".
        add({" ", typeName, " - ", evaluation, " "});
    } else if (type == 50 && parameter.EventType == kEventChords) {
        // Slot 24 gives " DELTA TIMES between CHORDS - Main Evaluation     (1250)". The melodic
        // row of type 50 takes the last branch and reads "in MELODIC INPUT".
        add({" ", typeName, " between ", events, " - ", evaluation, " "});
    } else {
        // The general form, for the Main and Aux rows that no branch above has taken. Slot 31
        // gives " LENGTH (sec.) in MEL.+ CHORDS - Main Evaluation     (1440)".
        add({" ", typeName, " in ", events, " - ", evaluation, " "});
    }
    // Each branch has already ended in a blank, so five blanks stand before the bracket. The
    // temporary string of to_string lives until the end of the statement, which is long enough for
    // the view of it in the list.
    add({"    (", std::to_string(ParameterTableNumber(parameter)), ")"});
    return caption;
}

}  // namespace zelvo
