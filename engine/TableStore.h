#pragma once
// The table store: every table loaded from the "Tables" folder at start-up, in load
// order, plus the tables restored later. It never shrinks and keeps its tables for the
// whole run, so a `Table*` taken from it stays valid. Threads: GUI thread only (loading,
// restoring, lookups, and the dialogs the restore shows); modules work on their own copies.
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Table.h"
#include "UserDialogs.h"

namespace zelvo {

class TableStore {
public:
    explicit TableStore(UserDialogs& dialogs);
    ~TableStore();
    TableStore(const TableStore&) = delete;
    TableStore& operator=(const TableStore&) = delete;

    // Scans base/"Tables" for "*.tbl" files (any case of the extension) in the order the
    // file system lists them. No file: one default table. A file that cannot be read
    // ends the scan; what was read stays.
    void LoadTablesFolder(const std::filesystem::path& baseFolder);

    // Asks the user for the missing table in "OriginalTablesProtected", adds it to the
    // store, writes it back to the "Tables" folder and gives `out` a copy; on cancel, or
    // when the chosen file cannot be read, a default table stands in (AddDefaultTable),
    // nothing is written, and `out` gets a copy of it. `out` must not be reachable by
    // engine threads while it is replaced.
    void RestoreMissingTable(const std::string& name, std::unique_ptr<Table>& out);

    // A default (identity) table named `name` joins the store, so a table nobody restored
    // is not asked for again in this run. Returns its index.
    int AddDefaultTable(const std::string& name);
    // The same, and written to the "Tables" folder, for the restores whose message says so:
    // not asked for again in the next run either. `saved` tells whether the file was written.
    int KeepDefaultTable(const std::string& name, bool& saved);

    // Writes a table of the store to the "Tables" folder under `name`, the file's text
    // holding its full path; false when the name is no plain file name or the file cannot
    // be written.
    bool SaveToTablesFolder(const std::string& name, const Table& table) const;

    // Appends a table restored elsewhere (a Listener's parameter table); returns its index.
    int Append(std::unique_ptr<Table> table);

    // A copy of the first table of that name, else whatever the restore gives.
    std::unique_ptr<Table> CopyOrRestore(const std::string& name);

    // Lookups by exact name; the first in load order wins. Null / -1 when absent.
    Table* Find(const std::string& name) const;
    int IndexOf(const std::string& name) const;
    Table& At(int index) const { return *tables_.at(static_cast<size_t>(index)); }

    const std::vector<std::unique_ptr<Table>>& Tables() const { return tables_; }
    int TableCount() const { return static_cast<int>(tables_.size()); }
    const std::filesystem::path& TablesFolder() const { return tablesFolder_; }
    // What the last folder scan found wrong with its files, one line each.
    const std::vector<std::string>& LoadProblems() const { return loadProblems_; }

private:
    bool ChooseRestoreFile(const std::string& name, std::filesystem::path& chosen);

    UserDialogs& dialogs_;
    std::thread::id guiThread_;  // the thread that built the store; the only one that may use it
    std::vector<std::unique_ptr<Table>> tables_;
    std::filesystem::path tablesFolder_;
    std::vector<std::string> loadProblems_;
};

}  // namespace zelvo
