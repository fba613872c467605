/*
 * Checks the parameter catalogue, a list of 108 descriptors addressed by slot, against expected
 * values written out by hand. The table at the top holds one row for each slot, and the first test
 * compares number, table flag and caption row by row. The later tests look at the catalogue as a
 * whole: exact captions, how the slots divide among evaluations and event types, unique table
 * numbers, and value references that stay inside their word blocks. The last ones tie the Main,
 * Last Events and Aux ranges together and feed the name functions values outside their ranges. The
 * tests read the catalogue without changing it, so they can run in any order.
 */
#include "ParameterCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "EvaluationWords.h"

namespace zelvo {
namespace {

// ParameterCatalogue() has to return a reference to storage that outlives the call. Bound to a
// temporary, the reference handed on here would dangle as soon as the helper returned.
const auto& Catalogue() {
    return ParameterCatalogue();
}

// The catalogue as the parameter window lists it: each slot's table number, whether it has a
// value table, and the name shown (the caption without its outer blanks and its number).
struct SlotRow {
    // Digits of a regular number read as evaluation, event type and two-digit type, so 1230 is
    // evaluation 1, event type 2, type 30. Special parameters follow another rule, worked through
    // in TableNumberFormula.
    int tableNumber;
    // False for the five parameters shown as text or as a scale: 2413, 2421, 2422, 2423 and 2426.
    bool hasTable;
    // Compared blank for blank, so a double blank inside a name, as in 1211 or 2374, belongs to
    // the expected text and must not be tidied.
    const char* nameShown;
};
// The row index is the slot, so the order of rows matters as much as their content. Slots 0 to 33
// are Main, 34 to 47 the special parameters, 48 to 73 Last Events and 74 to 107 Aux. Within a
// range the numbers are not sorted: slot 1 is 1130 and slot 3 is 1120. A row moved or inserted
// shifts the rows after it and makes the slot test fail for them.
const SlotRow kSlotTable[] = {
    {1110, true, "PITCH in MELODIC INPUT - Main Evaluation"},
    {1130, true, "VELOCITY in MELODIC INPUT - Main Evaluation"},
    {1140, true, "LENGTH (sec.) in MELODIC INPUT - Main Evaluation"},
    {1120, true, "INTERVALS in MELODIC INPUT - Main Evaluation"},
    {1123, true, "PITCH TENSION in MELODIC INPUT - Main Evaluation"},
    {1124, true, "PITCH TENSION (Number of Peaks) in MELODIC INPUT - Main Evaluation"},
    {1150, true, "DELTA TIMES in MELODIC INPUT - Main Evaluation"},
    {1160, true, "NOTE ACTIVITY in MELODIC INPUT - Main Evaluation"},
    {1181, true, "RESTS (including current rest) in MELODIC INPUT - Main Evaluation"},
    {1180, true, "RESTS (without current rest) in MELODIC INPUT - Main Evaluation"},
    {1182, true, "% OF ALL RESTS IN EVALUATION (including current rest) in MELODIC INPUT - Main Evaluation"},
    {1184, true, "% OF ALL RESTS IN EVALUATION (without current rest) in MELODIC INPUT - Main Evaluation"},
    {1183, true,
     "% OF BIGGEST REST IN EVALUATION (including current rest) in MELODIC INPUT - Main Evaluation"},
    {1185, true, "% OF BIGGEST REST IN EVALUATION (without current rest) in MELODIC INPUT - Main Evaluation"},
    {1172, true, "LEGATO % INSIDE GROUPS in MELODIC INPUT - Main Evaluation"},
    {1210, true, "PITCH in CHORDS - Main Evaluation"},
    {1230, true, "VELOCITY in CHORDS - Main Evaluation"},
    {1240, true, "LENGTH (sec.) in CHORDS - Main Evaluation"},
    {1220, true, "INTERVALS in CHORDS - Main Evaluation"},
    {1260, true, "NOTE ACTIVITY in CHORDS - Main Evaluation"},
    {1262, true, "CHORD - NUMBER OF NOTES - Main Evaluation"},
    {1222, true, "CHORD WIDTH - Main Evaluation"},
    {1211, true, "PITCH OF CHORD TOP NOTES  - Main Evaluation"},
    {1221, true, "CHORD DISSONANCE - Main Evaluation"},
    {1250, true, "DELTA TIMES between CHORDS - Main Evaluation"},
    {1261, true, "CHORD ACTIVITY - Main Evaluation"},
    {1375, true, "NOTES in GROUPS - Main Evaluation"},
    {1376, true, "Msec in GROUPS - Main Evaluation"},
    {1363, true, "HOW MANY GROUPS in Main Evaluation"},
    {1410, true, "PITCH in MEL.+ CHORDS - Main Evaluation"},
    {1430, true, "VELOCITY in MEL.+ CHORDS - Main Evaluation"},
    {1440, true, "LENGTH (sec.) in MEL.+ CHORDS - Main Evaluation"},
    {1420, true, "INTERVALS in MEL.+ CHORDS - Main Evaluation"},
    {1460, true, "NOTE ACTIVITY in MEL.+ CHORDS - Main Evaluation"},
    {2402, true, "CURRENT POSITION (%) IN MIDI MEMORY - Special Parameters"},
    {2403, true, "CURRENT POSITION (%) IN AUDIO MEMORY - Special Parameters"},
    {2401, true, "SURPRISE - Special Parameters"},
    {2412, true, "TIME: PULSE - TEMPO - CONFIDENCE % - Special Parameters"},
    {2411, true, "TIME: perceived TEMPO (bpm. - if enabled in LISTENER SETTINGS) - Special Parameters"},
    {2413, false, "TIME: perceived TIME-SIGNATURE (if enabled in LISTENER SETTINGS) - Special Parameters"},
    {2414, true, "TIME: LENGTH OF PITCH-OSTINATO - Special Parameters"},
    {2415, true, "TIME: LENGTH OF RHYTHM-OSTINATO - Special Parameters"},
    {2421, false, "GENERAL TONAL REGION - Special Parameters"},
    {2422, false, "LOCAL TONAL REGION - Special Parameters"},
    {2423, false, "LAST CHORD'S BASIC TONALITY - Special Parameters"},
    {2426, false, "CURRENT SCALE - Special Parameters"},
    {2425, true, "HARMONIC ACTIVITY - Special Parameters"},
    {2424, true, "TONAL CLARITY - Special Parameters"},
    {2386, true, "CURRENT REST (sec.) - Last Events"},
    {2387, true, "LAST REST (sec.) - Last Events"},
    {2374, true, "DURATION OF CURRENT INPUT ACTIVITY  (sec.) - Last Events"},
    {2378, true, "CURRENT GROUP DURATION (sec.) - Last Events"},
    {2377, true, "CURRENT GROUP SIZE (Notes) - Last Events"},
    {2379, true, "LAST GROUP DURATION (sec.) - Last Events"},
    {2129, true, "LAST PITCH GESTURE (Center: 64) - Last Events"},
    {2139, true, "LAST VELOCITY GESTURE (Center: 64) - Last Events"},
    {2169, true, "LAST ACTIVITY GESTURE (Center: 64) - Last Events"},
    {2173, true, "CURRENT LEGATO % - Last Events"},
    {2110, true, "LAST MELODIC PITCH - Last Events"},
    {2130, true, "LAST MELODIC VELOCITY - Last Events"},
    {2140, true, "LAST MELODIC LENGTH (sec.) - Last Events"},
    {2151, true, "DELTA TIME BEFORE LAST MELODIC NOTE - Last Events"},
    {2160, true, "MELODIC NOTE ACTIVITY - Last Events"},
    {2126, true, "LAST MELODIC INTERVAL (size only) - Last Events"},
    {2125, true, "LAST MELODIC INTERVAL (with direction) - Last Events"},
    {2210, true, "LAST CHORD'S TOP NOTE PITCH - Last Events"},
    {2230, true, "LAST CHORD'S VELOCITY - Last Events"},
    {2240, true, "LAST CHORD'S LENGTH (sec.) - Last Events"},
    {2220, true, "LAST CHORD'S AVERAGE INTERVAL - Last Events"},
    {2262, true, "LAST CHORD - NUMBER OF NOTES - Last Events"},
    {2222, true, "LAST CHORD WIDTH - Last Events"},
    {2221, true, "LAST CHORD DISSONANCE - Last Events"},
    {2252, true, "DELTA TIME BEFORE LAST CHORD - Last Events"},
    {2253, true, "DELTA TIME AFTER LAST CHORD - Last Events"},
    {3110, true, "PITCH in MELODIC INPUT - Aux Evaluation"},
    {3130, true, "VELOCITY in MELODIC INPUT - Aux Evaluation"},
    {3140, true, "LENGTH (sec.) in MELODIC INPUT - Aux Evaluation"},
    {3120, true, "INTERVALS in MELODIC INPUT - Aux Evaluation"},
    {3123, true, "PITCH TENSION in MELODIC INPUT - Aux Evaluation"},
    {3124, true, "PITCH TENSION (Number of Peaks) in MELODIC INPUT - Aux Evaluation"},
    {3150, true, "DELTA TIMES in MELODIC INPUT - Aux Evaluation"},
    {3160, true, "NOTE ACTIVITY in MELODIC INPUT - Aux Evaluation"},
    {3181, true, "RESTS (including current rest) in MELODIC INPUT - Aux Evaluation"},
    {3180, true, "RESTS (without current rest) in MELODIC INPUT - Aux Evaluation"},
    {3182, true, "% OF ALL RESTS IN EVALUATION (including current rest) in MELODIC INPUT - Aux Evaluation"},
    {3184, true, "% OF ALL RESTS IN EVALUATION (without current rest) in MELODIC INPUT - Aux Evaluation"},
    {3183, true,
     "% OF BIGGEST REST IN EVALUATION (including current rest) in MELODIC INPUT - Aux Evaluation"},
    {3185, true, "% OF BIGGEST REST IN EVALUATION (without current rest) in MELODIC INPUT - Aux Evaluation"},
    {3172, true, "LEGATO % INSIDE GROUPS in MELODIC INPUT - Aux Evaluation"},
    {3210, true, "PITCH in CHORDS - Aux Evaluation"},
    {3230, true, "VELOCITY in CHORDS - Aux Evaluation"},
    {3240, true, "LENGTH (sec.) in CHORDS - Aux Evaluation"},
    {3220, true, "INTERVALS in CHORDS - Aux Evaluation"},
    {3260, true, "NOTE ACTIVITY in CHORDS - Aux Evaluation"},
    {3262, true, "CHORD - NUMBER OF NOTES - Aux Evaluation"},
    {3222, true, "CHORD WIDTH - Aux Evaluation"},
    {3211, true, "PITCH OF CHORD TOP NOTES  - Aux Evaluation"},
    {3221, true, "CHORD DISSONANCE - Aux Evaluation"},
    {3250, true, "DELTA TIMES between CHORDS - Aux Evaluation"},
    {3261, true, "CHORD ACTIVITY - Aux Evaluation"},
    {3375, true, "NOTES in GROUPS - Aux Evaluation"},
    {3376, true, "Msec in GROUPS - Aux Evaluation"},
    {3363, true, "HOW MANY GROUPS in Aux Evaluation"},
    {3410, true, "PITCH in MEL.+ CHORDS - Aux Evaluation"},
    {3430, true, "VELOCITY in MEL.+ CHORDS - Aux Evaluation"},
    {3440, true, "LENGTH (sec.) in MEL.+ CHORDS - Aux Evaluation"},
    {3420, true, "INTERVALS in MEL.+ CHORDS - Aux Evaluation"},
    {3460, true, "NOTE ACTIVITY in MEL.+ CHORDS - Aux Evaluation"},
};
// Stops the build when a slot is added without its row. With too few rows, the loop below, which
// runs to kEvalParameterSlots, would read past the end of the table.
static_assert(std::size(kSlotTable) == kEvalParameterSlots);

TEST(ParameterCatalogue, EverySlotHasItsTableNumberAndCaption) {
    for (int slot = 0; slot < kEvalParameterSlots; ++slot) {
        // Puts the slot into every failure message of this pass, since the checks below do not
        // print it themselves.
        SCOPED_TRACE(slot);
        const SlotRow& row = kSlotTable[slot];
        const ParameterDescriptor& parameter = Catalogue()[static_cast<std::size_t>(slot)];
        EXPECT_EQ(ParameterTableNumber(parameter), row.tableNumber);
        EXPECT_EQ(HasParameterTable(parameter), row.hasTable);
        // Appended in place: GCC 12 at -O3 warns falsely on `"literal" + std::string&&`.
        std::string caption(" ");
        // Builds the caption as one blank, the name, five blanks and the number in brackets. Slot
        // 0 gives " PITCH in MELODIC INPUT - Main Evaluation     (1110)".
        caption.append(row.nameShown).append("     (").append(std::to_string(row.tableNumber)).append(")");
        EXPECT_EQ(ParameterCaption(parameter), caption);
    }
}

TEST(ParameterCatalogue, CaptionsKeepEveryBlank) {
    // The keys are slots. These captions stand here complete, whereas the test above assembles its
    // own from parts, so a mistake in that assembly would show up as a disagreement between the
    // two tests.
    const std::map<int, std::string> cases = {
        {0, " PITCH in MELODIC INPUT - Main Evaluation     (1110)"},
        {6, " DELTA TIMES in MELODIC INPUT - Main Evaluation     (1150)"},
        // Type 11 has no name of its own: two blanks before the dash.
        {22, " PITCH OF CHORD TOP NOTES  - Main Evaluation     (1211)"},
        {96, " PITCH OF CHORD TOP NOTES  - Aux Evaluation     (3211)"},
        {24, " DELTA TIMES between CHORDS - Main Evaluation     (1250)"},
        {28, " HOW MANY GROUPS in Main Evaluation     (1363)"},
        // Text parameters show their number although they have no table.
        {45, " CURRENT SCALE - Special Parameters     (2426)"},
        {50, " DURATION OF CURRENT INPUT ACTIVITY  (sec.) - Last Events     (2374)"},
        {63, " LAST MELODIC INTERVAL (size only) - Last Events     (2126)"},
    };
    for (const auto& [slot, caption] : cases) {
        EXPECT_EQ(ParameterCaption(Catalogue()[static_cast<std::size_t>(slot)]), caption) << "slot " << slot;
    }
}

TEST(ParameterCatalogue, SlotCounts) {
    // Both maps rely on operator[] creating a missing count as zero before it is incremented.
    std::map<int, int> perEvaluation;
    std::map<std::pair<int, int>, int> perEventType;  // Main and Aux only
    for (const ParameterDescriptor& parameter : Catalogue()) {
        ++perEvaluation[parameter.EvalKind];
        // Evaluation 2 is left out because its slots are told apart by special or regular type
        // instead, in the loop at the end of this test.
        if (parameter.EvalKind != kEvalLastOrSpecial)
            ++perEventType[{parameter.EvalKind, parameter.EventType}];
    }
    // Comparing the whole map also rejects a descriptor with an unexpected evaluation, which would
    // add a fourth key. The counts add up to 34 + 40 + 34 = 108 slots.
    EXPECT_EQ(perEvaluation, (std::map<int, int>{{kEvalMain, 34}, {kEvalLastOrSpecial, 40}, {kEvalAux, 34}}));
    for (int evaluation : {kEvalMain, kEvalAux}) {
        // The four event types add up to 15 + 11 + 3 + 5 = 34, the full count of one evaluation,
        // so no slot can carry another event type unnoticed. A missing pair reads as zero here and
        // fails the check.
        EXPECT_EQ(perEventType[std::pair(evaluation, kEventMelodic)], 15);
        EXPECT_EQ(perEventType[std::pair(evaluation, kEventChords)], 11);
        EXPECT_EQ(perEventType[std::pair(evaluation, kEventGroups)], 3);
        EXPECT_EQ(perEventType[std::pair(evaluation, kEventMelodicAndChords)], 5);
    }
    // Evaluation 2: the 14 special parameters, then the 26 Last Events ones.
    for (int slot = 34; slot < 74; ++slot) {
        const ParameterDescriptor& parameter = Catalogue()[static_cast<std::size_t>(slot)];
        EXPECT_EQ(parameter.EvalKind, kEvalLastOrSpecial) << slot;
        // Slot 47 is the last special parameter and slot 48 the first Last Events one. Both groups
        // share one evaluation value, so the parameter type is what separates them.
        EXPECT_EQ(IsSpecialParameterType(parameter.ParameterType), slot < 48) << slot;
    }
}

TEST(ParameterCatalogue, TableNumbersAreUniqueAndOnlyTextsLackATable) {
    // A set drops duplicates, so two descriptors sharing a number would leave fewer than 108
    // entries for the size check below.
    std::set<int> numbers;
    std::set<int> withoutTable;
    for (const ParameterDescriptor& parameter : Catalogue()) {
        numbers.insert(ParameterTableNumber(parameter));
        // Scales count as text here: 2426 has a display kind of its own but lacks a value table
        // just like the other four.
        const bool text = parameter.DisplayKind == kDisplayText || parameter.DisplayKind == kDisplayScale;
        EXPECT_EQ(HasParameterTable(parameter), !text) << ParameterCaption(parameter);
        if (!HasParameterTable(parameter)) withoutTable.insert(ParameterTableNumber(parameter));
    }
    EXPECT_EQ(numbers.size(), 108u);
    // The loop ties a missing table to the display kind; this pins down which parameters those
    // are, so a descriptor that changed its kind and lost its table consistently would still be
    // noticed.
    EXPECT_EQ(withoutTable, (std::set<int>{2413, 2421, 2422, 2423, 2426}));
    // 108 slots less the five without a table leave 103. The two Catalogue() calls must refer to
    // the same object, or the iterators would not form a range.
    EXPECT_EQ(std::count_if(Catalogue().begin(), Catalogue().end(), HasParameterTable), 103);
    // The special numbers leave a gap between the memory positions and the tempo.
    EXPECT_EQ(numbers.lower_bound(2404), numbers.lower_bound(2411));
}

TEST(ParameterCatalogue, TableNumberFormula) {
    // A parameter's evaluation, event type and type, and the number they give.
    struct Case {
        int evaluation, eventType, type, number;
    };
    // Regular types give evaluation * 1000 + event type * 100 + type: 3, 4 and 60 make 3460. For
    // special types the hundreds digit is 4 whatever the event type. Types 1 and 3 are added as
    // they stand, giving 2401 and 2403, while types from 90 on are lowered by 80 first: 103
    // becomes 23 and gives 2423.
    const Case cases[] = {
        {kEvalMain, kEventMelodic, 10, 1110},
        {kEvalAux, kEventMelodicAndChords, 60, 3460},
        {kEvalLastOrSpecial, kEventGroups, 86, 2386},
        {kEvalLastOrSpecial, kEventMelodic, 89, 2189},  // the last regular type
        // Special types ignore the event type.
        {kEvalLastOrSpecial, kEventMelodic, 1, 2401},
        {kEvalLastOrSpecial, kEventChords, 3, 2403},
        {kEvalLastOrSpecial, kEventMelodic, 90, 2410},
        {kEvalLastOrSpecial, kEventMelodic, 91, 2411},
        {kEvalLastOrSpecial, kEventChords, 103, 2423},
        {kEvalLastOrSpecial, kEventMelodic, 106, 2426},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParameterTableNumber(c.evaluation, c.eventType, c.type), c.number) << c.type;
    }
}

// Kinds 1 and 4 read three and six consecutive words: every read must stay inside its block.
TEST(ParameterCatalogue, ValueReferencesStayInsideTheirStorage) {
    // Sizes in words of the blocks that a value reference may index. Sources absent from this map
    // are not indexed, and their word must be zero.
    const std::map<EvalSource, int> blockWords = {{EvalSource::Main, kEvaluationWords},
                                                  {EvalSource::Aux, kEvaluationWords},
                                                  {EvalSource::Live, kLiveWords}};
    const std::set<EvalSource> texts = {EvalSource::TimeSignatureText, EvalSource::GeneralTonalRegion,
                                        EvalSource::LocalTonalRegion, EvalSource::LastChordTonality};
    for (const ParameterDescriptor& parameter : Catalogue()) {
        SCOPED_TRACE(ParameterCaption(parameter));
        const EvalValueRef value = parameter.Value;
        // A fatal check: a descriptor without a value source ends the test here, because the
        // checks that follow assume a real source.
        ASSERT_NE(value.source, EvalSource::None);
        // Comparing two truth values tests both directions: a text source needs the text display
        // kind, and that kind needs a text source. The next check does the same for the scale.
        EXPECT_EQ(texts.contains(value.source), parameter.DisplayKind == kDisplayText);
        EXPECT_EQ(value.source == EvalSource::CurrentScale, parameter.DisplayKind == kDisplayScale);
        if (const auto block = blockWords.find(value.source); block != blockWords.end()) {
            EXPECT_GE(value.word, 0);
            // The word is where the read starts, so start plus length may equal the block size but
            // not exceed it. A read of six words from word 2 covers words 2 to 7 and needs a block
            // of at least eight.
            EXPECT_LE(value.word + ValueWordCount(parameter.DisplayKind), block->second);
        } else {
            EXPECT_EQ(value.word, 0);
        }
        const EvalValueRef live = parameter.LiveValue;
        // A live value is optional, and a source of None means there is none. Where one exists it
        // has to point into the Live block.
        if (live.source != EvalSource::None) {
            EXPECT_EQ(live.source, EvalSource::Live);
            EXPECT_LT(live.word, kLiveWords);
        }
    }
}

// A Main parameter's live value is the value of its Last Events partner; the Aux evaluation
// repeats the Main one 74 slots later, reading the Aux block.
TEST(ParameterCatalogue, MainLinksToLastEventsAndAuxMirrorsMain) {
    const auto& catalogue = Catalogue();
    // A multiset keeps repeats, which the count for LastMelodicInterval below depends on: two
    // slots show the same word, one as size and one with direction.
    std::multiset<int> lastEventsWords;
    for (std::size_t slot = 48; slot < 74; ++slot) {
        // Fatal, because the words collected here are compared later without their source and
        // would mean nothing if they came from another block.
        ASSERT_EQ(catalogue[slot].Value.source, EvalSource::Live);
        lastEventsWords.insert(catalogue[slot].Value.word);
    }
    EXPECT_EQ(lastEventsWords.count(static_cast<int>(LiveWord::LastMelodicInterval)),
              2u);  // slots 63 and 64: interval size and with direction
    for (std::size_t slot = 0; slot < 34; ++slot) {
        SCOPED_TRACE(slot);
        const ParameterDescriptor& main = catalogue[slot];
        // Slot 0 (1110) pairs with slot 74 (3110), and slot 33 (1460) with slot 107 (3460). The
        // offset is the 34 Main slots plus the 40 of evaluation 2, so adding a slot to either
        // group changes it.
        const ParameterDescriptor& aux = catalogue[slot + 74];
        if (main.LiveValue.source != EvalSource::None) {
            // Looks the word up among the Last Events values, so a live link to a Live word that
            // no Last Events slot shows is an error even if it lies inside the block.
            EXPECT_TRUE(lastEventsWords.contains(main.LiveValue.word));
        }
        EXPECT_EQ(main.Value.source, EvalSource::Main);
        // The same word index in the other block: the Main and Aux blocks must keep the same
        // layout for this mirroring to hold.
        EXPECT_EQ(aux.Value, (EvalValueRef{EvalSource::Aux, main.Value.word}));
        EXPECT_EQ(aux.LiveValue.source, EvalSource::None);
        // The names are equal although the captions differ, so the Main or Aux part of a caption
        // cannot come from Name.
        EXPECT_EQ(aux.Name, main.Name);
        EXPECT_EQ(aux.DisplayKind, main.DisplayKind);
        EXPECT_EQ(aux.ParameterType, main.ParameterType);
        EXPECT_EQ(aux.EventType, main.EventType);
        EXPECT_EQ(std::pair(aux.Min, aux.Max), std::pair(main.Min, main.Max));
    }
}

TEST(ParameterCatalogue, NamesOutsideTheirTablesAreEmpty) {
    EXPECT_EQ(ParameterTypeName(74), "DURATION OF CURRENT INPUT ACTIVITY  (sec.)");
    EXPECT_EQ(ParameterTypeName(106), "CURRENT SCALE");
    // Covers numbers below the range, gaps inside it and numbers beyond it. Each must give an
    // empty name, which lets a caption be built without checking the type first.
    for (int type : {-1, 0, 11, 25, 26, 199, 200}) EXPECT_EQ(ParameterTypeName(type), "") << type;
    // No descriptor stores evaluation 4: special parameters are stored under evaluation 2, yet
    // their captions end in this name.
    EXPECT_EQ(EvaluationName(4), "Special Parameters");
    EXPECT_EQ(EventTypeName(4), "MEL.+ CHORDS");
    EXPECT_EQ(EvaluationName(5), "");
    EXPECT_EQ(EventTypeName(0), "");
    // A damaged descriptor still gets a caption.
    const ParameterDescriptor damaged{"", kDisplaySingle, 9, 500, -3, {}, 0, 127, {}};
    // Type 500 is treated as special, so the event type of -3 drops out: 9 * 1000 + 400 + (500 -
    // 80) = 9820. With the evaluation name empty, the blank after the dash meets the five before
    // the bracket, which makes six.
    EXPECT_TRUE(ParameterCaption(damaged).ends_with(" -      (9820)")) << ParameterCaption(damaged);
}

}  // namespace
}  // namespace zelvo
