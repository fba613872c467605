/*
 * Checks how .tbl files are named and opened. Names are derived from the path alone, while opening
 * is tried on files written to a temporary folder. Each attempt starts from a default table, which
 * takes on the file's contents for Taken and keeps its own values for Refused and NotOpened.
 */
#include "TableFiles.h"
#include "TempBaseFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace zelvo::test {
namespace {

TEST(TableFilesTest, OpenedTablesAreNamedAfterTheirPlaceBelowTables) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/u/zelvo/Tables/Bass.tbl", "Bass"},
        {"/home/u/zelvo/Tables/OriginalTablesProtected/PT_Li 3.tbl", "PT_Li 3"},
        {"/home/u/zelvo/Tables/Sub/Soft.tbl", "Sub/Soft"},
        {"/tmp/elsewhere/Loose.tbl", "Loose"},
        {"/home/u/zelvo/Tables/Odd.TBL", "Odd.TBL"},
        {"/home/u/zelvo/Tables/Two.tbl.tbl", "Two"},
    };
    // OriginalTablesProtected drops out of the name, while another subfolder stays as a prefix.
    // Both endings of Two.tbl.tbl go, but the upper-case .TBL is kept.
    for (const auto& c : cases) EXPECT_EQ(TableNameFromOpenedPath(c.path), c.name) << c.path;
}

class OpenTblTest : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        auto p = dir / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test opens it.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    // Must be declared before dir, whose initialiser calls Path() on it; members are built in
    // declaration order.
    TempBaseFolder folder{"zelvo-tbl"};
    const std::filesystem::path dir = folder.Path();
};

TEST_F(OpenTblTest, AWholeTableIsTakenAnythingElseChangesNothing) {
    Table source;
    for (int i = 0; i < kTableSize; ++i) {
        // Half the default values, so a taken table differs from an untouched one: entry 10 holds
        // 5, not 10.
        source.SetTrueValue(i, i * 0.5f);
        source.SetScaled(i, i / 2);
    }
    std::vector<uint8_t> image = TblImage(source, "x");
    Table nan = source;
    nan.SetTrueValue(7, std::numeric_limits<float>::quiet_NaN());
    std::vector<uint8_t> longer = image;
    longer.push_back(0);
    // As the start-up loader reads it: the first 2032 bytes, whatever follows them.
    std::vector<uint8_t> muchLonger = image;
    muchLonger.resize(image.size() + 300000, 0xFF);
    const struct {
        std::filesystem::path path;
        TblOpenResult result;
    } cases[] = {
        {Write("short.tbl", std::vector<uint8_t>(image.begin(), image.begin() + 600)),
         TblOpenResult::Refused},
        {Write("oneShort.tbl", std::vector<uint8_t>(image.begin(), image.end() - 1)), TblOpenResult::Refused},
        {Write("empty.tbl", {}), TblOpenResult::Refused},
        {Write("nan.tbl", TblImage(nan, "n")), TblOpenResult::Refused},
        {dir / "missing.tbl", TblOpenResult::NotOpened},
        {dir, TblOpenResult::NotOpened},
        {Write("good.tbl", image), TblOpenResult::Taken},
        {Write("long.tbl", longer), TblOpenResult::Taken},
        {Write("muchLonger.tbl", muchLonger), TblOpenResult::Taken},
    };
    for (const auto& c : cases) {
        Table t;
        std::string problem;
        EXPECT_EQ(OpenTblIntoTable(c.path, t, problem), c.result) << c.path;
        // A problem text comes with Refused alone; a missing file or a folder leaves it empty.
        EXPECT_EQ(problem.empty(), c.result != TblOpenResult::Refused) << c.path;
        if (c.result == TblOpenResult::Refused) {
            EXPECT_NE(problem.find(c.path.filename().string()), std::string::npos) << problem;
        }
        // The conditional yields a temporary, either a copy of source or a default table, and the
        // reference keeps it alive through the loop.
        const Table& expected = c.result == TblOpenResult::Taken ? source : Table();
        for (int i = 0; i < kTableSize; ++i) {
            ASSERT_EQ(t.TrueValue(i), expected.TrueValue(i)) << c.path;
            ASSERT_EQ(t.Scaled(i), expected.Scaled(i)) << c.path;
        }
        EXPECT_EQ(t.name, kDefaultTableName);  // the caller names it
    }
}

}  // namespace
}  // namespace zelvo::test
