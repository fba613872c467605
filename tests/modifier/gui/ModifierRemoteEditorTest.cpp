// The real-time control editor of a Modifier value, opened by the button beside the value:
// its look, registration by index, a controller reaching the value through its table, and
// the raw value reaching the editor through the Modifier's notice.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "AktivKnopf.h"
#include "ContrAssignFields.h"
#include "EditorReach.h"
#include "EngineFixture.h"
#include "GUIModifier.h"
#include "GracePeriod.h"
#include "Knoepfe.h"
#include "MidiMessages.h"
#include "ModificationRows.h"
#include "Modifier.h"
#include "ModifierRemoteEditor.h"
#include "ModifierTables.h"
#include "ReceiveParameter.h"
#include "RoomFixture.h"
#include "SyncBoundControls.h"
#include "TColor.h"
#include "TEditModifier.h"
#include "Table.h"
#include "TableCurveView.h"
#include "TableEditScroller.h"

namespace zelvo::test {
namespace {

// A Modifier whose tables lie in the Tables folder, and a window holding the real-time
// control button of its "Vel.Plus" value.
class ModifierRemoteEditorTest : public RoomFixture {
protected:
    void SetUp() override {
        WriteModifierTables(base, false);
        RoomFixture::SetUp();
        Choose("Modifier (Ctr+M)");
        QCoreApplication::processEvents();  // the engine's notice binds the tables
        auto* panel = dynamic_cast<GUIModifier*>(desk->PanelOf(ModuleCount()));
        ASSERT_NE(panel, nullptr);
        mod = panel->Engine();
        for (const auto& p : mod->Parameters())
            if (p->name == "Vel.Plus (-127...127)") velPlus = p.get();
        ASSERT_NE(velPlus, nullptr);
        ASSERT_NE(velPlus->table.load(), nullptr);
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        window->show();
    }
    void TearDown() override {
        window.reset();
        RoomFixture::TearDown();
        GracePeriod::Instance().Synchronize();
    }
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}

    PlayerEditRemoteButton* Button() {
        if (button == nullptr) button = ModifierRemoteEditor::ButtonFor(window.get(), 60, 10, 0, *velPlus);
        return button;
    }
    ModifierRemoteEditor* Open() {
        QTest::mouseClick(Button(), Qt::LeftButton);
        return dynamic_cast<ModifierRemoteEditor*>(RealTimeControlEditor::OfParameter(*velPlus));
    }
    int Registrations() const {
        int n = 0;
        for (int list = 0; list < kReceiverLists; ++list)
            for (const AReceiveParameter* p : mod->Receivers().ListOf(list)) n += p == velPlus ? 1 : 0;
        return n;
    }

    Modifier* mod = nullptr;
    AReceiveParameter* velPlus = nullptr;
    std::unique_ptr<QWidget> window;
    PlayerEditRemoteButton* button = nullptr;
};

TEST_F(ModifierRemoteEditorTest, OneEditorPerTableInTheModifiersColourAndPlaces) {
    ModifierRemoteEditor* e = Open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Parameter, velPlus);
    EXPECT_EQ(e->palette().color(QPalette::Window), ToQColor(0x94DAF8));
    EXPECT_EQ(e->TrackLabel, nullptr);
    EXPECT_EQ(e->InputBox->y(), 710 / 2 - 45);  // half the height drawn
    EXPECT_EQ(e->ResultBox->y(), 710 / 2 + 25);
    EXPECT_EQ(e->OnOffButton->ModifierFlag, 1);
    EXPECT_EQ(e->OnOffButton->ModifierIndex, velPlus->ownIndex);
    EXPECT_EQ(e->ChannelField->NotAPlayerParameter, 1);
    EXPECT_EQ(e->ControllerField->NotAPlayerParameter, 1);
    EXPECT_EQ(TTableEditor::EditorOf(*velPlus->table.load()), e);
    EXPECT_EQ(e->InputDisplay->text(), QStringLiteral("---"));
    // A second opening shows the same window.
    QTest::mouseClick(Button(), Qt::LeftButton);
    QTest::mouseClick(Button(), Qt::LeftButton);
    EXPECT_EQ(RealTimeControlEditor::OfParameter(*velPlus), e);
}

TEST_F(ModifierRemoteEditorTest, OnOffRegistersByIndexOnce) {
    ModifierRemoteEditor* e = Open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Registrations(), 1);
    for (const bool on : {false, true, true}) {
        if (e->OnOffButton->isChecked() != on) QTest::mouseClick(e->OnOffButton, Qt::LeftButton);
        EXPECT_EQ(Registrations(), on ? 1 : 0);
        EXPECT_EQ(velPlus->on.load(), on ? 1 : 0);
        EXPECT_EQ(Button()->isChecked(), on);
    }
}

