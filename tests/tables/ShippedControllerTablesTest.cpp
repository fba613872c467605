#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "Table.h"

namespace zelvo::test {
namespace {

// What a musician uses of a kind of parameter: where a controller at rest (0) may leave it
// without anything drastic happening, and where its middle (64) should be.
struct MusiciansRange {
    const char* names;  // searched in the table's name; the first row that matches counts
    double restLo, restHi;
    double middleLo, middleHi;
    bool trueValue = false;  // a float parameter reads the true values
};

// The real-time control tables the repository ships for the Player and the Modifier, read
// as a user's program reads them.
TEST(ShippedControllerTablesTest, AControllerAtRestIsHarmlessAndItsMiddleIsWhereMusiciansPlay) {
    const MusiciansRange ranges[] = {
        // switches: off at rest, on from the middle
        {"(Active|Mute|Start-Stop|Wait-Continue|Freeze|Mode \\d|Contrary Motion|Rich Chords|"
         "Parallel Chords OK|Horiz\\. Pitch Repet|Lines Play .+)$",
         0, 0, 1, 1},
        // the Player
        {"Play Speed$", 0, 25, 90, 110},
        {"((More Less|Veloc\\.|Legato|Volume-Velocity) %|Audio-Pt-Rg % (Set|Random M..))$", 0, 50, 90, 110},
        {"(Audio Panning|Move Notes %)$", -100, 100, -10, 10},
        {"(Pitch \\+ -|Transpose)$", -24, 0, 0, 0},
        {"(Pitch Clean( %)?|One by One Mute %|Phrase Repeat Chance %)$", 0, 0, 20, 80},
        {"Quick Comment$", 0, 0, 10, 100},
        {"(Pitch Register|Voice Range)$", 0, 127, 48, 80},
        {"Prio\\. ", 0, 127, 32, 96},
        {"Dissonance$", 0, 25, 15, 40},
        {"(Phrs\\. Length|Rest Betw\\. Phr|Phr\\. Length \\(ms\\.\\))$", 0, 1000, 300, 10000},  // ms
        {"Phr\\. Length \\(Notes\\)$", 1, 10, 10, 100},
        {"Number of used Phrs$", 1, 1, 1, 10},
        {"Horiz\\. Intvl$", 0, 0, -5, 5},
        {"Vertical Intvl$", 0, 5, 3, 12},
        // the Modifier: factors, shifts and random offsets of every quantity
        {"(Multiply|Divide)$", 0.2, 5, 0.95, 1.05, true},
        {"Rem Length (Plus|Minus)$", -1000, 1000, 0, 0},  // ms
        {"(Plus|Minus)$", -64, 64, 0, 0},
        {"Rem Length Offs", 0, 0, -500, 500},
        {"Offs", 0, 0, -64, 64},
        // what a set value, a random bound or a filter bound stands for
        {"Chan", 1, 16, 1, 16},
        {"Vel\\.(Set|Random M..|Reverse Center)$|Filter Vel-Contr", 0, 127, 40, 100},
        {"Vel\\.-Intv|Filter Vel-Intervl", -64, 64, -8, 8},
        {"Interval (Set|Random)|Interv\\.Rev|Filter Intervl", -24, 24, -2, 2},
        {"Rem Length (Set|Random)", 1, 100, 100, 1000},  // ms
        {"Rem Delay (Set|Random)", 0, 20, 0, 1000},      // ms
        {"Detune", -64, 64, -4, 4},
        {"Filter Len$", 0, 100, 100, 2000},        // ms
        {"Filter Rest bef Note", 0, 20, 20, 400},  // ticks
        {"Rem (Pitch |Scaled|Scld|S\\.Quant|Filter (Pitch|Quantized|Random|Contr 6))", 0, 127, 32, 96},
    };
    std::vector<std::regex> patterns;
    for (const MusiciansRange& r : ranges) patterns.emplace_back(r.names);
    const std::filesystem::path root =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "Tables";
    int read = 0;
    // The restore copies too: a missing table comes back from there.
    for (const std::filesystem::path& folder : {root, root / "OriginalTablesProtected"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().stem().string();
            if (entry.path().extension() != ".tbl" ||
                !(name.starts_with("PT_P") || name.starts_with("PT_MO Rem ")))
                continue;
            SCOPED_TRACE(entry.path().string());
            Table table;
            ASSERT_EQ(ReadTblFile(entry.path(), table).status, TblReadStatus::Complete);
            const MusiciansRange* range = nullptr;
            for (size_t i = 0; i < patterns.size() && range == nullptr; ++i)
                if (std::regex_search(name, patterns[i])) range = &ranges[i];
            ASSERT_NE(range, nullptr) << "no musician's range for this table";
            const auto at = [&](int v) {
                return range->trueValue ? static_cast<double>(table.TrueValue(v)) : table.Scaled(v);
            };
            EXPECT_GE(at(0), range->restLo) << "at rest";
            EXPECT_LE(at(0), range->restHi) << "at rest";
            EXPECT_GE(at(64), range->middleLo) << "in the middle";
            EXPECT_LE(at(64), range->middleHi) << "in the middle";
            ++read;
        }
    }
    EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace zelvo::test
