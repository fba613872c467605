#pragma once
// The table editor's side of ".tbl" files: what an opened file is called, and reading a
// file into an edited table only when it is whole. GUI thread.
#include <filesystem>
#include <string>

#include "Table.h"

namespace zelvo {

// The name of a table opened from `path`: the part after the last "/OriginalTablesProtected/"
// or else after the last "/Tables/" (a deeper folder keeps its name: "Bass/Soft"), else
// the file name; cut before the first ".tbl" (exact case).
std::string TableNameFromOpenedPath(const std::string& path);

enum class TblOpenResult {
    Taken,      // the values are in the table
    NotOpened,  // the file could not be opened; the table is unchanged
    Refused,    // not a whole table file; the table is unchanged, `problem` says why
};

// Reads the 128 true and 128 scaled values of a whole ".tbl" file into `table`, or
// nothing at all: a file of another size than 2032 bytes, or with true values that are
// no finite numbers, is refused.
TblOpenResult OpenTblIntoTable(const std::filesystem::path& path, Table& table, std::string& problem);

}  // namespace zelvo