TEST_F(ModifierRemoteEditorTest, AssignedControllerChangesTheValueThroughItsTable) {
    ModifierRemoteEditor* e = Open();
    ASSERT_NE(e, nullptr);
    e->ChannelField->setText(QStringLiteral("3"));
    e->ControllerField->setText(QStringLiteral("22"));
    ASSERT_EQ(velPlus->channel.load(), 3);
    ASSERT_EQ(velPlus->controller.load(), 22);
    velPlus->table.load()->SetScaled(40, -17);
    MidiChannelMessage other(0, kController, 3, 23, 40, 0);
    mod->ReceiveControl(&other);
    EXPECT_EQ(mod->Slots[6].PlusValue, 0);
    MidiChannelMessage cc(0, kController, 3, 22, 40, 0);
    mod->ReceiveControl(&cc);
    EXPECT_EQ(mod->Slots[6].PlusValue, -17);
    EXPECT_EQ(e->InputDisplay->text(), QStringLiteral("---"));  // only the notice shows it
    QCoreApplication::processEvents();
    EXPECT_EQ(e->InputDisplay->text(), QStringLiteral("40"));
}

// A row's integer or float field and a filter limit get a plus-signed copy in the result
// box, bound to the same variable; a change on either side shows on the other.
TEST_F(ModifierRemoteEditorTest, ANumberFieldIsCopiedIntoTheResultBox) {
    auto* rows = new ModifyNachFilter(window.get(), nullptr, *mod, *desk);
    mod->Filters[3].Comparison = kCmpEqual;
    auto* filters = new FilterFeld(window.get(), mod, 10, 10);
    mod->Slots[6].PlusValue = 12;
    mod->SlotDoubles[2].doubles[1] = 2.5;
    mod->Filters[3].Left = 12;
    filters->RefreshLimits();
    for (const auto& [slot, item] : {std::pair{6, 2}, std::pair{2, 5}}) {
        ModifyFunktionsAuswahl* c = rows->Row(slot).OperationCombo;
        c->setCurrentIndex(item);
        emit c->activated(item);
    }
    struct Case {
        JK_TEdit_MausFunktion* field;
        PlayerEditRemoteButton* button;
        const char* shown;
        int min, max;
        const char* typed;
    };
    for (const Case& c :
         {Case{rows->Row(6).IntFields[1], rows->Row(6).RemoteButton1, "+12", -254, 254, "33"},
          Case{rows->Row(2).FloatFields[4], rows->Row(2).RemoteButton1, "+2.5", 0, 1000, "4"},
          Case{filters->LeftFields[3], filters->LeftFields[3]->RemoteButton, "+12", 0, 127, "33"}}) {
        SCOPED_TRACE(c.shown);
        ASSERT_NE(c.field, nullptr);
        ASSERT_NE(c.button, nullptr);
        QTest::mouseClick(c.button, Qt::LeftButton);
        AReceiveParameter* p = c.button->Parameter();
        auto* e = dynamic_cast<ModifierRemoteEditor*>(RealTimeControlEditor::OfParameter(*p));
        ASSERT_NE(e, nullptr);
        auto* copy = dynamic_cast<JK_TEdit_MausFunktion*>(e->ResultControl);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->parentWidget(), e->ResultBox);
        EXPECT_EQ(copy->pos(), QPoint(90, 10));
        EXPECT_EQ(copy->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(copy->Min(), c.min);
        EXPECT_EQ(copy->Max(), c.max);
        EXPECT_EQ(BoundControlsOf(*p).editor, copy);
        EXPECT_EQ(BoundControlsOf(*p).panel, c.field);
        EXPECT_EQ(desk->RemoteEditorBuilding, 0);
        copy->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.typed));
        c.field->setText(QStringLiteral("9"));
        EXPECT_EQ(copy->text(), QStringLiteral("9"));
        QTest::mouseClick(c.button, Qt::LeftButton);  // off again
    }
    EXPECT_EQ(mod->Slots[6].PlusValue, 9);
    EXPECT_DOUBLE_EQ(mod->SlotDoubles[2].doubles[1], 9.0);
    EXPECT_EQ(mod->Filters[3].Left, 9);
}

// The copy is made from the parameter and the row it belongs to, whatever shows it on the
// panel: "Vel.Plus" of a row that adds gets the row's shift limits and the slot's value.
TEST_F(ModifierRemoteEditorTest, ACopyTakesItsLimitsFromItsRowNotFromThePanelsWidget) {
    Modifier::Put(mod->Slots[6].Operation, OperationOfItem(6, 2));
    Modifier::Put(mod->Slots[6].PlusValue, 12);
    velPlus->controlKind = ControlKind::NumberField;
    QLineEdit stranger(window.get());  // a panel control the editor does not know
    SetPanelControl(*velPlus, &stranger);
    ModifierRemoteEditor* e = Open();
    ASSERT_NE(e, nullptr);
    auto* copy = dynamic_cast<ZahlEingabe*>(e->ResultField);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Min(), -254);
    EXPECT_EQ(copy->Max(), 254);
    EXPECT_EQ(copy->text(), QStringLiteral("+12"));
    copy->setText(QStringLiteral("-30"));
    EXPECT_EQ(mod->Slots[6].PlusValue, -30);
}

