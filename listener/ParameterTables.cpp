// The Listener's "PT_Li " value tables: finding them in the table store and restoring
// a missing one from the protected originals. GUI thread.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>

#include "Evaluation.h"
#include "Table.h"
#include "TableStore.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo {

int32_t ParameterTableNumberOfName(const std::string& name) {
    const std::string prefix = kParameterTablePrefix;
    if (name.compare(0, prefix.size(), prefix) != 0) return -1;
    // Four digits, no more, no less: a shorter name or another character names no
    // parameter, and whatever follows the four (a word, a copy mark) is not read.
    if (name.size() < prefix.size() + 4) return -1;
    int32_t number = 0;
    for (size_t i = prefix.size(); i < prefix.size() + 4; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (std::isdigit(c) == 0) return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

void Evaluation::RecordParameterTables() {
    for (ParameterTablePair& pair : ParameterTables) pair = {};
    const TableStore* store = Owner->OwnerEngine().Tables.get();
    if (store == nullptr) return;
    size_t next = 0;
    for (int i = 0; i < store->TableCount() && next < ParameterTables.size(); ++i) {
        const int32_t number = ParameterTableNumberOfName(store->At(i).name);
        if (number < 0) continue;
        // A later table of a number already listed would never be found: it takes no pair,
        // so a store holding two tables of some numbers still lists all of them.
        const auto listed = ParameterTables.begin() + static_cast<std::ptrdiff_t>(next);
        if (std::find_if(ParameterTables.begin(), listed,
                         [number](const ParameterTablePair& p) { return p.Number == number; }) != listed)
            continue;
        ParameterTables[next++] = {i, number};
    }
}

ParameterTablePair* Evaluation::FindParameterTable(int32_t number) {
    for (ParameterTablePair& pair : ParameterTables) {
        if (pair.Index < 0) return nullptr;
        if (pair.Number == number) return &pair;
    }
    return nullptr;
}

ParameterTablePair* Evaluation::AddParameterTablePair(int32_t index, int32_t number) {
    for (ParameterTablePair& pair : ParameterTables) {
        if (pair.Index >= 0) continue;
        pair = {index, number};
        return &pair;
    }
    return nullptr;  // all 200 in use
}

ParameterTablePair* Evaluation::LoadParameterTable(int32_t number) {
    ZelvoEngine& engine = Owner->OwnerEngine();
    TableStore* store = engine.Tables.get();
    if (store == nullptr) return nullptr;
    UserDialogs& dialogs = engine.Dialogs();
    const std::string n = std::to_string(number);
    const std::string prefix = kParameterTablePrefix;

    std::unique_ptr<Table> restored;
    const DialogAnswer answer = dialogs.MessageBox(
        "Table missing in 'Tables'- Folder. Filename starts with '" + prefix + n + "..." +
            "'. Try to restore it from 'OriginalTablesProtected'- Folder and save it to 'Tables'-Folder. The "
            "Listener needs it!",
        "", DialogButtons::OkCancel);
    if (answer == DialogAnswer::Ok) {
        FileDialogRequest request;
        request.filter = "Table Files (*.tbl)|*.tbl";
        request.defaultExtension = "tbl";
        request.initialFolder = (store->TablesFolder() / "OriginalTablesProtected" / "").string();
        request.proposedName = "Needed file starts with '" + prefix + n + "... '";
        for (;;) {
            const FileDialogResult chosen = dialogs.OpenFile(request);
            if (chosen.cancelled) break;
            if (chosen.file.find(n) == std::string::npos) {
                // NOLINTNEXTLINE(performance-inefficient-string-concatenation): once per wrong choice
                dialogs.MessageBox("Wrong File: Filename must start with '" + prefix + n + "...'", "",
                                   DialogButtons::Ok);
                continue;
            }
            auto table = std::make_unique<Table>();
            if (ReadTblFile(chosen.file, *table).status == TblReadStatus::Unreadable) return nullptr;
            const std::string fileName = std::filesystem::path(chosen.file).filename().string();
            const size_t at = fileName.find(prefix);
            table->name = TableNameFromFileName(at == std::string::npos ? fileName : fileName.substr(at));
            restored = std::move(table);
            break;
        }
    }
    // Nothing restored: the default joins the store under the missing table's name and is
    // saved as that file, so the next Listener finds it and asks nothing.
    const bool isDefault = restored == nullptr;
    bool saved = false;
    int index = -1;
    if (isDefault) {
        index = store->KeepDefaultTable(prefix + n, saved);
    } else {
        const std::string name = restored->name;
        index = store->Append(std::move(restored));
        saved = store->SaveToTablesFolder(name, store->At(index));
    }
    ParameterTablePair* pair = AddParameterTablePair(index, number);
    dialogs.MessageBox(isDefault
                           ? "No Restore-Table found. I try to save a Default Table-File to the 'Tables'- "
                             "Folder. Parameter-Nr: " +
                                 n
                           : "I try to save restored Table-File to the 'Tables'- Folder",
                       "", DialogButtons::Ok);
    if (!saved) {
        dialogs.MessageBox("Can't find 'Tables'-Folder", "", DialogButtons::Ok);
        return nullptr;
    }
    return pair;
}

}  // namespace zelvo
