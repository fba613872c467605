/*
 * Exercises the ways values and tables reach a Modifier from outside: through the SetRemote calls
 * by parameter id, through a wired controller message, and through a bind notice that pairs tables
 * with slots and parameters by name. ModifierFixture supplies the module, engine, clock, notifier
 * and recorded dialogs that the tests share. Notices wait in the notifier until drained, so a test
 * that counts them empties it first. A loaded table store must be in place before the bind notice
 * is handled, because binding looks the names up there.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ModifierFixture.h"
#include "ReceiveParameter.h"
#include "Table.h"
#include "TableStore.h"
#include "TempBaseFolder.h"

namespace zelvo::test {
namespace {

// A Modifier's real-time parameters and tables, with helpers to find them.
class ModifierRemoteTest : public ::testing::Test, public ModifierFixture {
protected:
    // Searches by id because an id is not a list position: position 21 holds id 29 and position
    // 127 holds id 179. An unknown id throws, which fails the test at once.
    AReceiveParameter& ById(int id) {
        for (auto& p : mod->Parameters())
            if (p->parameterId == id) return *p;
        throw std::runtime_error("no parameter " + std::to_string(id));
    }
    // Draining empties the queue, so a second call returns only what was posted since the first.
    // Other modules' notices are consumed too but left out of the result.
    std::vector<int> Codes() {
        std::vector<int> codes;
        notifier.Drain([&](const Notification& n) {
            if (n.module == mod->Id()) codes.push_back(n.code);
        });
        return codes;
    }
};

TEST_F(ModifierRemoteTest, TheParameterListInItsOrder) {
    const auto& list = mod->Parameters();
    ASSERT_EQ(list.size(), 128u);
    EXPECT_EQ(list[0]->name, "Active");
    EXPECT_EQ(list[1]->name, "Mute");
    EXPECT_EQ(list[21]->name, "Pitch Reverse Center (0...127)");
    EXPECT_EQ(list[21]->parameterId, 29);
    EXPECT_EQ(ById(100).name, "Delay Set (1ms...)");
    EXPECT_EQ(list[108]->name, "Filter Chan Left Val");
    EXPECT_EQ(list[127]->name, "Filter Contr 6 Val Right Val");
    EXPECT_EQ(list[127]->parameterId, 179);
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->ownIndex, static_cast<int>(i));
    // Kinds and ranges by slot and variable.
    EXPECT_EQ(ById(13).floatTarget != nullptr, true);
    EXPECT_EQ(ById(11).minimum.load(), -127);
    EXPECT_EQ(ById(11).maximum.load(), 16);
    // The largest 32-bit signed value, so this parameter has no practical upper limit.
    EXPECT_EQ(ById(80).maximum.load(), 2147483647);
    EXPECT_EQ(ById(140).minimum.load(), -64);
    EXPECT_EQ(ById(150).maximum.load(), 1000);
    EXPECT_EQ(ById(165).minimum.load(), -1000);
}

TEST_F(ModifierRemoteTest, AControllerDrivesTheVelocitySlotsPlusValue) {
    AReceiveParameter& p = ById(61);
    ASSERT_EQ(p.name, "Vel.Plus (-127...127)");
    p.channel = 2;
    p.controller = 21;
    mod->AddReceiver(&p);
    auto* controller = Add<ProbeModule>();
    Wire(controller, mod, kKindNotes, kInputControl);
    // Called for its effect: it discards whatever the setup posted, so the check below counts only
    // the controller's notice.
    Codes();
    // Channel 2 and controller 21 repeat what the parameter was given above; 30 is the value that
    // must arrive in PlusValue.
    MidiChannelMessage e(clock.EngineTick(), kController, 2, 21, 30, 0);
    controller->SendToOutput(&e);
    EXPECT_EQ(mod->Slots[6].PlusValue, 30);
    EXPECT_EQ(Codes(), std::vector<int>{1});  // the editor refreshes
}

TEST_F(ModifierRemoteTest, RemoteValuesLandInTheirVariables) {
    // The second argument is the parameter id, which alone selects the variable: 162 means
    // Filters[4].Left, 179 means Filters[11].Right.
    mod->SetRemoteParameterByTable(5, 162, 5, nullptr);
    EXPECT_EQ(mod->Filters[4].Left, 5);
    mod->SetRemoteParameterByTable(9, 179, 9, nullptr);
    EXPECT_EQ(mod->Filters[11].Right, 9);
    mod->SetRemoteParameterByTable(70, 29, 70, nullptr);
    EXPECT_EQ(mod->Slots[2].ReverseCenter, 70);
    mod->SetRemoteFloatParameter(23, 2.5f);
    EXPECT_EQ(mod->SlotDoubles[2].doubles[0], 2.5);
    mod->SetRemoteFloatParameterByTable(0.0f, 64, 0, nullptr);
    // A divisor of zero is raised to the smallest one. The expected value is widened from float
    // because 0.0001f as a double differs from the literal 0.0001, and this comparison is exact.
    EXPECT_EQ(mod->SlotDoubles[6].doubles[1], static_cast<double>(0.0001f));
    // Ids that name no variable write nothing.
    const auto before = mod->Slots;
    for (const int id : {89, 101, 109, 139, 159}) mod->SetRemoteParameterByTable(3, id, 3, nullptr);
    for (size_t s = 0; s < before.size(); ++s) {
        EXPECT_EQ(mod->Slots[s].ReverseCenter, before[s].ReverseCenter);
        EXPECT_EQ(mod->Slots[s].PlusValue, before[s].PlusValue);
    }
}

TEST_F(ModifierRemoteTest, ActiveAndMuteChangeOnlyWhenTheyChange) {
    Codes();
    mod->SetRemoteParameterByTable(0, 0, 0, nullptr);
    EXPECT_EQ(mod->active.load(), 0);
    mod->SetRemoteParameterByTable(64, 0, 64, nullptr);
    EXPECT_EQ(mod->active.load(), 1);
    mod->SetRemoteParameterByTable(64, 0, 64, nullptr);  // no change, no notice
    mod->SetRemoteParameterByTable(1, 1, 127, nullptr);
    EXPECT_EQ(mod->mute.load(), 1);
    // Active going off and on again posts 4 twice, the repeated 64 posts nothing, and Mute going
    // on posts 6.
    EXPECT_EQ(Codes(), (std::vector<int>{4, 4, 6}));
}

// On a fresh install the shipped tables are there: a new Modifier asks nothing, its slot
// tables change nothing and a parameter's table leaves its quantity as played at the
// controller's middle.
TEST_F(ModifierRemoteTest, TheShippedTablesLeaveNothingToAsk) {
    // Three steps up from this source file: its folder, then tests, then the root that holds the
    // shipped tables.
    const std::filesystem::path root =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    engine->Tables = std::make_unique<TableStore>(dialogs);
    engine->Tables->LoadTablesFolder(root);
    mod->HandleNotification(kNoticeBindTables);
    EXPECT_TRUE(dialogs.shown.empty());
    // Number 10 is left out because it names no table slot.
    for (const int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13})
        EXPECT_EQ(mod->SlotTable(n)->Scaled(100), 100) << n;
    const Table* velPlus = ById(61).table.load();
    ASSERT_NE(velPlus, nullptr);
    EXPECT_EQ(velPlus->name, "PT_MO Rem Vel.Plus");
    // The middle position 64 must add nothing to the velocity, while the two ends pull it in
    // opposite directions.
    EXPECT_EQ(velPlus->Scaled(64), 0);
    EXPECT_LT(velPlus->Scaled(0), 0);  // softer at rest, louder at the top
    EXPECT_GT(velPlus->Scaled(0), -127);
    EXPECT_GT(velPlus->Scaled(127), 0);
    EXPECT_EQ(mod->ParameterTable(0)->Scaled(64), 1);
}

TEST_F(ModifierRemoteTest, TablesAreBoundByNameAndAMissingOneAsksOnce) {
    const TempBaseFolder base("zelvo-modifier-tables");
    std::filesystem::create_directories(base.Path() / "Tables");
    engine->Tables = std::make_unique<TableStore>(dialogs);
    engine->Tables->LoadTablesFolder(base.Path());
    // The factor makes each table recognisable by its values: with factor 12, entry 10 reads 120.
    const auto add = [this](const std::string& name, int factor) {
        auto t = std::make_unique<Table>();
        t->name = name;
        for (int i = 0; i < kTableSize; ++i) t->SetScaled(i, i * factor);
        engine->Tables->Append(std::move(t));
    };
    // Slot 3 is left out on purpose, so that it is the one slot whose table has to be asked for.
    for (const int n : {1, 2, 4, 5, 6, 7, 8, 9, 11, 12, 13}) add("PT_MO P" + std::to_string(n), n);
    add("PT_MO P30", 30);  // another number: no match for slot 3
    // Starts at 2 because positions 0 and 1, Active and Mute, get their tables by literal name
    // below.
    for (size_t i = 2; i < mod->Parameters().size(); ++i)
        add(Modifier::RemoteTableName(mod->Parameters()[i]->name), 1);
    add("PT_MO Rem Active", 1);
    add("PT_MO Rem Mute", 1);
    dialogs.answers.push_back(DialogAnswer::Cancel);
    mod->HandleNotification(kNoticeBindTables);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_NE(dialogs.shown[0].text.find("Filename starts with 'PT_MO P3...'"), std::string::npos);
    const std::string& last = dialogs.shown[1].text;
    EXPECT_EQ(last.substr(last.size() - std::string("Parameter-Nr: 3").size()), "Parameter-Nr: 3");
    // Had "PT_MO P30" been taken for slot 3, this would read 3000.
    EXPECT_EQ(mod->tables1[3]->Scaled(100), 100);  // the identity
    EXPECT_EQ(mod->tables1[12]->Scaled(10), 120);
    EXPECT_EQ(mod->SlotTable(12), mod->tables1[12].get());
    AReceiveParameter& velPlus = ById(61);
    ASSERT_NE(velPlus.table.load(), nullptr);
    EXPECT_EQ(velPlus.table.load()->name, "PT_MO Rem Vel.Plus");
    EXPECT_EQ(mod->ParameterTable(0)->name, "PT_MO Rem Active");
    // The default that stood in is kept under the slot's name: saved, and not asked for again.
    EXPECT_TRUE(std::filesystem::exists(base.Path() / "Tables" / "PT_MO P3.tbl"));
    // A second Modifier on the same engine finds the stored default; the dialog count at the end,
    // still two, shows that it asked nothing.
    Modifier* again = Add<Modifier>();
    again->HandleNotification(kNoticeBindTables);
    EXPECT_EQ(again->SlotTable(3)->Scaled(100), 100);
    // A Modifier without a panel binds nothing and posts nothing.
    Modifier inner(*engine, false);
    inner.HandleNotification(kNoticeBindTables);
    EXPECT_EQ(inner.SlotTable(3), nullptr);
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

}  // namespace
}  // namespace zelvo::test
