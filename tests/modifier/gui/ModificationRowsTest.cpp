// The modification rows of the Modifier's editor, driven through their widgets: the limits
// written on opening, the value area each operation builds, the refused choices, the
// divisor, "Edit Tab." and the Active and Mute switches.
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <memory>

#include "AktivKnopf.h"
#include "ContrAssignFields.h"
#include "GUIModifier.h"
#include "GracePeriod.h"
#include "Knoepfe.h"
#include "MidiMessages.h"
#include "ModificationRows.h"
#include "Modifier.h"
#include "ModifierProbe.h"
#include "PlayerEditRemoteButton.h"
#include "ReceiveParameter.h"
#include "RoomFixture.h"
#include "SyncBoundControls.h"
#include "TEditModifier.h"
#include "TTableEditor.h"
#include "Table.h"

namespace zelvo::test {
namespace {

class ModificationRowsTest : public RoomFixture {
protected:
    void SetUp() override {
        RoomFixture::SetUp();
        Choose("Modifier (Ctr+M)");
        QCoreApplication::processEvents();  // the engine's notice binds the tables
        panel = dynamic_cast<GUIModifier*>(desk->PanelOf(ModuleCount()));
        ASSERT_NE(panel, nullptr);
        mod = panel->Engine();
        window = std::make_unique<QWidget>();
        window->resize(994, 538);
        window->show();
    }
    void TearDown() override {
        window.reset();
        RoomFixture::TearDown();
        GracePeriod::Instance().Synchronize();
    }
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}

    ModifyNachFilter* Rows() {
        if (rows == nullptr) rows = new ModifyNachFilter(window.get(), panel, *mod, *desk);
        return rows;
    }
    // Chooses an item of a row's operation combo as the user does.
    void Pick(int slot, const QString& text) {
        ModifyFunktionsAuswahl* c = Rows()->Row(slot).OperationCombo;
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    // The rest a note due at `due` sees after the last note's end; it leaves the end at `due`.
    int32_t RestBefore(int32_t due) { return ModifierProbe(desk->Engine(), *mod).RestBefore(due); }
    static QStringList Items(QComboBox* c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
        return l;
    }

    GUIModifier* panel = nullptr;
    Modifier* mod = nullptr;
    std::unique_ptr<QWidget> window;
    ModifyNachFilter* rows = nullptr;
};

TEST_F(ModificationRowsTest, OpeningWritesEverySlotsLimitsAndOffersItsItems) {
    for (auto& s : mod->Slots) s.Min = s.Max = 999;
    Rows();
    for (int s = 0; s < 16; ++s) {
        EXPECT_EQ(mod->Slots[static_cast<size_t>(s)].Min,
                  ModificationRangeTable()[static_cast<size_t>(s)].min)
            << s;
        EXPECT_EQ(mod->Slots[static_cast<size_t>(s)].Max,
                  ModificationRangeTable()[static_cast<size_t>(s)].max)
            << s;
    }
    EXPECT_EQ(mod->Slots[6].Min, -127);
    EXPECT_EQ(mod->Slots[14].Min, -64);
    EXPECT_EQ(mod->Slots[14].Max, 63);
    EXPECT_EQ(Items(rows->Row(13).OperationCombo), (QStringList{"     KEEP", "to Contr Out"}));
    EXPECT_EQ(Items(rows->Row(14).OperationCombo), (QStringList{"     KEEP", "set", "rand set"}));
    EXPECT_FALSE(rows->Row(5).OperationCombo->isEditable());
    // Slot 0 chooses a status, "Mute" last, only while it is set.
    QComboBox* status = rows->Row(0).StatusCombo;
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->itemText(7), QStringLiteral("Mute"));
    EXPECT_FALSE(status->isEnabled());
    Pick(0, "set");
    EXPECT_TRUE(status->isEnabled());
    status->setCurrentIndex(7);
    emit status->activated(7);
    EXPECT_EQ(mod->Slots[0].SetValue, -1);
}

TEST_F(ModificationRowsTest, EachOperationBuildsItsValueArea) {
    struct Case {
        int slot;
        const char* item;
        int op;
        const char* range;
        int width, left;
        int buttons;  // real-time control buttons built
    };
    for (const Case& c : {
             Case{1, "set", 1, "1 ... 16", 33, 370, 1},
             Case{8, "set", 1, "1...", 80, 370, 1},
             Case{8, "plus", 2, "- ..Millisecs.. +", 80, 370, 1},
             Case{2, "rand set", 6, "0 ... 127", 40, 370, 2},
             Case{2, "reverse", 8, "127...0  Center:", 33, 420, 1},
             Case{12, "     KEEP", 0, "", 0, 0, 0},
             Case{13, "to Contr Out", 11, "Contr. 6 on Channel:", 20, 395, 0},
         }) {
        SCOPED_TRACE(std::to_string(c.slot) + " " + c.item);
        Pick(c.slot, QString::fromLatin1(c.item));
        ModParameter& r = Rows()->Row(c.slot);
        EXPECT_EQ(mod->Slots[static_cast<size_t>(c.slot)].Operation, c.op);
        ASSERT_NE(r.RangeLabel, nullptr);
        EXPECT_EQ(r.RangeLabel->text(), QString::fromLatin1(c.range));
        QWidget* field = c.op == 11 ? static_cast<QWidget*>(r.ChannelField) : nullptr;
        for (QWidget* f : r.IntFields)
            if (field == nullptr && f != nullptr) field = f;
        if (c.width > 0) {
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->width(), c.width);
            EXPECT_EQ(field->x(), c.left);
            EXPECT_EQ(field->height(), 21);
        }
        EXPECT_EQ((r.RemoteButton1 != nullptr) + (r.RemoteButton2 != nullptr), c.buttons);
        if (c.buttons > 0) {
            EXPECT_EQ(r.RemoteButton1->x(), c.left - 15);
        }
        // The same operation again rebuilds nothing.
        QLabel* label = r.RangeLabel;
        Pick(c.slot, QString::fromLatin1(c.item));
        EXPECT_EQ(r.RangeLabel, label);
    }
}