// "Vel.Plus" as its two windows give it: the Modifier's editor offers the field's own range
// (twice the slot's, as a shift), while the real-time control editor, titled as the Player's
// are, names the parameter with the range a controller reaches through its table.
TEST_F(ModifierRemoteEditorTest, TheVelocityPlusWindowsShowTheRangesTheirRowsGive) {
    auto* rows = new ModifyNachFilter(window.get(), nullptr, *mod, *desk);
    ModifyFunktionsAuswahl* c = rows->Row(6).OperationCombo;
    c->setCurrentIndex(2);
    emit c->activated(2);
    ASSERT_NE(rows->Row(6).RangeLabel, nullptr);
    EXPECT_EQ(rows->Row(6).RangeLabel->text(), QStringLiteral("-254 ... 254"));
    EXPECT_EQ(velPlus->minimum.load(), -127);
    EXPECT_EQ(velPlus->maximum.load(), 127);
    QTest::mouseClick(rows->Row(6).RemoteButton1, Qt::LeftButton);
    auto* e = dynamic_cast<ModifierRemoteEditor*>(RealTimeControlEditor::OfParameter(*velPlus));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->windowTitle().startsWith(
        QStringLiteral("Player Real Time Control Edit - Table: PT_MO Rem Vel.Plus  (from ")))
        << e->windowTitle().toStdString();
    QStringList info;
    for (const QLabel* l : e->InfoBox->findChildren<QLabel*>()) info << l->text();
    EXPECT_TRUE(info.contains(QStringLiteral("Vel.Plus (-127...127)"))) << info.join('|').toStdString();
}

// The input display starts at "---" even when the value was driven before; a value typed in
// a field then shows the raw value the parameter received last.
TEST_F(ModifierRemoteEditorTest, TheInputDisplayStartsEmptyAndFollowsFieldChanges) {
    auto* rows = new ModifyNachFilter(window.get(), nullptr, *mod, *desk);
    ModifyFunktionsAuswahl* c = rows->Row(6).OperationCombo;
    c->setCurrentIndex(2);
    emit c->activated(2);
    ZahlEingabe* plus = rows->Row(6).IntFields[1];
    ASSERT_EQ(plus->Parameter, velPlus);
    mod->SetRemoteParameterByTable(5, 61, 40, velPlus);
    QCoreApplication::processEvents();
    QTest::mouseClick(rows->Row(6).RemoteButton1, Qt::LeftButton);
    auto* e = dynamic_cast<ModifierRemoteEditor*>(RealTimeControlEditor::OfParameter(*velPlus));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->InputDisplay->text(), QStringLiteral("---"));
    plus->setText(QStringLiteral("6"));
    EXPECT_EQ(e->InputDisplay->text(), QStringLiteral("40"));
}

// A switch beside the value gets its copy with the same captions and flag; the module's own
// switch is copied 20 pixels narrower.
TEST_F(ModifierRemoteEditorTest, ASwitchIsCopiedIntoTheResultBox) {
    for (const ControlKind kind : {ControlKind::Toggle, ControlKind::ActiveToggle}) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::atomic<int32_t> flag{1};
        velPlus->controlKind = kind;
        auto* twin = new AktivKnopf(window.get(), &flag, 10, 40, 78, QStringLiteral("Active"),
                                    QStringLiteral("Muted"));
        twin->BecomePanelControl(*velPlus);
        ModifierRemoteEditor* e = Open();
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->ResultSwitch, nullptr);
        EXPECT_EQ(e->ResultSwitch->geometry().topLeft(), QPoint(90, 10));
        EXPECT_EQ(e->ResultSwitch->width(), kind == ControlKind::ActiveToggle ? 58 : 78);
        EXPECT_EQ(e->ResultSwitch->text(), QStringLiteral("Active"));
        EXPECT_EQ(e->ResultSwitch->GroupIndex, twin->GroupIndex);
        EXPECT_EQ(BoundControlsOf(*velPlus).editor, e->ResultSwitch);
        QTest::mouseClick(e->ResultSwitch, Qt::LeftButton);
        EXPECT_EQ(flag.load(), 0);
        EXPECT_EQ(e->ResultSwitch->text(), QStringLiteral("Muted"));
        delete e;
        EXPECT_EQ(BoundControlsOf(*velPlus).editor, nullptr);
        SetPanelControl(*velPlus, nullptr);
        delete twin;
        QTest::mouseClick(Button(), Qt::LeftButton);  // up again for the next case
    }
}

