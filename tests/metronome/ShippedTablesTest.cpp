// The seven tables the repository ships for the Metronome's parameters: each found by its
// parameter's number in both folders, holding what the README says.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "DatTempo.h"
#include "Table.h"
#include "TableStore.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

// A shipped table: its name and what controller values 0, 10, 63, 64 and 127 give.
struct ShippedCase {
    const char* name;
    int values[5];
};

TEST(ShippedTablesTest, TheSevenTablesHoldTheirValues) {
    const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path();
    const ShippedCase cases[] = {
        {"PT_ME P1 Start-Stop", {0, 0, 0, 1, 1}},       {"PT_ME P2 Cont-Stop", {0, 0, 0, 1, 1}},
        {"PT_ME P3 Tempo", {40, 60, 166, 168, 294}},    {"PT_ME P4 Numerator", {1, 10, 16, 16, 16}},
        {"PT_ME P5 Denominator", {1, 10, 63, 64, 64}},  {"PT_ME P6 Swing-Rate", {0, 10, 63, 64, 127}},
        {"PT_ME P7 Loop-Length", {0, 10, 63, 64, 127}},
    };
    for (const fs::path& folder : {root / "Tables", root / "Tables" / "OriginalTablesProtected"}) {
        for (const ShippedCase& c : cases) {
            SCOPED_TRACE(folder.string() + " " + c.name);
            Table t;
            ASSERT_EQ(ReadTblFile(folder / (std::string(c.name) + ".tbl"), t).status,
                      TblReadStatus::Complete);
            const int at[5] = {0, 10, 63, 64, 127};
            for (int k = 0; k < 5; ++k) {
                EXPECT_EQ(t.Scaled(at[k]), c.values[k]) << at[k];
                EXPECT_EQ(t.TrueValue(at[k]), static_cast<float>(c.values[k])) << at[k];
            }
        }
    }
    // The store loads them all, one for each parameter, without asking.
    ScriptedDialogs dialogs;
    TableStore store(dialogs);
    store.LoadTablesFolder(root);
    int metronome = 0;
    for (const auto& t : store.Tables()) metronome += t->name.starts_with("PT_ME P") ? 1 : 0;
    EXPECT_EQ(metronome, kTempoParameters);
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace zelvo::test