TEST_F(ModificationRowsTest, RefusedChoicesFallBackToKeep) {
    struct Case {
        int slot;
        const char* item;
        const char* message;
    };
    for (const Case& c :
         {Case{5, "table transf.", kScaledTableMessage}, Case{12, "set", kSoftQuantizeMessage}}) {
        dialogs.shown.clear();
        Pick(c.slot, QString::fromLatin1(c.item));
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.item;
        EXPECT_EQ(dialogs.shown[0].text, c.message);
        EXPECT_EQ(dialogs.shown[0].title, "Message");
        EXPECT_EQ(rows->Row(c.slot).OperationCombo->currentIndex(), 0);
        EXPECT_EQ(mod->Slots[static_cast<size_t>(c.slot)].Operation, 0);
    }
}

TEST_F(ModificationRowsTest, TypedValuesFollowTheirRules) {
    Pick(2, "divide");
    FloatEingabe* divisor = rows->Row(2).FloatFields[4];
    ASSERT_NE(divisor, nullptr);
    divisor->setText(QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(mod->SlotDoubles[2].doubles[1], kSmallestDivisor);

    Pick(1, "plus");
    ZahlEingabe* plus = rows->Row(1).IntFields[1];
    ASSERT_NE(plus, nullptr);
    plus->setText(QStringLiteral("-"));  // waits for the digits
    EXPECT_EQ(plus->text(), QStringLiteral("-"));
    plus->setText(QStringLiteral("-15"));
    EXPECT_EQ(mod->Slots[1].PlusValue, -15);
    plus->setText(QStringLiteral("16"));
    EXPECT_EQ(plus->text(), QStringLiteral("-15"));
    EXPECT_EQ(mod->Slots[1].PlusValue, -15);

    // Slot 4 edits restart the interval references: the last note end moves back by twice
    // the rest threshold, so a note at the tick the last one ended sees a rest of 200.
    mod->RestThreshold = 100;
    RestBefore(1000);  // a note ends at 1000
    Pick(4, "set");
    EXPECT_EQ(RestBefore(1000), 200);
    rows->Row(4).IntFields[0]->setText(QStringLiteral("5"));
    EXPECT_EQ(RestBefore(1000), 200);
    EXPECT_EQ(mod->Slots[4].SetValue, 5);
}

// The window's refresh shows what a controller stored and writes nothing: only the user's
// edit of slot 4 restarts the interval references.
TEST_F(ModificationRowsTest, TheRefreshShowsAControllersValueAndOnlyTheUsersEditStores) {
    Pick(4, "set");
    ZahlEingabe* f = rows->Row(4).IntFields[0];
    ASSERT_NE(f, nullptr);
    mod->RestThreshold = 100;
    RestBefore(1000);            // a note ends at 1000
    mod->Slots[4].SetValue = 9;  // as a controller does
    rows->ShowEngineValues();
    EXPECT_EQ(f->text(), QStringLiteral("9"));
    EXPECT_EQ(RestBefore(1000), 0);  // the last note end stayed
    EXPECT_EQ(mod->Slots[4].SetValue, 9);

    f->setText(QStringLiteral("5"));
    EXPECT_EQ(RestBefore(1000), 200);  // moved back by twice the threshold
    EXPECT_EQ(mod->Slots[4].SetValue, 5);
}

// A value leaving its row takes its real-time control and editor with it; the window's
// refresh finds the field the row shows now.
TEST_F(ModificationRowsTest, AnOperationChangeSwitchesTheLeavingValuesControlOff) {
    Pick(6, "plus");
    ModParameter& r = rows->Row(6);
    ASSERT_NE(r.RemoteButton1, nullptr);
    AReceiveParameter* p = r.RemoteButton1->Parameter();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, "Vel.Plus (-127...127)");
    EXPECT_EQ(rows->FieldOf(6, 1), r.IntFields[1]);
    QTest::mouseClick(r.RemoteButton1, Qt::LeftButton);
    ASSERT_EQ(p->on.load(), 1);
    ASSERT_NE(RealTimeControlEditor::OfParameter(*p), nullptr);
    mod->Slots[6].PlusValue = -17;  // as a controller does
    rows->ShowEngineValues();
    EXPECT_EQ(r.IntFields[1]->text(), QStringLiteral("-17"));

    Pick(6, "set");
    EXPECT_EQ(p->on.load(), 0);
    EXPECT_EQ(RealTimeControlEditor::OfParameter(*p), nullptr);
    EXPECT_EQ(rows->FieldOf(6, 1), nullptr);
    EXPECT_EQ(rows->FieldOf(6, 0), r.IntFields[0]);
}

