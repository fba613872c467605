#pragma once
// The Listener's 108 evaluation parameters as fixed data: for each slot its evaluation,
// event type, parameter type, display kind, range, and where in the `Evaluation` its value
// and live value are read; with the names, captions and value-table numbers derived from
// them. The parameter window builds one box per slot in slot order, the save image stores
// one record per slot in slot order and the value tables are found by number, so the order
// and every number here are part of stored files: never reorder or renumber. Constant data:
// any thread may read it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvo {

inline constexpr int kEvalParameterSlots = 108;
inline constexpr char kParameterTablePrefix[] = "PT_Li ";  // value tables: prefix + number
inline constexpr int kParameterTypeNames = 200;            // type names are indexed 0..199

// How a parameter box shows its value (the descriptor's `DisplayKind`).
enum DisplayKindCode : int {
    kDisplayAverageMaxMin = 1,  // three words: average, maximum, minimum
    kDisplaySingle = 2,         // one word
    kDisplayTenths = 3,         // one word in tenths (notes per second x 10)
    kDisplayMilliseconds = 4,   // average, maximum, minimum in ms, then the three scaled words
    kDisplayText = 5,           // a text
    kDisplayScale = 6,          // 12 words, one per pitch class C..B: non-zero = in the scale
};

// Which evaluation a parameter belongs to (the descriptor's `EvalKind`).
enum EvalKindCode : int {
    kEvalMain = 1,
    kEvalLastOrSpecial = 2,  // the Last Events and the special parameters
    kEvalAux = 3,
};
// Index of "Special Parameters" among the evaluation names; no slot has it as its `EvalKind`.
inline constexpr int kSpecialParametersName = 4;

// Which input events a parameter describes (the descriptor's `EventType`).
enum EventTypeCode : int {
    kEventMelodic = 1,
    kEventChords = 2,
    kEventGroups = 3,
    kEventMelodicAndChords = 4,
};

// The storage of the `Evaluation` a value is read from; the names are the `Evaluation`'s
// own, so that a reference binds to the field of the same name.
enum class EvalSource : uint8_t {
    None,  // no value (a parameter without a live value)
    // Blocks, addressed by word: the Main and Aux result blocks (126 words), the live block (32).
    Main,
    Aux,
    Live,
    // Single ints.
    MidiMemoryPosition,
    AudioMemoryPosition,
    PerceivedTempo,
    TempoConfidence,
    PitchLoopLength,
    RhythmLoopLength,
    HarmonicActivity,
    TonalClarity,
    // Texts.
    TimeSignatureText,
    GeneralTonalRegion,
    LocalTonalRegion,
    LastChordTonality,
    // 12 ints.
    CurrentScale,
};

// A reference into the `Evaluation`: a block and the word in it (an `EvalWord` or a
// `LiveWord` number), or a named field (word 0).
struct EvalValueRef {
    EvalSource source = EvalSource::None;
    int word = 0;

    constexpr bool operator==(const EvalValueRef&) const = default;
};

// One slot of the catalogue; the fields in the order the parameter window takes them.
struct ParameterDescriptor {
    std::string_view Name;  // the extra name put in front of the composed name; mostly empty
    int DisplayKind = kDisplaySingle;
    int EvalKind = kEvalMain;  // evaluation kind: Main, Last Events/Special or Aux
    int ParameterType = 0;     // the quantity, 1..106; types below 10 and from 90 up are special
    int EventType = kEventMelodic;
    EvalValueRef Value;  // kinds 1 and 4 read consecutive words from here (ValueWordCount)
    int Min = 0;         // Min = Max = -1: a text parameter, which has no value table
    int Max = 0;
    EvalValueRef LiveValue;  // the live word its Last Events partner shows; source None when none
};

// The 108 slots in slot order.
const std::array<ParameterDescriptor, kEvalParameterSlots>& ParameterCatalogue();

// Names for captions, headings and lists; empty outside the listed indexes.
std::string_view EvaluationName(int evalKind);  // 1..4, 4 = "Special Parameters"
std::string_view EventTypeName(int eventType);  // 1..4
std::string_view ParameterTypeName(int parameterType);

// Types below 10 and from 90 up: memory positions, surprise, time, tonality.
bool IsSpecialParameterType(int parameterType);
// The number of the value table "PT_Li " + number; unique per slot.
int ParameterTableNumber(int evalKind, int eventType, int parameterType);
int ParameterTableNumber(const ParameterDescriptor& parameter);
// Text parameters have a number but no value table: none is looked up or restored.
bool HasParameterTable(const ParameterDescriptor& parameter);
// The consecutive int words a display kind reads from the value reference; 0 for a text.
int ValueWordCount(int displayKind);
// The box caption: the composed name, four blanks and the table number in brackets.
std::string ParameterCaption(const ParameterDescriptor& parameter);

}  // namespace zelvo
