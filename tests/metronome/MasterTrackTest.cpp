#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "ByteIO.h"
#include "MasterTrack.h"
#include "TempBaseFolder.h"
#include "TempoRig.h"

namespace zelvo::test {
namespace {

DAT_GUI_MasterTrack TrackOf(std::vector<DATEinMtEintrag> entries, int32_t loop = 0) {
    DAT_GUI_MasterTrack t;
    t.entries = std::move(entries);
    t.loopLength = loop;
    return t;
}

std::vector<int32_t> Bars(const DAT_GUI_MasterTrack& t) {
    std::vector<int32_t> bars;
    for (const auto& e : t.entries) bars.push_back(e.bar);
    return bars;
}

// The check sorts by bar and refuses two entries of one bar.
struct CheckCase {
    const char* name;
    std::vector<int32_t> bars;
    bool ok;
    bool reordered;
    std::vector<int32_t> after;
};

// The check's cases, one test each.
class MasterTrackCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(MasterTrackCheckTest, SortsOrRefuses) {
    const CheckCase& c = GetParam();
    DAT_GUI_MasterTrack t;
    t.entries.clear();
    for (int32_t b : c.bars) t.entries.push_back({b, 4, 4, 120, 0});
    const MasterTrackCheckResult r = MasterTrackCheck(t);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.reordered, c.reordered);
    EXPECT_EQ(Bars(t), c.after);
}

INSTANTIATE_TEST_SUITE_P(Lists, MasterTrackCheckTest,
                         ::testing::Values(CheckCase{"OneEntry", {1}, true, false, {1}},
                                           CheckCase{"Sorted", {1, 3, 5}, true, false, {1, 3, 5}},
                                           CheckCase{"OneFiveThree", {1, 5, 3}, true, true, {1, 3, 5}},
                                           CheckCase{"Reversed", {9, 5, 3, 1}, true, true, {1, 3, 5, 9}},
                                           CheckCase{"EqualBars", {1, 3, 3}, false, false, {1, 3, 3}},
                                           CheckCase{
                                               "EqualAfterSorting", {1, 5, 3, 5}, false, true, {1, 3, 5, 5}}),
                         [](const auto& c) { return std::string(c.param.name); });

// One entry (1, 4/4, 120) makes the 52-byte file: 40, 1, the entry, loop 0.
TEST(MasterTrackFileTest, OneEntryIsFiftyTwoBytes) {
    DAT_GUI_MasterTrack t;
    t.entries[0].selected = 1;
    ByteWriter w;
    for (int32_t v : {40, 1, 1, 4, 4, 120}) w.I32(v);
    const uint8_t selected[4] = {1, 0, 0, 0};
    w.Bytes(selected, 4);
    const uint8_t references[20] = {};
    w.Bytes(references, 20);
    w.I32(0);
    EXPECT_EQ(MasterTrackFileBytes(t), w.Data());
    EXPECT_EQ(MasterTrackFileBytes(t).size(), 52u);
}

// A file read back gives the same entries and loop; the selected flag is not taken.
TEST(MasterTrackFileTest, RoundTrip) {
    TempBaseFolder folder("mtr");
    DAT_GUI_MasterTrack t = TrackOf({{1, 4, 4, 120, 1}, {9, 3, 8, 90, 0}, {5, 16, 4, 999, 0}}, 12);
    const std::filesystem::path file = folder.Path() / "Three.mtr";
    ASSERT_TRUE(SaveMasterTrackFile(file, t));
    std::string problem;
    const std::optional<DAT_GUI_MasterTrack> read = LoadMasterTrackFile(file, problem);
    ASSERT_TRUE(read) << problem;
    t.entries[0].selected = 0;
    EXPECT_EQ(*read, t);
}

TEST(MasterTrackFileTest, AFailedSaveIsReported) {
    TempBaseFolder folder("mtr");
    EXPECT_FALSE(SaveMasterTrackFile(folder.Path() / "no such folder" / "x.mtr", DAT_GUI_MasterTrack{}));
}

// Files that are no master track are refused with a message, whatever they claim.
struct BadFileCase {
    const char* name;
    std::vector<int32_t> words;
};

// The refused files, one test each.
class BadMasterTrackFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadMasterTrackFileTest, Refused) {
    ByteWriter w;
    for (int32_t v : GetParam().words) w.I32(v);
    std::string problem;
    EXPECT_FALSE(ParseMasterTrackFile(w.Data(), problem));
    EXPECT_FALSE(problem.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, BadMasterTrackFileTest,
                         ::testing::Values(BadFileCase{"Empty", {}}, BadFileCase{"NoEntries", {40, 0, 0}},
                                           BadFileCase{"NegativeCount", {40, -1, 0}},
                                           BadFileCase{"RunawayCount", {40, 2000000000, 0}},
                                           BadFileCase{"RecordTooSmall", {8, 1, 1, 4, 0}},
                                           BadFileCase{"HugeRecord", {2000000000, 1, 1, 4, 4, 120, 0}},
                                           BadFileCase{"Short", {40, 2, 1, 4, 4, 120, 0, 0, 0, 0, 0, 0, 0}},
                                           BadFileCase{"TrailingBytes", {16, 1, 1, 4, 4, 120, 0, 99}}),
                         [](const auto& c) { return std::string(c.param.name); });

// A record of 16 bytes and one longer than 40 both read; what lies beyond the four
// numbers is skipped.
TEST(MasterTrackFileTest, RecordSizeIsTakenFromTheFile) {
    for (int32_t size : {16, 44}) {
        SCOPED_TRACE(size);
        ByteWriter w;
        w.I32(size);
        w.I32(2);
        for (int32_t bar : {1, 7}) {
            for (int32_t v : {bar, 3, 4, 100}) w.I32(v);
            for (int32_t k = 16; k < size; k += 4) w.I32(-1);
        }
        w.I32(3);
        std::string problem;
        const auto t = ParseMasterTrackFile(w.Data(), problem);
        ASSERT_TRUE(t) << problem;
        EXPECT_EQ(t->entries, (std::vector<DATEinMtEintrag>{{1, 3, 4, 100, 0}, {7, 3, 4, 100, 0}}));
        EXPECT_EQ(t->loopLength, 3);
    }
}

// Loaded values are made safe for the clock and the editor; a signature over 16/4 stays.
struct SanitiseCase {
    const char* name;
    DATEinMtEintrag stored;
    DATEinMtEintrag read;
};

// The stored entries, one test each.
class SanitiseTest : public ::testing::TestWithParam<SanitiseCase> {};

TEST_P(SanitiseTest, Entry) {
    EXPECT_EQ(SanitisedEntry(GetParam().stored), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Entries, SanitiseTest,
                         ::testing::Values(SanitiseCase{"TempoZero", {1, 4, 4, 0}, {1, 4, 4, 1}},
                                           SanitiseCase{"TempoHigh", {1, 4, 4, 5000}, {1, 4, 4, 999}},
                                           SanitiseCase{"DenominatorZero", {1, 4, 0, 120}, {1, 4, 1, 120}},
                                           SanitiseCase{"DenominatorThree", {1, 4, 3, 120}, {1, 4, 2, 120}},
                                           SanitiseCase{"DenominatorHuge", {1, 4, 500, 120}, {1, 4, 64, 120}},
                                           SanitiseCase{"NumeratorZero", {1, 0, 4, 120}, {1, 1, 4, 120}},
                                           SanitiseCase{"BarZero", {0, 4, 4, 120}, {1, 4, 4, 120}},
                                           SanitiseCase{"LongBarStays", {3, 17, 4, 120}, {3, 17, 4, 120}}),
                         [](const auto& c) { return std::string(c.param.name); });

// The clock plays the master track at bar starts: the entry's values are pending at its
// bar's start and in force from the next fast tick.
struct PlayRig : TempoRig {
    PlayRig() : TempoRig(100, 4, 4) {}
    // Runs bar by bar and notes the bar counter and the tempo in force just after each start.
    std::vector<std::pair<int32_t, int32_t>> PlayBars(int bars) {
        std::vector<std::pair<int32_t, int32_t>> seen;
        int32_t lastBar = -1;
        const int32_t end = Now() + 5000 * bars;
        while (static_cast<int>(seen.size()) < bars && Now() < end) {
            RunTo(Now() + 1);
            const DatTempo::InForce s = metronome->Settings();
            if (s.bar != lastBar && s.position > 0) {
                RunTo(Now() + 1);
                seen.emplace_back(s.bar, metronome->Settings().tempo);
                lastBar = s.bar;
            }
        }
        return seen;
    }
};

TEST(MasterTrackPlayTest, LoopOfFourBarsAppliesItsEntriesInEveryPass) {
    PlayRig rig;
    rig.metronome->ReplaceMasterTrack(TrackOf({{1, 4, 4, 100}, {3, 4, 4, 200}}, 4));
    rig.metronome->MasterTrackOn = 1;
    ASSERT_TRUE(rig.metronome->Start());
    const auto seen = rig.PlayBars(9);
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {1, 100}, {2, 100}, {3, 200}, {4, 200}, {1, 100}, {2, 100}, {3, 200}, {4, 200}, {1, 100}};
    EXPECT_EQ(seen, expected);
}

TEST(MasterTrackPlayTest, WithoutLoopEachEntryAppliesOnce) {
    PlayRig rig;
    rig.metronome->ReplaceMasterTrack(TrackOf({{1, 4, 4, 100}, {2, 3, 4, 150}, {4, 2, 4, 300}}));
    rig.metronome->MasterTrackOn = 1;
    ASSERT_TRUE(rig.metronome->Start());
    const auto seen = rig.PlayBars(6);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 100}, {2, 150}, {3, 150},
                                                               {4, 300}, {5, 300}, {6, 300}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(rig.metronome->Settings().numerator, 2);
}

