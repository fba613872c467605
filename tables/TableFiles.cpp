/*
 * Names opened table files and loads their contents all or nothing. OpenTblIntoTable reads the
 * bytes and hands them to TakeTblImage, which checks them before the edited table changes.
 */
#include "TableFiles.h"

#include <cmath>

namespace zelvo {

std::string TableNameFromOpenedPath(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    // A later match overwrites an earlier one, so the list order decides which folder wins.
    for (const std::string folder : {"/Tables/", "/OriginalTablesProtected/"}) {
        const size_t at = path.rfind(folder);
        if (at != std::string::npos && at + folder.size() <= path.size())
            name = path.substr(at + folder.size());
    }
    return TableNameFromFileName(name);
}

TblOpenResult TakeTblImage(std::span<const uint8_t> bytes, const std::string& file, Table& table,
                           std::string& problem) {
    problem.clear();
    // Parsing goes into a scratch table, so a refusal at either check leaves the caller's table as
    // it was.
    Table read;
    const TblReadResult result = ParseTbl(bytes, read);
    if (result.status != TblReadStatus::Complete) {
        problem = "Not a table file: " + file + " has " + std::to_string(result.bytes) +
                  " bytes, a table file has " + std::to_string(kTblFileBytes) + ". The table is unchanged.";
        return TblOpenResult::Refused;
    }
    // A complete image can still hold NaN or infinity among its true values; one such entry
    // refuses the whole file.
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

TblOpenResult OpenTblIntoTable(const std::filesystem::path& path, Table& table, std::string& problem) {
    problem.clear();
    // This failure leaves problem empty; only a refusal fills it.
    const std::optional<std::vector<uint8_t>> bytes = ReadTblHead(path);
    if (!bytes) return TblOpenResult::NotOpened;
    return TakeTblImage(*bytes, path.filename().string(), table, problem);
}

}  // namespace zelvo