// A row's value, integer or float, gets its copy in its real-time control editor: each
// shows what the other stored, and both show what a controller stored.
TEST_F(ModificationRowsTest, ARowsValueIsCopiedIntoItsRealTimeControlEditor) {
    struct Case {
        int slot;
        const char* item;
        int var;
        int32_t* intValue;
        double* floatValue;
    };
    for (const Case& c : {Case{6, "plus", 1, &mod->Slots[6].PlusValue, nullptr},
                          Case{2, "divide", 4, nullptr, &mod->SlotDoubles[2].doubles[1]}}) {
        SCOPED_TRACE(c.item);
        const auto stored = [&c] { return c.intValue != nullptr ? *c.intValue : *c.floatValue; };
        Pick(c.slot, QString::fromLatin1(c.item));
        ModParameter& r = rows->Row(c.slot);
        ASSERT_NE(r.RemoteButton1, nullptr);
        AReceiveParameter* p = r.RemoteButton1->Parameter();
        ASSERT_NE(p, nullptr);
        QTest::mouseClick(r.RemoteButton1, Qt::LeftButton);
        RealTimeControlEditor* e = RealTimeControlEditor::OfParameter(*p);
        ASSERT_NE(e, nullptr);
        auto* copy = qobject_cast<QLineEdit*>(e->ResultControl);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->parentWidget(), e->ResultBox);
        EXPECT_EQ(copy->pos(), QPoint(90, 10));
        auto* field = qobject_cast<QLineEdit*>(rows->FieldOf(c.slot, c.var));
        ASSERT_NE(field, nullptr);

        copy->setText(QStringLiteral("3"));
        EXPECT_EQ(stored(), 3);
        EXPECT_EQ(field->text(), QStringLiteral("3"));
        field->setText(QStringLiteral("7"));
        EXPECT_EQ(stored(), 7);
        EXPECT_EQ(copy->text(), QStringLiteral("7"));
        // As a controller stores, and the window's refresh shows.
        if (c.intValue != nullptr)
            *c.intValue = 5;
        else
            *c.floatValue = 5.0;
        rows->ShowEngineValues();
        EXPECT_EQ(field->text(), QStringLiteral("5"));
        EXPECT_EQ(copy->text(), QStringLiteral("5"));
    }
}

