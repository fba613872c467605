#pragma once
// The tables a Modifier binds, written into a base folder's Tables folder as on an installed
// system, so that a Modifier made in a test finds every one of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "Modifier.h"
#include "Table.h"

namespace zelvo::test {

// The Modifier's parameter tables and Active/Mute tables (`all`), or only the tables of its
// real-time values; each an empty table of its name.
inline void WriteModifierTables(const std::filesystem::path& base, bool all = true) {
    const std::filesystem::path tables = base / "Tables";
    std::filesystem::create_directories(tables);
    EngineFixture f;
    Modifier names(*f.engine, false);
    std::vector<std::string> written;
    if (all) {
        written = {"PT_MO Rem Active", "PT_MO Rem Mute"};
        for (const int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13})
            written.push_back("PT_MO P" + std::to_string(n));
    }
    for (size_t i = 2; i < names.Parameters().size(); ++i)
        written.push_back(Modifier::RemoteTableName(names.Parameters()[i]->name));
    for (const std::string& name : written) {
        Table t;
        t.name = name;
        ASSERT_TRUE(WriteTblFile(tables / (name + ".tbl"), t, name));
    }
}

// The Metronome's shipped tables, for tests that wire one to the Modifier.
inline void CopyMetronomeTables(const std::filesystem::path& base) {
    const std::filesystem::path shipped =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "Tables";
    for (const auto& entry : std::filesystem::directory_iterator(shipped))
        if (entry.path().filename().string().starts_with("PT_ME "))
            std::filesystem::copy_file(entry.path(), base / "Tables" / entry.path().filename());
}

}  // namespace zelvo::test
