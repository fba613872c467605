/*
 * Keeps the value tables in one growing list, filled from the folder's files in sorted order and
 * searched front to back by exact name. A failed lookup can turn into a restore: the user picks a
 * file, its table joins the list, and the caller gets a separate copy. LoadTablesFolder has to run
 * before anything can be saved, since it sets the folder that saving and the restore dialog use.
 * Loading, restoring and appending assert that they run on the thread that built the store.
 */
#include "TableStore.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <system_error>

namespace zelvo {

namespace {
const char kTablesDir[] = "Tables";
const char kProtectedDir[] = "OriginalTablesProtected";

// The folder search matches the extension in any case, as the file system of the
// original target did; the name is still cut case-sensitively.
bool HasTblExtension(const std::string& fileName) {
    // Without this check a shorter name would wrap size() - 4 around to a huge offset and substr
    // would throw.
    if (fileName.size() < 4) return false;
    std::string ext = fileName.substr(fileName.size() - 4);
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".tbl";
}
}  // namespace

TableStore::TableStore(UserDialogs& dialogs) : dialogs_(dialogs), guiThread_(std::this_thread::get_id()) {}
TableStore::~TableStore() = default;

void TableStore::LoadTablesFolder(const std::filesystem::path& baseFolder) {
    assert(std::this_thread::get_id() == guiThread_);
    tablesFolder_ = baseFolder / kTablesDir;
    // Only the problem list starts afresh; tables already in the store stay, so pointers to them
    // remain valid.
    loadProblems_.clear();

    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error_code overloads a missing folder gives an empty walk instead of an exception,
    // and an error midway keeps the files collected so far.
    for (std::filesystem::directory_iterator it(tablesFolder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (HasTblExtension(it->path().filename().string())) files.push_back(it->path());
    }
    // Sorted as the original file system listed them, case-insensitively, so "the first
    // table whose name begins with" is the same on every machine; ties by exact name.
    const auto folded = [](const std::filesystem::path& p) {
        std::string n = p.filename().string();
        std::transform(n.begin(), n.end(), n.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return n;
    };
    std::sort(files.begin(), files.end(), [&folded](const auto& a, const auto& b) {
        const std::string fa = folded(a);
        const std::string fb = folded(b);
        // "Soft.tbl" and "soft.tbl" fold to the same text; the exact comparison then puts
        // "Soft.tbl" first, as 'S' is 83 and 's' is 115.
        return fa != fb ? fa < fb : a.filename() < b.filename();
    });
    if (files.empty()) {
        tables_.push_back(std::make_unique<Table>());
        return;
    }
    for (const auto& file : files) {
        auto table = std::make_unique<Table>();
        const TblReadResult result = ReadTblFile(file, *table);
        const std::string problem = DescribeTblProblem(file, result);
        // Recorded before the status check, so the file that ends the scan is reported too. A
        // short file is still added, with identity values where its data stops.
        if (!problem.empty()) loadProblems_.push_back(problem);
        if (result.status == TblReadStatus::Unreadable) break;
        // "Soft.TBL" passes the extension filter but keeps its whole file name as table name,
        // because the cut looks for lower-case ".tbl".
        table->name = TableNameFromFileName(file.filename().string());
        tables_.push_back(std::move(table));
    }
}

bool TableStore::ChooseRestoreFile(const std::string& name, std::filesystem::path& chosen) {
    const std::string ask =
        "Table missing in 'Tables'- Folder. Filename: '" + name +
        "...'. Look it up in the  'OriginalTablesProtected'- Folder and doubleclick to it.";
    if (dialogs_.MessageBox(ask, "", DialogButtons::OkCancel) == DialogAnswer::Cancel) return false;

    FileDialogRequest request;
    request.filter = "Table Files (*.tbl)|*.tbl";
    request.defaultExtension = "tbl";
    // The empty last component makes the folder path end in a separator.
    request.initialFolder = (tablesFolder_ / kProtectedDir / "").string();
    request.proposedName = "Needed file starts with '" + name + "...'.";
    // Asks again until the chosen path contains the name or the user cancels.
    for (;;) {
        const FileDialogResult answer = dialogs_.OpenFile(request);
        if (answer.cancelled) return false;
        const std::string& path = answer.file;
        if (path.find(name) != std::string::npos) {
            chosen = path;
            return true;
        }
        dialogs_.MessageBox("Wrong File - Correct Filename: '" + name + "...'.", "", DialogButtons::Ok);
    }
}

void TableStore::RestoreMissingTable(const std::string& name, std::unique_ptr<Table>& out) {
    assert(std::this_thread::get_id() == guiThread_);  // it shows dialogs
    std::filesystem::path chosen;
    auto restored = std::make_unique<Table>();
    // A chosen file that cannot be read restores nothing: the default stands in.
    if (!ChooseRestoreFile(name, chosen) ||
        ReadTblFile(chosen, *restored).status == TblReadStatus::Unreadable) {
        // For this run only: the user did not say to write it to the folder.
        out = std::make_unique<Table>(At(AddDefaultTable(name)));
        dialogs_.MessageBox("No Restore-Table found. I use a Default Table-File instead of " + name, "",
                            DialogButtons::Ok);
        return;
    }
    const std::string chosenText = chosen.string();
    // The find cannot fail here, since ChooseRestoreFile accepts only a path containing the name.
    // For "Vel" and a path ending in "/Vel Soft.tbl", the table is named "Vel Soft".
    restored->name = TableNameFromFileName(chosenText.substr(chosenText.find(name)));
    // Copied before the move below, which leaves `restored` null.
    out = std::make_unique<Table>(*restored);
    tables_.push_back(std::move(restored));
    const Table& added = *tables_.back();

    dialogs_.MessageBox("I try to save restored Table-File to the 'Tables'- Folder", "", DialogButtons::Ok);
    // Saved under the requested name, not the chosen file's: "Vel" gives "Vel.tbl", which the next
    // scan names "Vel".
    const bool saved = SaveToTablesFolder(name, added);
    dialogs_.MessageBox(saved ? "Done" : "Can't find 'Tables'-Folder", "", DialogButtons::Ok);
}

int TableStore::AddDefaultTable(const std::string& name) {
    auto table = std::make_unique<Table>();
    table->name = name;
    return Append(std::move(table));
}

int TableStore::KeepDefaultTable(const std::string& name, bool& saved) {
    const int index = AddDefaultTable(name);
    saved = SaveToTablesFolder(name, At(index));
    return index;
}

bool TableStore::SaveToTablesFolder(const std::string& name, const Table& table) const {
    // A name that is not a plain file name cannot be written into the folder.
    if (tablesFolder_.empty() || name.empty() || name.find('/') != std::string::npos || name == "." ||
        name == "..")
        return false;
    std::filesystem::path target = tablesFolder_ / (name + ".tbl");
    std::error_code ec;
    // The path also becomes the file's text, hence the absolute form; if it cannot be formed, the
    // path stays as built.
    const std::filesystem::path full = std::filesystem::absolute(target, ec);
    if (!ec) target = full;
    return WriteTblFile(target, table, target.string());
}

std::unique_ptr<Table> TableStore::CopyOrRestore(const std::string& name) {
    if (const Table* found = Find(name)) return std::make_unique<Table>(*found);
    // Both outcomes of the restore fill `out`, so the caller never gets null.
    std::unique_ptr<Table> out;
    RestoreMissingTable(name, out);
    return out;
}

int TableStore::Append(std::unique_ptr<Table> table) {
    assert(std::this_thread::get_id() == guiThread_);
    tables_.push_back(std::move(table));
    return static_cast<int>(tables_.size()) - 1;
}

Table* TableStore::Find(const std::string& name) const {
    const int i = IndexOf(name);
    // The pointer survives later appends: growing the vector moves the unique_ptrs, not the
    // tables.
    return i < 0 ? nullptr : tables_[static_cast<size_t>(i)].get();
}

int TableStore::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < tables_.size(); ++i)
        if (tables_[i]->name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace zelvo