TEST_F(ModificationRowsTest, EditTabOpensOneEditorAndLinksTheDirection) {
    ASSERT_NE(Rows()->Row(3).ScaledTableButton, nullptr);
    EXPECT_TRUE(rows->Row(3).ScaledTableButton->isEnabled());
    Pick(2, "table transf.");
    EditTableKnopf* b = rows->Row(2).TransformButton;
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    TTableEditor* e = TTableEditor::EditorOf(*b->EditedTable);
    ASSERT_NE(e, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(TTableEditor::EditorOf(*b->EditedTable), e);
    EXPECT_EQ(e->LinkedDirection, &mod->SlotVars[2].ints[0]);
    const int before = mod->SlotVars[2].ints[0];
    e->SpeedButton6Click();  // "Switch Conversion Mode"
    EXPECT_NE(mod->SlotVars[2].ints[0], before);
}

TEST_F(ModificationRowsTest, ReleasedActiveSwitchReadsThruAndThePanelFollows) {
    AktivKnopf* active = Rows()->ActiveSwitch;
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->text(), QStringLiteral("Active"));
    QTest::mouseClick(active, Qt::LeftButton);
    EXPECT_EQ(active->text(), QStringLiteral("Thru"));
    EXPECT_EQ(mod->active.load(), 0);
    ASSERT_NE(panel->ActiveButton, nullptr);
    EXPECT_FALSE(panel->ActiveButton->isChecked());
    EXPECT_EQ(rows->MuteSwitch->text(), QStringLiteral("Not Muted"));
}

// Closing the window lets go of the rows' fields; the value keeps listening to its controller.
TEST_F(ModificationRowsTest, ClosingTheRowsLeavesRealTimeControlOn) {
    Pick(6, "plus");
    PlayerEditRemoteButton* b = rows->Row(6).RemoteButton1;
    ASSERT_NE(b, nullptr);
    AReceiveParameter* p = b->Parameter();
    QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_EQ(p->on.load(), 1);
    delete rows;
    rows = nullptr;
    EXPECT_EQ(p->on.load(), 1);
    EXPECT_EQ(RealTimeControlEditor::OfParameter(*p), nullptr);
    EXPECT_EQ(BoundControlsOf(*p).panel, nullptr);
}

// Leaving a field brings its last valid text back; float texts read back as typed in a
// locale that groups thousands.
TEST_F(ModificationRowsTest, LeftFieldsShowTheirLastValidText) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    mod->SlotDoubles[2].doubles[0] = 2.5;
    Pick(1, "plus");
    Pick(2, "multiply");
    ZahlEingabe* plus = rows->Row(1).IntFields[1];
    FloatEingabe* factor = rows->Row(2).FloatFields[3];
    ASSERT_NE(plus, nullptr);
    ASSERT_NE(factor, nullptr);
    plus->setText(QStringLiteral("7"));
    for (QLineEdit* f : {static_cast<QLineEdit*>(plus), static_cast<QLineEdit*>(factor)}) {
        const QString shown = f->text();
        f->setText(QString());
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(f, &out);
        EXPECT_EQ(f->text(), shown);
    }
    EXPECT_EQ(mod->Slots[1].PlusValue, 7);
    EXPECT_EQ(factor->text(), QStringLiteral("2.5"));
    factor->CaptureValue();
    factor->ApplyDragDelta(20000);  // dragged far up: the maximum
    EXPECT_EQ(factor->text(), QStringLiteral("1000.00"));
    EXPECT_DOUBLE_EQ(mod->SlotDoubles[2].doubles[0], 1000.0);
    QLocale::setDefault(before);
}

