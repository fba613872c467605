// The Listener's tables as the program ships them: a base folder seeded by the start
// command's script holds every table a Listener binds, so adding Listeners and opening
// rooms that hold them asks nothing; a table the user deleted is asked for once, and the
// default that stands in is kept under the missing table's name.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DatListener.h"
#include "GUIListener.h"
#include "ParameterCatalogue.h"
#include "RoomFixture.h"
#include "Table.h"
#include "TableStore.h"

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

// The program on a base folder seeded as the start command seeds it.
class ShippedListenerTablesTest : public RoomFixture {
protected:
    void SetUp() override {
        const std::string command = std::string("bash '") + ZELVO_SEED_SCRIPT + "' '" + base.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        RoomFixture::SetUp();
    }

    GUIListener* NewListener() {
        const int before = ModuleCount();
        Choose("Listener");
        if (ModuleCount() != before + 1) return nullptr;
        return dynamic_cast<GUIListener*>(desk->PanelOf(ModuleCount()));
    }
    int Questions() const {
        return static_cast<int>(std::count_if(dialogs.shown.begin(), dialogs.shown.end(), [](const auto& s) {
            return s.text.starts_with("Table missing in 'Tables'- Folder.");
        }));
    }
    fs::path Tables() const { return base / "Tables"; }
    // The shipped file whose name begins with `name` (and a blank, for a parameter's table).
    fs::path ShippedFile(const std::string& name) const {
        for (const auto& entry : fs::directory_iterator(Tables())) {
            const std::string file = entry.path().filename().string();
            if (file == name + ".tbl" || file.starts_with(name + " ")) return entry.path();
        }
        return {};
    }
};

TEST_F(ShippedListenerTablesTest, ListenersFromTheMenuAndFromARoomAskNothing) {
    // Every table a Listener binds is shipped, under the name it is bound by.
    for (const ParameterDescriptor& d : ParameterCatalogue()) {
        if (!HasParameterTable(d)) continue;
        const std::string name = kParameterTablePrefix + std::to_string(ParameterTableNumber(d));
        EXPECT_FALSE(ShippedFile(name).empty()) << name;
    }
    GUIListener* first = NewListener();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(dialogs.shown.empty())
        << dialogs.shown.size() << " dialogs, first: " << dialogs.shown[0].text;
    // Bound to the shipped tables: listening on from 64, pitch spread over 0..127, a length
    // over 0..99999 ms shown in seconds.
    DatListener& l = *first->Listener();
    EXPECT_EQ(l.Parameters()[0]->table.load()->Scaled(63), 0);
    EXPECT_EQ(l.Parameters()[0]->table.load()->Scaled(64), 1);
    const Table* length =
        l.Engine().Tables->Find("PT_Li 1140 LENGTH (sec.) in MELODIC INPUT - Main Evaluation");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->Scaled(127), 99999);
    EXPECT_FLOAT_EQ(length->TrueValue(127), 99.999f);
    EXPECT_EQ(l.Engine()
                  .Tables
                  ->Find(kParameterTablePrefix + std::string("1110 PITCH in MELODIC INPUT - Main Evaluation"))
                  ->Scaled(100),
              100);

    ASSERT_NE(NewListener(), nullptr);
    SaveAs(RoomPath("Two Listeners.room"));
    Restart();
    Open(RoomPath("Two Listeners.room"));
    EXPECT_EQ(ModuleCount(), 2);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.size() << " dialogs";
    EXPECT_EQ(fs::exists(Tables() / "Default Table.tbl"), false);
}

// A parameter's table, whose message says the default is saved, is kept as a file and not
// asked for again; a control table's default ("No Restore-Table found. I use a Default
// Table-File instead of ...") stands in for the run only and is asked for at the next start.
TEST_F(ShippedListenerTablesTest, ADeletedTableIsAskedForOnceAndKeptUnderItsName) {
    const struct {
        std::string name;
        bool kept;  // written to the Tables folder
    } cases[] = {{"PT_Li 2411", true}, {kListeningTableName, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path shipped = ShippedFile(c.name);
        ASSERT_FALSE(shipped.empty());
        ASSERT_TRUE(fs::remove(shipped));
        Restart();
        ASSERT_NE(NewListener(), nullptr);
        EXPECT_EQ(Questions(), 1);  // answered, then the protected folder's dialog cancelled
        const fs::path kept = Tables() / (c.name + ".tbl");
        ASSERT_EQ(fs::exists(kept), c.kept);
        if (c.kept) {
            Table t;
            EXPECT_EQ(ReadTblFile(kept, t).status, TblReadStatus::Complete);
            EXPECT_EQ(t.Scaled(100), 100);  // the default: the identity
        }

        dialogs.shown.clear();
        ASSERT_NE(NewListener(), nullptr);
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.size() << " dialogs";
        Restart();
        ASSERT_NE(NewListener(), nullptr);
        if (c.kept)
            EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.size() << " dialogs";
        else
            EXPECT_EQ(Questions(), 1);
    }
}

}  // namespace
}  // namespace zelvo::test
