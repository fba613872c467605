#include "TableFiles.h"

#include <cmath>

namespace zelvo {

std::string TableNameFromOpenedPath(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    for (const std::string folder : {"/Tables/", "/OriginalTablesProtected/"}) {
        const size_t at = path.rfind(folder);
        if (at != std::string::npos && at + folder.size() <= path.size())
            name = path.substr(at + folder.size());
    }
    return TableNameFromFileName(name);
}

TblOpenResult OpenTblIntoTable(const std::filesystem::path& path, Table& table, std::string& problem) {
    problem.clear();
    Table read;
    const TblReadResult result = ReadTblFile(path, read);
    const std::string file = path.filename().string();
    if (result.status == TblReadStatus::Unreadable) return TblOpenResult::NotOpened;
    if (result.status != TblReadStatus::Complete || result.oversized) {
        problem = "Not a table file: " + file + " has " + (result.oversized ? "more than " : "") +
                  std::to_string(result.bytes) + " bytes, a table file has " + std::to_string(kTblFileBytes) +
                  ". The table is unchanged.";
        return TblOpenResult::Refused;
    }
    for (int i = 0; i < kTableSize; ++i) {
        if (!std::isfinite(read.TrueValue(i))) {
            problem =
                "Not a table file: " + file + " holds values that are no numbers. The table is unchanged.";
            return TblOpenResult::Refused;
        }
    }
    table.CopyValuesFrom(read);
    return TblOpenResult::Taken;
}

}  // namespace zelvo