// "to Contr Out": the channel field clamps what it finds and is no value field of the row.
TEST_F(ModificationRowsTest, TheControllerChannelFieldClampsAndRestartsNothing) {
    mod->Slots[4].ControllerChannel = 17;
    mod->RestThreshold = 100;
    Pick(4, "to Contr Out");
    ASSERT_NE(rows->Row(4).ChannelField, nullptr);
    EXPECT_EQ(mod->Slots[4].ControllerChannel, 16);
    EXPECT_EQ(rows->Row(4).ChannelField->text(), QStringLiteral("16"));
    RestBefore(1000);  // a note ends at 1000
    rows->Row(4).ChannelField->setText(QStringLiteral("5"));
    EXPECT_EQ(mod->Slots[4].ControllerChannel, 5);
    EXPECT_EQ(RestBefore(1000), 0);  // the last note end stayed
}

// "use instead:" names the grid the filter group shows; the real-time control buttons stand
// one pixel below their fields' tops.
TEST_F(ModificationRowsTest, SourceItemsNameTheGridAndButtonsSitAtTheirFields) {
    mod->FilterGrid = 5;
    Pick(1, "use instead:");
    ASSERT_NE(rows->Row(1).SourceCombo, nullptr);
    EXPECT_EQ(rows->Row(1).SourceCombo->itemText(11), QStringLiteral("Quantized (0-127) to 1"));
    Pick(2, "rand set");
    const ModParameter& r = rows->Row(2);
    EXPECT_EQ(r.RemoteButton1->y(), r.IntFields[5]->y() + 1);
    EXPECT_EQ(r.RemoteButton2->y(), r.IntFields[6]->y() + 1);
}

// The module's panel buttons and a remote value show on the editor's switches, and the
// switches on the panel.
TEST_F(ModificationRowsTest, ThePanelsButtonsAndTheEditorsSwitchesFollowEachOther) {
    ModAktivMuteKnopf* active = Rows()->ActiveSwitch;
    ModAktivMuteKnopf* mute = rows->MuteSwitch;
    ASSERT_NE(active, nullptr);
    ASSERT_NE(mute, nullptr);
    ASSERT_NE(panel->ActiveButton, nullptr);
    ASSERT_NE(panel->MuteButton, nullptr);
    EXPECT_NE(active->GroupIndex, mute->GroupIndex);  // each toggles alone
    QTest::mouseClick(panel->ActiveButton, Qt::LeftButton);
    EXPECT_EQ(mod->active.load(), 0);
    EXPECT_FALSE(active->isChecked());
    EXPECT_EQ(active->text(), QStringLiteral("Thru"));
    EXPECT_FALSE(active->font().bold());
    QTest::mouseClick(panel->MuteButton, Qt::LeftButton);
    EXPECT_EQ(mod->mute.load(), 1);
    EXPECT_TRUE(mute->isChecked());
    EXPECT_EQ(mute->text(), QStringLiteral("Muted"));
    EXPECT_TRUE(mute->font().bold());

    QTest::mouseClick(active, Qt::LeftButton);
    EXPECT_EQ(mod->active.load(), 1);
    EXPECT_TRUE(panel->ActiveButton->isChecked());

    // A remote "Mute" value of 0 reaches the switch through the module's notification only.
    mod->SetRemoteParameterByTable(0, 1, 0, mod->Parameters()[1].get());
    EXPECT_EQ(mod->mute.load(), 0);
    EXPECT_EQ(mute->text(), QStringLiteral("Muted"));
    QCoreApplication::processEvents();
    EXPECT_EQ(mute->text(), QStringLiteral("Not Muted"));
    EXPECT_FALSE(panel->MuteButton->isChecked());
}

