// The catalogue's rows follow the slot order of stored files; see the header.
#include "ParameterCatalogue.h"

#include <initializer_list>

namespace zelvo {
namespace {

constexpr EvalValueRef MainWord(int word) {
    return {EvalSource::Main, word};
}
constexpr EvalValueRef AuxWord(int word) {
    return {EvalSource::Aux, word};
}
constexpr EvalValueRef LiveWord(int word) {
    return {EvalSource::Live, word};
}
constexpr EvalValueRef Field(EvalSource source) {
    return {source, 0};
}
constexpr EvalValueRef kNoValue{};
using enum EvalSource;

// Extra name, display kind, evaluation, parameter type, event type, value, min, max, live value.
constexpr std::array<ParameterDescriptor, kEvalParameterSlots> kCatalogue = {{
    // Main evaluation: melodic input 0..14, chords 15..25, groups 26..28, melodic input and chords 29..33.
    {"", kDisplayAverageMaxMin, kEvalMain, 10, kEventMelodic, MainWord(39), 0, 127, LiveWord(13)},
    {"", kDisplayAverageMaxMin, kEvalMain, 30, kEventMelodic, MainWord(54), 0, 127, LiveWord(14)},
    {"", kDisplayAverageMaxMin, kEvalMain, 40, kEventMelodic, MainWord(57), 0, 99999, LiveWord(15)},
    {"", kDisplayAverageMaxMin, kEvalMain, 20, kEventMelodic, MainWord(60), 0, 127, LiveWord(18)},
    {"", kDisplaySingle, kEvalMain, 23, kEventMelodic, MainWord(63), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalMain, 24, kEventMelodic, MainWord(64), 0, 127, kNoValue},
    {"", kDisplayMilliseconds, kEvalMain, 50, kEventMelodic, MainWord(65), 0, 99999, LiveWord(19)},
    {"", kDisplayTenths, kEvalMain, 60, kEventMelodic, MainWord(73), 0, 127, LiveWord(20)},
    {"", kDisplayAverageMaxMin, kEvalMain, 81, kEventMelodic, MainWord(28), 0, 99999, LiveWord(7)},
    {"", kDisplayAverageMaxMin, kEvalMain, 80, kEventMelodic, MainWord(33), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalMain, 82, kEventMelodic, MainWord(31), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalMain, 84, kEventMelodic, MainWord(36), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalMain, 83, kEventMelodic, MainWord(32), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalMain, 85, kEventMelodic, MainWord(37), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalMain, 72, kEventMelodic, MainWord(72), 0, 100, LiveWord(9)},
    {"", kDisplayAverageMaxMin, kEvalMain, 10, kEventChords, MainWord(75), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 30, kEventChords, MainWord(90), 0, 127, LiveWord(22)},
    {"", kDisplayAverageMaxMin, kEvalMain, 40, kEventChords, MainWord(93), 0, 99999, LiveWord(23)},
    {"", kDisplayAverageMaxMin, kEvalMain, 20, kEventChords, MainWord(96), 0, 127, LiveWord(24)},
    {"", kDisplayTenths, kEvalMain, 60, kEventChords, MainWord(99), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 62, kEventChords, MainWord(100), 0, 127, LiveWord(25)},
    {"", kDisplayAverageMaxMin, kEvalMain, 22, kEventChords, MainWord(103), 0, 127, LiveWord(26)},
    {" PITCH OF CHORD TOP NOTES", kDisplayAverageMaxMin, kEvalMain, 11, kEventChords, MainWord(106), 0, 127,
     LiveWord(27)},
    {"", kDisplayAverageMaxMin, kEvalMain, 21, kEventChords, MainWord(109), 0, 127, LiveWord(28)},
    {"", kDisplayMilliseconds, kEvalMain, 50, kEventChords, MainWord(112), 0, 99999, LiveWord(29)},
    {"", kDisplaySingle, kEvalMain, 61, kEventChords, MainWord(118), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 75, kEventGroups, MainWord(120), 0, 999, LiveWord(8)},
    {"", kDisplayAverageMaxMin, kEvalMain, 76, kEventGroups, MainWord(123), 0, 99999, LiveWord(2)},
    {"", kDisplaySingle, kEvalMain, 63, kEventGroups, MainWord(119), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 10, kEventMelodicAndChords, MainWord(4), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 30, kEventMelodicAndChords, MainWord(19), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 40, kEventMelodicAndChords, MainWord(22), 0, 99999, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalMain, 20, kEventMelodicAndChords, MainWord(25), 0, 127, kNoValue},
    {"", kDisplayTenths, kEvalMain, 60, kEventMelodicAndChords, MainWord(38), 0, 127, kNoValue},
    // Special parameters.
    {"", kDisplaySingle, kEvalLastOrSpecial, 2, kEventMelodic, Field(MidiMemoryPosition), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 3, kEventMelodic, Field(AudioMemoryPosition), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 1, kEventMelodic, LiveWord(31), 0, 127, kNoValue},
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
    {"", kDisplaySingle, kEvalLastOrSpecial, 86, kEventGroups, LiveWord(1), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 87, kEventGroups, LiveWord(7), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 74, kEventGroups, LiveWord(5), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 78, kEventGroups, LiveWord(2), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 77, kEventGroups, LiveWord(8), 0, 999, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 79, kEventGroups, LiveWord(4), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 29, kEventMelodic, LiveWord(10), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 39, kEventMelodic, LiveWord(11), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 69, kEventMelodic, LiveWord(12), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 73, kEventMelodic, LiveWord(9), 0, 100, kNoValue},
    {" LAST MELODIC", kDisplaySingle, kEvalLastOrSpecial, 10, kEventMelodic, LiveWord(13), 0, 127, kNoValue},
    {" LAST MELODIC", kDisplaySingle, kEvalLastOrSpecial, 30, kEventMelodic, LiveWord(14), 0, 127, kNoValue},
    {" LAST MELODIC", kDisplaySingle, kEvalLastOrSpecial, 40, kEventMelodic, LiveWord(15), 0, 99999,
     kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 51, kEventMelodic, LiveWord(19), 0, 99999, kNoValue},
    {" MELODIC", kDisplayTenths, kEvalLastOrSpecial, 60, kEventMelodic, LiveWord(20), 0, 127, kNoValue},
    {" LAST MELODIC INTERVAL (size only)", kDisplaySingle, kEvalLastOrSpecial, 26, kEventMelodic,
     LiveWord(18), 0, 127, kNoValue},
    {" LAST MELODIC INTERVAL (with direction)", kDisplaySingle, kEvalLastOrSpecial, 25, kEventMelodic,
     LiveWord(18), 0, 127, kNoValue},
    {" LAST CHORD'S TOP NOTE", kDisplaySingle, kEvalLastOrSpecial, 10, kEventChords, LiveWord(27), 0, 127,
     kNoValue},
    {" LAST CHORD'S", kDisplaySingle, kEvalLastOrSpecial, 30, kEventChords, LiveWord(22), 0, 127, kNoValue},
    {" LAST CHORD'S", kDisplaySingle, kEvalLastOrSpecial, 40, kEventChords, LiveWord(23), 0, 99999, kNoValue},
    {" LAST CHORD'S AVERAGE INTERVAL", kDisplaySingle, kEvalLastOrSpecial, 20, kEventChords, LiveWord(24), 0,
     127, kNoValue},
    {" LAST", kDisplaySingle, kEvalLastOrSpecial, 62, kEventChords, LiveWord(25), 0, 127, kNoValue},
    {" LAST", kDisplaySingle, kEvalLastOrSpecial, 22, kEventChords, LiveWord(26), 0, 127, kNoValue},
    {" LAST", kDisplaySingle, kEvalLastOrSpecial, 21, kEventChords, LiveWord(28), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 52, kEventChords, LiveWord(29), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalLastOrSpecial, 53, kEventChords, LiveWord(30), 0, 99999, kNoValue},
    // Aux evaluation, slot by slot as the Main one 74 slots earlier, without live values.
    {"", kDisplayAverageMaxMin, kEvalAux, 10, kEventMelodic, AuxWord(39), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 30, kEventMelodic, AuxWord(54), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 40, kEventMelodic, AuxWord(57), 0, 99999, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 20, kEventMelodic, AuxWord(60), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalAux, 23, kEventMelodic, AuxWord(63), 0, 127, kNoValue},
    {"", kDisplaySingle, kEvalAux, 24, kEventMelodic, AuxWord(64), 0, 127, kNoValue},
    {"", kDisplayMilliseconds, kEvalAux, 50, kEventMelodic, AuxWord(65), 0, 99999, kNoValue},
    {"", kDisplayTenths, kEvalAux, 60, kEventMelodic, AuxWord(73), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 81, kEventMelodic, AuxWord(28), 0, 99999, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 80, kEventMelodic, AuxWord(33), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalAux, 82, kEventMelodic, AuxWord(31), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalAux, 84, kEventMelodic, AuxWord(36), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalAux, 83, kEventMelodic, AuxWord(32), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalAux, 85, kEventMelodic, AuxWord(37), 0, 100, kNoValue},
    {"", kDisplaySingle, kEvalAux, 72, kEventMelodic, AuxWord(72), 0, 100, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 10, kEventChords, AuxWord(75), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 30, kEventChords, AuxWord(90), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 40, kEventChords, AuxWord(93), 0, 99999, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 20, kEventChords, AuxWord(96), 0, 127, kNoValue},
    {"", kDisplayTenths, kEvalAux, 60, kEventChords, AuxWord(99), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 62, kEventChords, AuxWord(100), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 22, kEventChords, AuxWord(103), 0, 127, kNoValue},
    {" PITCH OF CHORD TOP NOTES", kDisplayAverageMaxMin, kEvalAux, 11, kEventChords, AuxWord(106), 0, 127,
     kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 21, kEventChords, AuxWord(109), 0, 127, kNoValue},
    {"", kDisplayMilliseconds, kEvalAux, 50, kEventChords, AuxWord(112), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalAux, 61, kEventChords, AuxWord(118), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 75, kEventGroups, AuxWord(120), 0, 999, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 76, kEventGroups, AuxWord(123), 0, 99999, kNoValue},
    {"", kDisplaySingle, kEvalAux, 63, kEventGroups, AuxWord(119), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 10, kEventMelodicAndChords, AuxWord(4), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 30, kEventMelodicAndChords, AuxWord(19), 0, 127, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 40, kEventMelodicAndChords, AuxWord(22), 0, 99999, kNoValue},
    {"", kDisplayAverageMaxMin, kEvalAux, 20, kEventMelodicAndChords, AuxWord(25), 0, 127, kNoValue},
    {"", kDisplayTenths, kEvalAux, 60, kEventMelodicAndChords, AuxWord(38), 0, 127, kNoValue},
}};

constexpr std::array<std::string_view, 5> kEvaluationNames = {"", "Main Evaluation", "Last Events",
                                                              "Aux Evaluation", "Special Parameters"};
constexpr std::array<std::string_view, 5> kEventTypeNames = {"", "MELODIC INPUT", "CHORDS", "GROUPS",
                                                             "MEL.+ CHORDS"};

// Types 11, 25 and 26 have no name: their slots carry the whole name as extra name.
constexpr std::array<std::string_view, kParameterTypeNames> MakeTypeNames() {
    std::array<std::string_view, kParameterTypeNames> names{};
    names[1] = "SURPRISE";
    names[2] = "CURRENT POSITION (%) IN MIDI MEMORY";
    names[3] = "CURRENT POSITION (%) IN AUDIO MEMORY";
    names[10] = "PITCH";
    names[20] = "INTERVALS";
    names[21] = "CHORD DISSONANCE";
    names[22] = "CHORD WIDTH";
    names[23] = "PITCH TENSION";
    names[24] = "PITCH TENSION (Number of Peaks)";
    names[29] = "LAST PITCH GESTURE (Center: 64)";
    names[30] = "VELOCITY";
    names[39] = "LAST VELOCITY GESTURE (Center: 64)";
    names[40] = "LENGTH (sec.)";
    names[50] = "DELTA TIMES";
    names[51] = "DELTA TIME BEFORE LAST MELODIC NOTE";
    names[52] = "DELTA TIME BEFORE LAST CHORD";
    names[53] = "DELTA TIME AFTER LAST CHORD";
    names[60] = "NOTE ACTIVITY";
    names[61] = "CHORD ACTIVITY";
    names[62] = "CHORD - NUMBER OF NOTES";
    names[63] = "HOW MANY GROUPS";
    names[69] = "LAST ACTIVITY GESTURE (Center: 64)";
    names[72] = "LEGATO % INSIDE GROUPS";
    names[73] = "CURRENT LEGATO %";
    names[74] = "DURATION OF CURRENT INPUT ACTIVITY  (sec.)";
    names[75] = "NOTES";
    names[76] = "Msec";
    names[77] = "CURRENT GROUP SIZE (Notes)";
    names[78] = "CURRENT GROUP DURATION (sec.)";
    names[79] = "LAST GROUP DURATION (sec.)";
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
    names[101] = "GENERAL TONAL REGION";
    names[102] = "LOCAL TONAL REGION";
    names[103] = "LAST CHORD'S BASIC TONALITY";
    names[104] = "TONAL CLARITY";
    names[105] = "HARMONIC ACTIVITY";
    names[106] = "CURRENT SCALE";
    return names;
}
constexpr std::array<std::string_view, kParameterTypeNames> kTypeNames = MakeTypeNames();

template <std::size_t N>
std::string_view NameAt(const std::array<std::string_view, N>& names, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[static_cast<std::size_t>(index)]
                                                             : std::string_view{};
}

}  // namespace

const std::array<ParameterDescriptor, kEvalParameterSlots>& ParameterCatalogue() {
    return kCatalogue;
}

std::string_view EvaluationName(int evalKind) {
    return NameAt(kEvaluationNames, evalKind);
}
std::string_view EventTypeName(int eventType) {
    return NameAt(kEventTypeNames, eventType);
}
std::string_view ParameterTypeName(int parameterType) {
    return NameAt(kTypeNames, parameterType);
}

bool IsSpecialParameterType(int parameterType) {
    return parameterType < 10 || parameterType >= 90;
}

int ParameterTableNumber(int evalKind, int eventType, int parameterType) {
    // Special types fill the hundred 4 of their evaluation (x401.., x410..); only evaluation 2
    // has them and it has no event type 4, so no number repeats.
    if (parameterType < 10) return evalKind * 1000 + 400 + parameterType;
    if (parameterType >= 90) return evalKind * 1000 + 320 + parameterType;
    return evalKind * 1000 + eventType * 100 + parameterType;
}

int ParameterTableNumber(const ParameterDescriptor& parameter) {
    return ParameterTableNumber(parameter.EvalKind, parameter.EventType, parameter.ParameterType);
}

bool HasParameterTable(const ParameterDescriptor& parameter) {
    return !(parameter.Min == -1 && parameter.Max == -1);
}

int ValueWordCount(int displayKind) {
    switch (displayKind) {
        case kDisplayAverageMaxMin:
            return 3;
        case kDisplaySingle:
        case kDisplayTenths:
            return 1;
        case kDisplayMilliseconds:
            return 6;
        case kDisplayScale:
            return 12;
        default:
            return 0;
    }
}

std::string ParameterCaption(const ParameterDescriptor& parameter) {
    const int type = parameter.ParameterType;
    const std::string_view extra = parameter.Name;
    const std::string_view typeName = ParameterTypeName(type);
    const std::string_view evaluation = EvaluationName(parameter.EvalKind);
    const std::string_view events = EventTypeName(parameter.EventType);

    // Every blank is kept as composed: captions with an empty type name show two.
    std::string caption(extra);
    auto add = [&caption](std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts) caption += part;
    };
    if (parameter.EvalKind == kEvalLastOrSpecial) {
        if (type == 20 || type == 25 || type == 26) {
            // The last intervals carry their whole name in the extra name.
            add({" - ", EvaluationName(kEvalLastOrSpecial), " "});
        } else {
            const std::string_view group = IsSpecialParameterType(type)
                                               ? EvaluationName(kSpecialParametersName)
                                               : EvaluationName(kEvalLastOrSpecial);
            add({" ", typeName, " - ", group, " "});
        }
    } else if (type == 63) {
        add({" ", typeName, " in ", evaluation, " "});
    } else if (type == 11 || type == 21 || type == 22 || type == 61 || type == 62) {
        add({" ", typeName, " - ", evaluation, " "});
    } else if (type == 50 && parameter.EventType == kEventChords) {
        add({" ", typeName, " between ", events, " - ", evaluation, " "});
    } else {
        add({" ", typeName, " in ", events, " - ", evaluation, " "});
    }
    add({"    (", std::to_string(ParameterTableNumber(parameter)), ")"});
    return caption;
}

}  // namespace zelvo
