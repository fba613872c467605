#pragma once
// The value tables a Listener takes from the "Tables" folder, written there as identity
// tables, so that a program started on the folder asks for none of them.
#include <filesystem>
#include <string>
#include <vector>

#include "DatListener.h"
#include "Evaluation.h"
#include "ParameterCatalogue.h"
#include "Table.h"

namespace zelvo::test {

// The names: "PT_LiActive", "PT_LiForget" and "PT_Li " and the number of every parameter
// that has a table.
inline std::vector<std::string> ListenerTableNames(bool withListeningTable = true) {
    std::vector<std::string> names;
    if (withListeningTable) names.emplace_back(kListeningTableName);
    names.emplace_back(kForgetTableName);
    for (const ParameterDescriptor& d : ParameterCatalogue())
        if (HasParameterTable(d))
            names.push_back(kParameterTablePrefix + std::to_string(ParameterTableNumber(d)));
    return names;
}

// Writes them into base/"Tables"; false when one cannot be written.
inline bool SeedListenerTables(const std::filesystem::path& base, bool withListeningTable = true) {
    const std::filesystem::path folder = base / "Tables";
    std::filesystem::create_directories(folder);
    for (const std::string& name : ListenerTableNames(withListeningTable)) {
        Table t;
        t.name = name;
        if (!WriteTblFile(folder / (name + ".tbl"), t, name)) return false;
    }
    return true;
}

}  // namespace zelvo::test