// Slot 12's "reverse" has no real-time parameter for its centre, and a scaled row of a
// Modifier without tables has nothing to edit: both rows build all the same.
TEST_F(ModificationRowsTest, RowsWithoutAParameterOrATableStillBuild) {
    Rows()->HasLinkedClock = [] { return true; };
    Pick(12, "reverse");
    ModParameter& r = rows->Row(12);
    EXPECT_EQ(mod->Slots[12].Operation, 8);
    ASSERT_NE(r.IntFields[9], nullptr);
    EXPECT_EQ(r.IntFields[9]->Parameter, nullptr);
    EXPECT_EQ(r.RemoteButton1, nullptr);
    r.IntFields[9]->setText(QStringLiteral("70"));
    EXPECT_EQ(mod->Slots[12].ReverseCenter, 70);

    // An Out module's own Modifier binds no tables.
    Modifier bare(desk->Engine(), false);
    ModifyNachFilter group(window.get(), nullptr, bare, *desk);
    for (const int slot : {3, 5, 9, 11, 13}) {
        EditTableKnopf* b = group.Row(slot).ScaledTableButton;
        ASSERT_NE(b, nullptr) << slot;
        EXPECT_FALSE(b->isEnabled()) << slot;
        b->EditTableClick();  // nothing to open, nothing fails
    }
    ModifyFunktionsAuswahl* c = group.Row(2).OperationCombo;
    const int item = c->findText(QStringLiteral("table transf."));
    c->setCurrentIndex(item);
    emit c->activated(item);
    ASSERT_NE(group.Row(2).TransformButton, nullptr);
    EXPECT_FALSE(group.Row(2).TransformButton->isEnabled());
}

// A controller assigned to a row's value changes it through its table; the row's field and
// its copy follow through the module's notification, not before.
TEST_F(ModificationRowsTest, AControllerChangesARowsValueAndTheWindowFollows) {
    panel->OpenEditor();
    ASSERT_FALSE(panel->Editor.isNull());
    ModifyNachFilter* g = panel->Editor->Modifications;
    ASSERT_NE(g, nullptr);
    ModifyFunktionsAuswahl* c = g->Row(6).OperationCombo;
    const int item = c->findText(QStringLiteral("plus"));
    c->setCurrentIndex(item);
    emit c->activated(item);
    ASSERT_NE(g->Row(6).RemoteButton1, nullptr);
    AReceiveParameter* p = g->Row(6).RemoteButton1->Parameter();
    ASSERT_NE(p, nullptr);
    QTest::mouseClick(g->Row(6).RemoteButton1, Qt::LeftButton);
    RealTimeControlEditor* e = RealTimeControlEditor::OfParameter(*p);
    ASSERT_NE(e, nullptr);
    e->ChannelField->setText(QStringLiteral("3"));
    e->ControllerField->setText(QStringLiteral("22"));
    p->table.load()->SetScaled(40, -17);
    auto* field = qobject_cast<QLineEdit*>(g->FieldOf(6, 1));
    auto* copy = qobject_cast<QLineEdit*>(e->ResultControl);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(copy, nullptr);
    const QString before = field->text();

    MidiChannelMessage cc(0, kController, 3, 22, 40, 0);
    mod->ReceiveControl(&cc);
    EXPECT_EQ(mod->Slots[6].PlusValue, -17);
    EXPECT_EQ(field->text(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QStringLiteral("-17"));
    EXPECT_EQ(copy->text(), QStringLiteral("-17"));
    EXPECT_EQ(e->InputDisplay->text(), QStringLiteral("40"));
}

// Deleting the module while its window shows values under real-time control leaves no
// control of the window reading the module's parameters.
TEST_F(ModificationRowsTest, DeletingTheModuleWithARowUnderRealTimeControlLeavesNothingBehind) {
    panel->OpenEditor();
    ASSERT_FALSE(panel->Editor.isNull());
    QPointer<TEditModifier> editor = panel->Editor.data();
    ModifyNachFilter* g = editor->Modifications;
    ASSERT_NE(g, nullptr);
    ModifyFunktionsAuswahl* c = g->Row(6).OperationCombo;
    const int item = c->findText(QStringLiteral("rand set"));
    c->setCurrentIndex(item);
    emit c->activated(item);
    ASSERT_NE(g->Row(6).RemoteButton1, nullptr);
    QTest::mouseClick(g->Row(6).RemoteButton1, Qt::LeftButton);
    QTest::mouseClick(g->ActiveRemote, Qt::LeftButton);
    QTest::mouseClick(panel->DeleteButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.isNull());
}

}  // namespace
}  // namespace zelvo::test
