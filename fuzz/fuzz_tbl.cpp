// Fuzz target: the ".tbl" reader on arbitrary bytes, then every lookup on what it read;
// and the table editor's rules for opening a file, which take a table whole or not at all.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzMaxLen.h"
#include "Table.h"
#include "TableFiles.h"

// A whole table file (the reader takes one byte more, to tell a grown file) and a save
// record's table, with as much again past them.
const size_t zelvo::fuzz::kMaxLen = 2 * std::max(zelvo::kTblFileBytes, zelvo::kCStringTableBytes);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zelvo::Table table;
    const zelvo::TblReadResult result = zelvo::ParseTbl(std::span<const uint8_t>(data, size), table);
    (void)zelvo::DescribeTblProblem("fuzz.tbl", result);
    for (int v : {-1000, -1, 0, 64, 127, 128, 100000}) {
        (void)table.Scaled(v);
        (void)table.TrueValue(v);
        (void)table.IndexOfScaled(v);
        (void)table.IndexOfTrueValue(static_cast<float>(v));
    }
    for (int i = 0; i < zelvo::kTableSize; ++i) {
        (void)table.IndexOfTrueValue(table.TrueValue(i));
        (void)zelvo::ScaledFromTrue(table.TrueValue(i));
    }
    zelvo::Table edited;
    std::string problem;
    const zelvo::TblOpenResult taken =
        zelvo::TakeTblImage(std::span<const uint8_t>(data, size), "fuzz.tbl", edited, problem);
    if (taken == zelvo::TblOpenResult::Taken) {
        if (result.status != zelvo::TblReadStatus::Complete || !problem.empty()) __builtin_trap();
        for (int i = 0; i < zelvo::kTableSize; ++i) {
            if (edited.TrueValue(i) != table.TrueValue(i) || edited.Scaled(i) != table.Scaled(i))
                __builtin_trap();
        }
    } else {
        const zelvo::Table untouched;
        if (problem.empty()) __builtin_trap();
        for (int i = 0; i < zelvo::kTableSize; ++i) {
            if (edited.TrueValue(i) != untouched.TrueValue(i) || edited.Scaled(i) != untouched.Scaled(i))
                __builtin_trap();
        }
    }

    // The same bytes as a save record's table.
    zelvo::C_String_Table record;
    zelvo::ByteReader r(std::span<const uint8_t>(data, size));
    (void)zelvo::ReadCStringTable(r, record);
    return 0;
}