// The copy of the module's Active switch acts through the editor's switch: the module, its
// panel and the switch follow; the panel's button shows on the copy.
TEST_F(ModifierRemoteEditorTest, TheActiveSwitchsCopyTogglesTheModule) {
    auto* panel = dynamic_cast<GUIModifier*>(desk->PanelOf(ModuleCount()));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->ActiveButton, nullptr);
    auto* rows = new ModifyNachFilter(window.get(), panel, *mod, *desk);
    AReceiveParameter* active = mod->Parameters()[0].get();
    ASSERT_NE(active->table.load(), nullptr);
    QTest::mouseClick(rows->ActiveRemote, Qt::LeftButton);
    auto* e = dynamic_cast<ModifierRemoteEditor*>(RealTimeControlEditor::OfParameter(*active));
    ASSERT_NE(e, nullptr);
    AktivKnopf* copy = e->ResultSwitch;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ModifierToggle, 1);
    EXPECT_EQ(copy->width(), 85 - 20);
    EXPECT_EQ(copy->text(), QStringLiteral("Active"));

    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(mod->active.load(), 0);
    EXPECT_EQ(copy->text(), QStringLiteral("Thru"));
    EXPECT_FALSE(rows->ActiveSwitch->isChecked());
    EXPECT_EQ(rows->ActiveSwitch->text(), QStringLiteral("Thru"));
    EXPECT_FALSE(panel->ActiveButton->isChecked());

    QTest::mouseClick(panel->ActiveButton, Qt::LeftButton);
    EXPECT_EQ(mod->active.load(), 1);
    EXPECT_TRUE(rows->ActiveSwitch->isChecked());
    EXPECT_TRUE(copy->isChecked());
    EXPECT_EQ(copy->text(), QStringLiteral("Active"));
}

// A controller on the Active switch shows its raw value in the open editor, also when the
// switch stays as it was.
TEST_F(ModifierRemoteEditorTest, TheActiveSwitchsEditorShowsTheControllersRawValue) {
    auto* panel = dynamic_cast<GUIModifier*>(desk->PanelOf(ModuleCount()));
    ASSERT_NE(panel, nullptr);
    auto* rows = new ModifyNachFilter(window.get(), panel, *mod, *desk);
    AReceiveParameter* active = mod->Parameters()[0].get();
    QTest::mouseClick(rows->ActiveRemote, Qt::LeftButton);
    auto* e = dynamic_cast<ModifierRemoteEditor*>(RealTimeControlEditor::OfParameter(*active));
    ASSERT_NE(e, nullptr);
    e->ChannelField->setText(QStringLiteral("2"));
    e->ControllerField->setText(QStringLiteral("9"));
    active->table.load()->SetScaled(100, 1);
    MidiChannelMessage cc(0, kController, 2, 9, 100, 0);
    mod->ReceiveControl(&cc);
    ASSERT_EQ(mod->active.load(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(e->InputDisplay->text(), QStringLiteral("100"));
}

TEST_F(ModifierRemoteEditorTest, CloseAndReopenLeavesNoDanglingReference) {
    ModifierRemoteEditor* e = Open();
    ASSERT_NE(e, nullptr);
    const Table* table = velPlus->table.load();
    e->close();
    delete e;
    EXPECT_EQ(RealTimeControlEditor::OfParameter(*velPlus), nullptr);
    EXPECT_EQ(RealTimeControlEditor::InputDisplayOf(*velPlus), nullptr);
    EXPECT_EQ(TTableEditor::EditorOf(*table), nullptr);
    EXPECT_EQ(BoundControlsOf(*velPlus).editor, nullptr);
    QTest::mouseClick(Button(), Qt::LeftButton);  // up
    ModifierRemoteEditor* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(TTableEditor::EditorOf(*table), again);
    QCoreApplication::processEvents();
    EXPECT_EQ(Registrations(), 1);
}

// The real-time control editor is 1016 x 710 with its widgets fixed in place, its curve
// reaching 25 pixels below: the curve's foot was cut off, and a smaller window cut off the
// table and the curve with nothing to scroll.
TEST_F(ModifierRemoteEditorTest, EveryControlIsReachableInASmallerWindow) {
    ModifierRemoteEditor* e = Open();
    ASSERT_NE(e, nullptr);
    ExpectOpensAtItsSize(*e, QSize(1016, 735));
    ExpectOpensInsideTheScreen(*e);
    for (const QSize size : {QSize(800, 600), QSize(1016, 735)}) {
        SCOPED_TRACE(size.width());
        ExpectReachableAt(*e, size, {e->PaintBox1, e->Scroller, e->ResultBox});
    }
}

}  // namespace
}  // namespace zelvo::test