// An entry of more than 16/4 is refused by the clock at its bar: the signature stays.
TEST(MasterTrackPlayTest, AnEntryOverSixteenFourIsRefusedAtItsBar) {
    PlayRig rig;
    rig.metronome->ReplaceMasterTrack(TrackOf({{1, 4, 4, 100}, {2, 17, 4, 100}}));
    rig.metronome->MasterTrackOn = 1;
    ASSERT_TRUE(rig.metronome->Start());
    rig.PlayBars(3);
    EXPECT_EQ(rig.metronome->Settings().numerator, 4);
    EXPECT_GE(rig.metronome->Settings().bar, 3);
}

// Start with two entries of one bar: the message is asked for and the clock stays stopped;
// entries out of order are sorted and the rows asked to be rebuilt.
TEST(MasterTrackPlayTest, StartChecksTheMasterTrack) {
    TempoRig rig(100, 4, 4);
    rig.metronome->ReplaceMasterTrack(TrackOf({{1, 4, 4, 100}, {3, 4, 4, 100}, {3, 4, 4, 90}}));
    rig.metronome->MasterTrackOn = 1;
    EXPECT_FALSE(rig.metronome->Start());
    EXPECT_FALSE(rig.metronome->Continue());
    EXPECT_EQ(rig.metronome->Running.load(), 0);
    EXPECT_EQ(rig.Posted(kTempoEqualBars), 2);
    rig.metronome->ReplaceMasterTrack(TrackOf({{1, 4, 4, 100}, {5, 4, 4, 100}, {3, 4, 4, 90}}));
    EXPECT_TRUE(rig.metronome->Start());
    EXPECT_EQ(Bars(rig.metronome->MasterTrackCopy()), (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(rig.Posted(kTempoRowsChanged), 1);
}

}  // namespace
}  // namespace zelvo::test
