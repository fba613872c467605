#pragma once
// The table editor's side of ".tbl" files: what an opened file is called, and reading a
// file into an edited table only when it holds a whole table. GUI thread.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "Table.h"

namespace zelvo {

// The name of a table opened from `path`: the part after the last "/OriginalTablesProtected/"
// or else after the last "/Tables/" (a deeper folder keeps its name: "Bass/Soft"), else
// the file name; cut before the first ".tbl" (exact case).
std::string TableNameFromOpenedPath(const std::string& path);

// What opening a ".tbl" file into an edited table gave (Tbl = table).
enum class TblOpenResult {
    Taken,      // the values are in the table
    NotOpened,  // the file could not be opened; the table is unchanged
    Refused,    // not a whole table file; the table is unchanged, `problem` says why
};

// Takes the 128 true and 128 scaled values of a ".tbl" image into `table`, or nothing at
// all: an image shorter than 2032 bytes, or with true values that are no finite numbers,
// is refused with `problem` naming `file`. Bytes beyond 2032 are not looked at, as the
// start-up loader does not look at them.
TblOpenResult TakeTblImage(std::span<const uint8_t> bytes, const std::string& file, Table& table,
                           std::string& problem);

// Reads the first 2032 bytes of a ".tbl" file into `table` by the rules of TakeTblImage.
TblOpenResult OpenTblIntoTable(const std::filesystem::path& path, Table& table, std::string& problem);

}  // namespace zelvo
