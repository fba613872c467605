/*
 * Checks how an evaluation finds and restores its numbered parameter tables, steps through the
 * note ring and keeps its live words, all on a hand-stepped clock. The rig fills the table store
 * first and then builds the listener, whose evaluation and memory the cases reach through short
 * accessors. Notes enter through the memory's queue, and a cycle runs when a case calls Tick with
 * a tick of its choice. Times in notes are ticks of 5 ms, while the live words checked here hold
 * milliseconds, so 10 ticks read as 50.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Evaluation.h"
#include "ListenerRig.h"
#include "Memory.h"
#include "Table.h"
#include "TableStore.h"
#include "TempBaseFolder.h"

namespace zelvo::test {
namespace {

// An evaluation over a memory on a hand-stepped clock, with a table store.
struct EvaluationRig : EngineFixture {
    // The order matters: the store must hold its tables before the listener is built, because the
    // cases look parameter tables up with no further call. Each given name becomes a table
    // appended after the default one, so the first name has store index 1.
    explicit EvaluationRig(const std::vector<std::string>& tableNames = {},
                           int32_t notes = kDefaultMemoryNotes) {
        clock.Set(kRigStart);
        engine->Settings.DebugAlerts = true;
        engine->Tables = std::make_unique<TableStore>(dialogs);
        engine->Tables->LoadTablesFolder(base.Path());
        for (const std::string& name : tableNames) {
            auto table = std::make_unique<Table>();
            table->name = name;
            engine->Tables->Append(std::move(table));
        }
        listener = std::make_unique<TestListener>(*engine, notes);
    }
    Evaluation& eval() { return *listener->evaluation; }
    Memory& memory() { return *listener->memory; }
    // The clock only moves forward: an event due later pulls it to its due tick, and one already
    // due is processed at the present time.
    void Play(const MidiChannelMessage& e) {
        memory().QueueMidiEvent(e);
        if (clock.EngineTick() < e.dueTick) clock.Set(e.dueTick);
        memory().ProcessDueBufferNotes();
    }
    // Declared before the listener, so it is ready when the constructor body asks for its path and
    // is destroyed after the listener.
    TempBaseFolder base{"zelvo-evaluation"};
    std::unique_ptr<TestListener> listener;
};

TEST(Evaluation, ParameterTableNumberReadsFourDigitsAfterThePrefix) {
    // The space belongs to the prefix, and whatever follows the four digits is ignored. A sign or
    // a letter among the four characters gives -1, as does a name that ends too soon.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"PT_Li 1110xyz", 1110}, {"PT_Li 0042", 42}, {"PT_Li 1110", 1110}, {"PT_Li 12", -1},
        {"PT_Li 12a4", -1},      {"PT_Li -123", -1}, {"PT_Li ", -1},       {"PT_Li1234", -1},
        {"Other 1234", -1},      {"", -1},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(ParameterTableNumberOfName(name), number) << name;
}

TEST(Evaluation, RecordsTheStoresParameterTablesInStoreOrder) {
    EvaluationRig rig({"PT_Li 1110xyz", "Velocity", "PT_Li 12", "PT_Li 0042 copy"});
    // Store index 0 is the default table the empty folder gave.
    ASSERT_NE(rig.eval().FindParameterTable(1110), nullptr);
    // Index is the place in the whole store, not in the list of parameter tables. "Velocity" and
    // the too short "PT_Li 12" take store places 2 and 3, so number 42 is found at 4.
    EXPECT_EQ(rig.eval().FindParameterTable(1110)->Index, 1);
    ASSERT_NE(rig.eval().FindParameterTable(42), nullptr);
    EXPECT_EQ(rig.eval().FindParameterTable(42)->Index, 4);
    EXPECT_EQ(rig.eval().FindParameterTable(12), nullptr);
    EXPECT_EQ(rig.eval().ParameterTables[2].Index, -1);  // the list ends there
}

// Two tables of one number (a saved default beside a shipped table): the first in load order
// is the table, and the second takes none of the 200 pairs.
TEST(Evaluation, ASecondTableOfANumberTakesNoPair) {
    std::vector<std::string> names;
    names.reserve(150);
    // The first 150 tables get store indices 1 to 150, the 200 repeats 151 to 350. Number 1199
    // exists only as the last repeat, at 151 + 199 = 350. If repeats took pairs, 50 of them would
    // fill the 200 and 1199 would not be found.
    for (int i = 0; i < 150; ++i) names.push_back("PT_Li " + std::to_string(1000 + i));
    for (int i = 0; i < 200; ++i) names.push_back("PT_Li " + std::to_string(1000 + i) + " again");
    EvaluationRig rig(names);
    ASSERT_NE(rig.eval().FindParameterTable(1199), nullptr);
    EXPECT_EQ(rig.eval().FindParameterTable(1199)->Index, 350);
    EXPECT_EQ(rig.eval().FindParameterTable(1000)->Index, 1);
}

TEST(Evaluation, KeepsTheFirst200ParameterTables) {
    std::vector<std::string> names;
    names.reserve(205);
    // Numbers 1000 to 1204: 1199 is the 200th table and still fits, 1200 is the 201st and does
    // not.
    for (int i = 0; i < 205; ++i) names.push_back("PT_Li " + std::to_string(1000 + i));
    EvaluationRig rig(names);
    EXPECT_NE(rig.eval().FindParameterTable(1199), nullptr);
    EXPECT_EQ(rig.eval().FindParameterTable(1200), nullptr);
}

// Messages are compared whole, so spacing and quotes count. The number in the texts is the one the
// restore case asks for.
const char kAsk[] =
    "Table missing in 'Tables'- Folder. Filename starts with 'PT_Li 1234...'. Try to restore it from "
    "'OriginalTablesProtected'- Folder and save it to 'Tables'-Folder. The Listener needs it!";
const char kDefaultSaved[] =
    "No Restore-Table found. I try to save a Default Table-File to the 'Tables'- Folder. Parameter-Nr: 1234";

// One row of the restore flow: the user's answers and files, and what is shown and written.
struct RestoreCase {
    const char* name;
    // Answers to the question whether to restore. The row with a wrong file has one answer but two
    // files: only the file dialog comes again, not the question.
    std::vector<DialogAnswer> answers;
    std::vector<std::string> files;  // names in "OriginalTablesProtected"; "" cancels the dialog
    bool tablesFolder;
    std::vector<std::string> messages;
    std::string written;  // the file left in "Tables"; "" = none
};

TEST(Evaluation, RestoresAMissingParameterTable) {
    const std::vector<RestoreCase> cases = {
        {"cancel saves the default table under the missing name",
         {DialogAnswer::Cancel},
         {},
         true,
         {kAsk, kDefaultSaved},
         "PT_Li 1234.tbl"},
        {"a cancelled file dialog saves the default table under the missing name",
         {DialogAnswer::Ok},
         {""},
         true,
         {kAsk, kDefaultSaved},
         "PT_Li 1234.tbl"},
        {"a wrong file, then the right one",
         {DialogAnswer::Ok},
         {"PT_Li 5678 Other.tbl", "PT_Li 1234 Pitch.tbl"},
         true,
         {kAsk, "Wrong File: Filename must start with 'PT_Li 1234...'",
          "I try to save restored Table-File to the 'Tables'- Folder"},
         "PT_Li 1234 Pitch.tbl"},
        {"no tables folder",
         {DialogAnswer::Cancel},
         {},
         false,
         {kAsk, kDefaultSaved, "Can't find 'Tables'-Folder"},
         ""},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        EvaluationRig rig;
        const std::filesystem::path tables = rig.base.Path() / "Tables";
        const std::filesystem::path originals = tables / "OriginalTablesProtected";
        std::filesystem::create_directories(originals);
        Table original;
        // The value 77 at place 5 marks a restored file; the default table holds 5 there, so the
        // two can be told apart later.
        original.SetTrueValue(5, 77.0f);
        for (const char* name : {"PT_Li 5678 Other.tbl", "PT_Li 1234 Pitch.tbl"})
            ASSERT_TRUE(WriteTblFile(originals / name, original, "original"));
        // Done after the originals are written, and it takes them along, since their folder lies
        // inside "Tables".
        if (!c.tablesFolder) std::filesystem::remove_all(tables);
        for (DialogAnswer a : c.answers) rig.dialogs.answers.push_back(a);
        for (const std::string& f : c.files)
            rig.dialogs.files.push_back(f.empty() ? FileDialogResult("", true)
                                                  : FileDialogResult((originals / f).string()));
        const int before = rig.engine->Tables->TableCount();

        const ParameterTablePair* pair = rig.eval().LoadParameterTable(1234);

        std::vector<std::string> shown;
        for (const auto& s : rig.dialogs.shown) shown.push_back(s.text);
        EXPECT_EQ(shown, c.messages);
        for (const auto& s : rig.dialogs.shown) EXPECT_EQ(s.title, "");
        // The table joins the store in every row, even where it could not be written to disk; only
        // the returned pair is then null.
        EXPECT_EQ(rig.engine->Tables->TableCount(), before + 1);
        const Table& added = rig.engine->Tables->At(before);
        if (c.written.empty()) {
            EXPECT_EQ(pair, nullptr);
            continue;
        }
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->Index, before);
        EXPECT_EQ(rig.eval().FindParameterTable(1234), pair);
        EXPECT_TRUE(std::filesystem::exists(tables / c.written));
        EXPECT_EQ(added.name + ".tbl", c.written);
        // Only the row with two files ends in a restored table; one cancelled dialog or none
        // leaves the default values.
        EXPECT_FLOAT_EQ(added.TrueValue(5), c.files.size() > 1 ? 77.0f : 5.0f);
        if (!c.files.empty()) {
            ASSERT_FALSE(rig.dialogs.fileRequests.empty());
            const FileDialogRequest& r = rig.dialogs.fileRequests[0];
            EXPECT_EQ(r.filter, "Table Files (*.tbl)|*.tbl");
            EXPECT_EQ(r.defaultExtension, "tbl");
            EXPECT_EQ(r.proposedName, "Needed file starts with 'PT_Li 1234... '");
            // For a folder given with a trailing separator, parent_path() yields the same folder
            // without it, which is what is compared here.
            EXPECT_EQ(std::filesystem::path(r.initialFolder).parent_path(), originals);
        }
    }
}

TEST(Evaluation, RingStepsStopAtEitherEndUntilTheMemoryHasWrapped) {
    EvaluationRig rig({}, 10);
    // One step: from where, which way, before or after the first wrap, and where it lands.
    struct Step {
        bool wrapped;
        bool forward;
        int32_t from;
        int32_t to;
    };
    // With 10 notes the ring runs from 0 to 9. Before the first wrap a step past either end gives
    // -1; afterwards 9 leads to 0 and 0 to 9.
    const std::vector<Step> steps = {{false, true, 3, 4},  {false, true, 9, -1}, {false, false, 0, -1},
                                     {false, false, 5, 4}, {true, true, 9, 0},   {true, false, 0, 9}};
    for (const Step& s : steps) {
        rig.eval().NotYetWrapped = s.wrapped ? 0 : 1;
        int32_t i = s.from;
        if (s.forward)
            rig.eval().StepForward(i);
        else
            rig.eval().StepBack(i);
        EXPECT_EQ(i, s.to) << s.from << (s.forward ? " forward" : " back") << (s.wrapped ? " wrapped" : "");
    }
    // One alert for each of the two steps that were stopped; the steps that crossed the ends after
    // the wrap raise none.
    EXPECT_EQ(rig.listener->Alerted(ListenerAlert::WrapProblemForward), 1);
    EXPECT_EQ(rig.listener->Alerted(ListenerAlert::WrapProblemBack), 1);
}

TEST(Evaluation, EndingTheCurrentRestKeepsItOnlyAboveIgnoreRestsBelow) {
    EvaluationRig rig;
    // The order counts, as all rows share one evaluation: 300 is kept first, so the 300 after a
    // rest of 50 shows that the shorter rest was ignored. Both 50 and 51 ms make 10 ticks, so the
    // choice rests on the milliseconds. The counters return to 0 either way.
    const std::vector<std::pair<int32_t, int32_t>> cases = {{300, 300}, {50, 300}, {51, 51}};
    for (const auto& [rest, kept] : cases) {
        (*rig.eval().Live)[LiveWord::CurrentRestTicks] = rest / 5;
        (*rig.eval().Live)[LiveWord::CurrentRestMs] = rest;
        rig.eval().EndCurrentRest();
        EXPECT_EQ((*rig.eval().Live)[LiveWord::LastCountedRest], kept) << rest;
        EXPECT_EQ((*rig.eval().Live)[LiveWord::CurrentRestTicks], 0);
        EXPECT_EQ((*rig.eval().Live)[LiveWord::CurrentRestMs], 0);
    }
}

TEST(Evaluation, NoCycleRunsBeforeANoteHasCompleted) {
    EvaluationRig rig;
    rig.Play(ListenerEvent(kRigStart, kNoteOn, 60, 100, 1));
    // A note is sounding but has not ended, so the cycle posts nothing; the Note-Off below is what
    // lets the next one run.
    rig.eval().Tick(kRigStart + 30);
    EXPECT_EQ(rig.listener->Posted(kListenerEvaluated), 0);
    rig.Play(ListenerEvent(kRigStart + 40, kNoteOff, 60, 0, 1));
    rig.eval().Tick(kRigStart + 50);
    EXPECT_EQ(rig.listener->Posted(kListenerEvaluated), 1);
}

TEST(Evaluation, TheCycleKeepsTheLiveWordsOfASoundingNoteAndOfSilence) {
    EvaluationRig rig;
    rig.Play(ListenerEvent(kRigStart, kNoteOn, 60, 100, 1));
    rig.Play(ListenerEvent(kRigStart + 10, kNoteOff, 60, 0, 1));
    rig.Play(ListenerEvent(kRigStart + 50, kNoteOn, 64, 90, 2));
    LiveBlock& live = *rig.eval().Live;

    // The clock still stands at the second onset, so the 10 ticks since then come from the tick
    // passed in, not from the clock.
    rig.eval().Tick(kRigStart + 60);                 // the second note sounds
    EXPECT_EQ(live[LiveWord::SinceLastOnset], 50);   // since its onset
    EXPECT_EQ(live[LiveWord::LastKnownLength], 50);  // the newest note with a length: the first
    EXPECT_EQ(live[LiveWord::LastNoteLength], 50);
    EXPECT_EQ(rig.memory().Notes[2].Length, 10);  // a held note grows
    EXPECT_EQ(rig.memory().Notes[2].IsMelody, 1);
    EXPECT_EQ(rig.memory().Notes[1].IsMelody, 1);
    EXPECT_EQ(rig.eval().NoteStarted, 0);
    EXPECT_EQ(rig.eval().GroupLast[kGroupRing], 2);

    rig.Play(ListenerEvent(kRigStart + 80, kNoteOff, 64, 0, 2));
    rig.eval().Tick(kRigStart + 100);  // silence
    // The second note lasted from tick 50 to 80: 30 ticks, or 150 ms. Counting on from its onset
    // to this cycle would have given 250.
    EXPECT_EQ(live[LiveWord::LastKnownLength], 150);
    EXPECT_EQ(live[LiveWord::SinceLastOnset], 150);  // the ended note's length
    EXPECT_EQ(rig.eval().NoteEnded, 0);
}

TEST(Evaluation, ResetLinksTheNewMemoryAndKeepsTheSettings) {
    EvaluationRig rig;
    rig.eval().MinGroupRest = 300;
    // Set to the wrapped state so that the 1 expected below can only come from Reset.
    rig.eval().NotYetWrapped = 0;
    // The assignment destroys the old memory while the evaluation still points to it, so Reset
    // must follow before anything else uses the evaluation.
    rig.listener->memory = std::make_unique<Memory>(rig.listener.get(), 50, 20000, nullptr, nullptr);
    rig.eval().Reset();
    EXPECT_EQ(rig.eval().Memory, rig.listener->memory.get());
    EXPECT_EQ(rig.eval().Capacity, 50);
    EXPECT_EQ(rig.eval().LastIndex, 49);
    EXPECT_EQ(rig.eval().NotYetWrapped, 1);
    EXPECT_EQ(rig.eval().MinGroupRest, 300);
    EXPECT_EQ(rig.eval().GeneralTonalRegion.Get(), " - -");
    EXPECT_EQ(rig.eval().KeyNames[1], "C Maj ");
    EXPECT_EQ(rig.eval().PitchNames[12], "B");
}

}  // namespace
}  // namespace zelvo::test
