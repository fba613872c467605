// The Modifier's editor window as a user meets it: opened by the panel's Edit button, the
// conditions set with its combos and fields, and what the Modifier then lets pass.
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <filesystem>
#include <functional>

#include "DatTempo.h"
#include "EditorReach.h"
#include "EngineFixture.h"
#include "GUIMetronome.h"
#include "GUIModifier.h"
#include "Knoepfe.h"
#include "LayoutFaults.h"
#include "MidiMessages.h"
#include "ModificationRows.h"
#include "Modifier.h"
#include "ModifierTables.h"
#include "PlayerEditRemoteButton.h"
#include "ReceiveParameter.h"
#include "RoomFixture.h"
#include "SyncBoundControls.h"
#include "TEditModifier.h"
#include "Table.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

class ModifierEditorTest : public RoomFixture {
protected:
    void SetUp() override {
        WriteModifierTables(base);
        CopyMetronomeTables(base);
        RoomFixture::SetUp();
        Choose("Modifier (Ctr+M)");
        QCoreApplication::processEvents();  // the engine's notice binds the tables
        panel = dynamic_cast<GUIModifier*>(desk->PanelOf(ModuleCount()));
        ASSERT_NE(panel, nullptr);
        mod = panel->Engine();
    }
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}

    TEditModifier* Open() {
        QTest::mouseClick(panel->EditButton, Qt::LeftButton);
        return panel->Editor.data();
    }
    // Picks an item of a drop-down list with the arrow keys, as a user does; a refused
    // choice ends it.
    static void Pick(QComboBox* c, int item) {
        while (c->currentIndex() != item) {
            const int before = c->currentIndex();
            QTest::keyClick(c, c->currentIndex() < item ? Qt::Key_Down : Qt::Key_Up);
            if (c->currentIndex() == before || (before < item) != (c->currentIndex() > before)) return;
        }
    }
    static void Type(QLineEdit* f, const QString& t) {
        f->setFocus();
        f->selectAll();
        QTest::keyClicks(f, t);
    }
    static void Leave(QLineEdit* f) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(f, &out);
    }

    GUIModifier* panel = nullptr;
    Modifier* mod = nullptr;
};

TEST_F(ModifierEditorTest, EditOpensOneWindowThatFollowsControlSix) {
    TEditModifier* e = Open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Editor ") + panel->ModuleName);
    EXPECT_EQ(e->size(), QSize(994, 538));
    EXPECT_EQ(e->palette().color(QPalette::Window), QColor(247, 214, 138));
    EXPECT_EQ(e->Filters->title(), QStringLiteral("IF ALL (SET) CONDITIONS ARE TRUE... "));
    ASSERT_NE(e->Modifications, nullptr);
    EXPECT_EQ(e->Modifications->title(), QStringLiteral("...THEN MODIFY/TRANSFORM:"));
    EXPECT_EQ(e->Modifications->x(), 460);
    ASSERT_NE(e->SoftQuantizeGrid, nullptr);
    Pick(e->SoftQuantizeGrid, 5);
    EXPECT_EQ(mod->SoftQuantizeGrid, 5);
    EXPECT_EQ(mod->FilterGrid, 2);
    EXPECT_EQ(Open(), e);
    EXPECT_EQ(e->IntervalReset->text(), QStringLiteral("500"));
    EXPECT_EQ(e->LastControl6->text(), QStringLiteral("None"));
    MidiChannelMessage cc(0, kController, 1, 6, 42, 0);
    mod->ReceiveControl(&cc);
    QCoreApplication::processEvents();
    EXPECT_EQ(e->LastControl6->text(), QStringLiteral("42"));
    // A controller on a limit reaches its field through the same notice.
    EinEditFeldIntero* limit = e->Filters->LeftFields[5];
    ASSERT_NE(limit->Parameter, nullptr);
    limit->Parameter->channel = 2;
    limit->Parameter->controller = 20;
    SetRealTimeControl(*limit->Parameter, true, limit->Parameter->ownIndex);
    MidiChannelMessage drive(0, kController, 2, 20, 99, 0);
    mod->ReceiveControl(&drive);
    QCoreApplication::processEvents();
    EXPECT_EQ(mod->Filters[5].Left, 99);
    EXPECT_EQ(limit->text(), QStringLiteral("99"));
    // Filter 1 offers three comparisons; its status writes the status value.
    EXPECT_EQ(e->Filters->Comparisons[1]->count(), 3);
    Pick(e->Filters->Status, 2);
    EXPECT_EQ(mod->Filters[1].Left, 176);
    EXPECT_EQ(mod->FilterStatusItem, 2);
    // Typed text never becomes an item.
    for (QComboBox* c :
         {static_cast<QComboBox*>(e->Filters->Comparisons[3]), static_cast<QComboBox*>(e->Filters->Status),
          static_cast<QComboBox*>(e->Filters->Grid)}) {
        const int items = c->count();
        QTest::keyClicks(c, QStringLiteral("zz"));
        QTest::keyClick(c, Qt::Key_Return);
        EXPECT_EQ(c->count(), items);
        EXPECT_GE(c->currentIndex(), 0);
    }
    EXPECT_LE(mod->Filters[3].Comparison, kCmpOutside);
    EXPECT_LE(mod->FilterStatusItem, 6);
    EXPECT_LT(mod->FilterGrid, kModifierGrids);
    // Closing frees it; the next Edit builds a new one, whose fields the parameters show.
    e->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->Editor.isNull());
    TEditModifier* again = Open();
    ASSERT_NE(again, nullptr);
    EinEditFeldIntero* f = again->Filters->RightFields[10];
    ASSERT_NE(f->Parameter, nullptr);
    EXPECT_EQ(BoundControlsOf(*f->Parameter).panel.data(), f);
}

// With every condition's two limits shown, each caption and each limit's digits show whole
// in the program's font, and no control lies over another.
TEST_F(ModifierEditorTest, TheWindowShowsEveryCaptionAndLimitWhole) {
    TEditModifier* e = Open();
    ASSERT_NE(e, nullptr);
    for (int k = 2; k <= 10; ++k) {
        if (k == 9) continue;                                      // asks for a linked tempo clock
        Pick(e->Filters->Comparisons[static_cast<size_t>(k)], 5);  // "inside"
        ASSERT_TRUE(e->Filters->RightFields[static_cast<size_t>(k)]->isVisible()) << k;
    }
    // A range label stands clear of its row's comparison list, its first dot not taken for
    // the list's frame.
    for (int k = 2; k <= 10; ++k) {
        const QLabel* range = e->Filters->LeftFields[static_cast<size_t>(k)]->RangeLabel;
        const QRect ink = range->fontMetrics().tightBoundingRect(range->text());
        EXPECT_GE(range->x() + ink.left(),
                  e->Filters->Comparisons[static_cast<size_t>(k)]->geometry().right() + 3)
            << range->text().toStdString();
    }
    // Every row that offers the operation shows its value area for it.
    for (const char* operation : {"     KEEP", "set", "plus", "multiply", "rand set", "reverse",
                                  "table transf.", "use instead:", "to Contr Out"}) {
        SCOPED_TRACE(operation);
        for (int slot = 1; slot < 16; ++slot) {
            ModifyFunktionsAuswahl* c = e->Modifications->Row(slot).OperationCombo;
            const int item = c->findText(QString::fromLatin1(operation));
            if (item < 0) continue;
            c->setCurrentIndex(item);
            emit c->activated(item);
        }
        QCoreApplication::processEvents();
        std::string faults;
        for (const std::string& f : LayoutFaults(*e)) faults += f + "\n";
        EXPECT_EQ(faults, "");
    }
}

TEST_F(ModifierEditorTest, LimitFieldsStoreOnlyWhatTheirRowAccepts) {
    struct Case {
        int filter;
        bool right;
        const char* typed;
        int32_t stored;  // after typing key by key, from the field's minimum or 0
        const char* afterLeaving;
    };
    const Case cases[] = {
        {2, false, "17", 1, "1"},
        {2, false, "5", 5, "5"},
        {2, false, "x", 1, "1"},
        {8, false, "100000", 100000, "100000"},
        {8, true, "128", 12, "12"},
        {8, true, "127", 127, "127"},
        {4, true, "-1", 0, "0"},
        {4, false, "-5", -5, "-5"},
        {7, true, "2147483647", 214748364, "214748364"},
    };
    TEditModifier* e = Open();
    ASSERT_NE(e, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in filter " + std::to_string(c.filter));
        const auto k = static_cast<size_t>(c.filter);
        Pick(e->Filters->Comparisons[k], kCmpInside);
        EinEditFeldIntero* f = c.right ? e->Filters->RightFields[k] : e->Filters->LeftFields[k];
        int32_t& stored = c.right ? mod->Filters[k].Right : mod->Filters[k].Left;
        const int32_t start = f->Min() > 0 ? f->Min() : 0;
        stored = start;
        f->ShowStored();
        Type(f, QString::fromLatin1(c.typed));
        EXPECT_EQ(stored, c.stored);
        Leave(f);
        EXPECT_EQ(f->text(), QString::fromLatin1(c.afterLeaving));
    }
    // A stored value beyond the field is shown clamped, in the field and in its copy in the
    // real-time control editor, and stays as stored.
    EinEditFeldIntero* left = e->Filters->LeftFields[2];
    ASSERT_NE(left->RemoteButton, nullptr);
    QTest::mouseClick(left->RemoteButton, Qt::LeftButton);
    RealTimeControlEditor* copyEditor = RealTimeControlEditor::OfParameter(*left->RemoteButton->Parameter());
    ASSERT_NE(copyEditor, nullptr);
    auto* copy = qobject_cast<QLineEdit*>(copyEditor->ResultControl);
    ASSERT_NE(copy, nullptr);
    mod->Filters[2].Left = 40;
    e->RefreshEditorValues();
    EXPECT_EQ(left->text(), QStringLiteral("16"));
    EXPECT_EQ(copy->text(), QStringLiteral("16"));
    EXPECT_EQ(mod->Filters[2].Left, 40);
}

TEST_F(ModifierEditorTest, ComparisonsFollowTheirRules) {
    TEditModifier* e = Open();
    ASSERT_NE(e, nullptr);
    FilterFeld* g = e->Filters;

    // Quantized without a linked clock: the message, and the row stays off.
    Pick(g->Comparisons[9], kCmpEqual);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              "You need a metronome with sync-connection to this modifier. Tempo must be running to get an "
              "effect.");
    EXPECT_EQ(g->Comparisons[9]->currentText(), QStringLiteral(" IGNORE"));
    EXPECT_EQ(mod->Filters[9].Comparison, kCmpIgnore);
    // A linked but stopped clock is enough.
    Choose("Metronome");
    auto* clockPanel = dynamic_cast<GUIMetronome*>(desk->PanelOf(ModuleCount()));
    ASSERT_NE(clockPanel, nullptr);
    clockPanel->move(10, 300);
    panel->move(300, 150);
    DragWire(clockPanel->SyncOutput, panel->ControlInput);
    ASSERT_NE(mod->LinkedClock(), nullptr);
    dialogs.shown.clear();
    Pick(g->Comparisons[9], kCmpGreater);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(mod->Filters[9].Comparison, kCmpGreater);

    // "inside" shows the right limit and its button; "equal" hides them and keeps the value.
    mod->Filters[2].Right = 9;
    Pick(g->Comparisons[2], kCmpInside);
    EinEditFeldIntero* right = g->RightFields[2];
    EXPECT_TRUE(right->isVisible());
    EXPECT_TRUE(right->RemoteButton->isVisible());
    EXPECT_EQ(right->text(), QStringLiteral("9"));
    Pick(g->Comparisons[2], kCmpEqual);
    EXPECT_FALSE(right->isVisible());
    EXPECT_FALSE(right->RemoteButton->isVisible());
    EXPECT_TRUE(g->LeftFields[2]->isEnabled());
    EXPECT_EQ(mod->Filters[2].Right, 9);

    // A comparison change switches real-time control of the limits off and closes the editor.
    EinEditFeldIntero* left = g->LeftFields[2];
    ASSERT_NE(left->Parameter, nullptr);
    QTest::mouseClick(left->RemoteButton, Qt::LeftButton);
    ASSERT_EQ(left->Parameter->on.load(), 1);
    RealTimeControlEditor* editor = RealTimeControlEditor::OfParameter(*left->Parameter);
    ASSERT_NE(editor, nullptr);
    auto* result = dynamic_cast<EinEditFeldIntero*>(editor->ResultControl);
    ASSERT_NE(result, nullptr);
    Type(result, QStringLiteral("7"));
    EXPECT_EQ(mod->Filters[2].Left, 7);
    EXPECT_EQ(left->text(), QStringLiteral("7"));
    Pick(g->Comparisons[2], kCmpUnequal);
    EXPECT_EQ(left->Parameter->on.load(), 0);
    EXPECT_FALSE(left->RemoteButton->isChecked());
    EXPECT_EQ(RealTimeControlEditor::OfParameter(*left->Parameter), nullptr);
    EXPECT_EQ(mod->Filters[2].Comparison, kCmpUnequal);

    // The interval reset works in ms and stores ticks.
    Type(e->IntervalReset, QStringLiteral("1234"));
    EXPECT_EQ(mod->RestThreshold, 246);
    EXPECT_EQ(e->IntervalReset->text(), QStringLiteral("1234"));
    e->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(Open()->IntervalReset->text(), QStringLiteral("1230"));
}

// Filters decide what the rows modify: here velocity set to 1.
TEST_F(ModifierEditorTest, AConditionSetInTheWindowDecidesWhatIsModified) {
    auto* sink = new ProbeModule(desk->Engine());
    desk->Engine().AddModule(sink);
    MidiModul::ConnectOutput(mod, sink, kKindNotes, kInputSignal, 0);
    mod->Slots[6].Operation = kOpSet;
    mod->Slots[6].SetValue = 1;
    TEditModifier* e = Open();
    ASSERT_NE(e, nullptr);
    Pick(e->Filters->Comparisons[2], kCmpInside);
    Type(e->Filters->LeftFields[2], QStringLiteral("3"));
    Type(e->Filters->RightFields[2], QStringLiteral("5"));
    const std::pair<int, int> notes[] = {{1, 100}, {3, 1}, {5, 1}, {6, 100}};
    for (const auto& [channel, velocity] : notes) {
        SCOPED_TRACE(channel);
        sink->signal.clear();
        MidiChannelMessage n(0, kNoteOn, channel, 60, 100, -1);
        mod->Receive(&n);
        ASSERT_EQ(sink->signal.size(), 1u);
        EXPECT_EQ(sink->signal[0].data2, velocity);
    }
}

// Deleting the module takes its window and a real-time control editor with it.
TEST_F(ModifierEditorTest, DeletingTheModuleClosesItsOpenWindows) {
    TEditModifier* e = Open();
    ASSERT_NE(e, nullptr);
    Pick(e->Filters->Comparisons[3], kCmpEqual);
    QTest::mouseClick(e->Filters->LeftFields[3]->RemoteButton, Qt::LeftButton);
    ASSERT_NE(RealTimeControlEditor::OfParameter(*e->Filters->LeftFields[3]->Parameter), nullptr);
    QPointer<TEditModifier> window = e;
    QTest::mouseClick(panel->DeleteButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull());
}

// Controllers on row values reach the rows' fields through the Modifier's notice, as they
// reach the limits.
TEST_F(ModifierEditorTest, RowFieldsFollowRemoteValues) {
    TEditModifier* e = Open();
    ASSERT_NE(e, nullptr);
    for (const auto& [slot, item] : {std::pair{6, 2}, std::pair{2, 4}}) {
        ModifyFunktionsAuswahl* c = e->Modifications->Row(slot).OperationCombo;
        c->setCurrentIndex(item);
        emit c->activated(item);
    }
    ZahlEingabe* plus = e->Modifications->Row(6).IntFields[1];
    FloatEingabe* factor = e->Modifications->Row(2).FloatFields[3];
    ASSERT_NE(plus, nullptr);
    ASSERT_NE(factor, nullptr);
    mod->SetRemoteParameterByTable(-17, 61, 40, plus->Parameter);
    mod->SetRemoteFloatParameter(23, 2.5f);
    QCoreApplication::processEvents();
    EXPECT_EQ(plus->text(), QStringLiteral("-17"));
    EXPECT_EQ(factor->text(), QStringLiteral("2.5"));
    EXPECT_EQ(factor->width(), 55);
    EXPECT_EQ(mod->Slots[6].PlusValue, -17);
    EXPECT_DOUBLE_EQ(mod->SlotDoubles[2].doubles[0], 2.5);
    // A text still being typed stays.
    plus->setText(QStringLiteral("-"));
    mod->SetRemoteParameterByTable(-20, 61, 41, plus->Parameter);
    QCoreApplication::processEvents();
    EXPECT_EQ(plus->text(), QStringLiteral("-"));
    // Deleting the module with the row's values shown reads nothing of it.
    QPointer<TEditModifier> window = e;
    QTest::mouseClick(panel->DeleteButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull());
}

// A controller's factor or divisor shows with two significant digits, in scientific form
// once it has more digits before the point, the field widened for a long text.
TEST_F(ModifierEditorTest, RemoteFactorsAndDivisorsShowTwoSignificantDigits) {
    TEditModifier* e = Open();
    ASSERT_NE(e, nullptr);
    ModifyFunktionsAuswahl* c = e->Modifications->Row(2).OperationCombo;
    c->setCurrentIndex(4);
    emit c->activated(4);
    FloatEingabe* factor = e->Modifications->Row(2).FloatFields[3];
    ASSERT_NE(factor, nullptr);
    struct Case {
        int id;
        float value;
        const char* shown;
        int width;
    };
    const Case cases[] = {
        {23, 0.3f, "0.3", 55},       {23, 2.5f, "2.5", 55},      {23, 12.34f, "12", 55},
        {23, 99.7f, "1E+2", 55},     {23, 123.0f, "1.2E+2", 55}, {23, -123.0f, "-1.2E+2", 56},
        {23, -1000.0f, "-1E+3", 55}, {23, 1e-7f, "1E-7", 55},    {23, 0.00012f, "0.00012", 56},
        {24, 0.0f, "0.0001", 55},    {24, 1000.0f, "1E+3", 55},
    };
    for (const Case& k : cases) {
        mod->SetRemoteFloatParameter(k.id, k.value);
        QCoreApplication::processEvents();
        const int variable = k.id % 10;
        if (variable == 4) {
            c->setCurrentIndex(5);
            emit c->activated(5);
        }
        FloatEingabe* f = e->Modifications->Row(2).FloatFields[static_cast<size_t>(variable)];
        ASSERT_NE(f, nullptr) << k.shown;
        e->RefreshEditorValues();
        EXPECT_EQ(f->text().toStdString(), k.shown) << k.value;
        EXPECT_EQ(f->width(), k.width) << k.value;
    }
}

// Showing a controller's value changes nothing in the engine: the shown text (two digits of
// a single-precision value) is not stored back over what the controller set.
TEST_F(ModifierEditorTest, ShowingAControllersValueLeavesTheEngineValueAlone) {
    TEditModifier* e = Open();
    ASSERT_NE(e, nullptr);
    ModifyFunktionsAuswahl* c = e->Modifications->Row(2).OperationCombo;
    c->setCurrentIndex(4);
    emit c->activated(4);
    FloatEingabe* factor = e->Modifications->Row(2).FloatFields[3];
    ASSERT_NE(factor, nullptr);
    ASSERT_NE(e->Modifications->Row(2).RemoteButton1, nullptr);
    QTest::mouseClick(e->Modifications->Row(2).RemoteButton1, Qt::LeftButton);  // and a copy
    mod->SetRemoteFloatParameter(23, 0.1f);
    QCoreApplication::processEvents();
    EXPECT_EQ(factor->text(), QStringLiteral("0.1"));
    EXPECT_EQ(mod->SlotDoubles[2].doubles[0], static_cast<double>(0.1f));
}

// The last Control Change 6 value is a number field of its own: "None" until one arrives,
// then the value, which can be typed as well.
TEST_F(ModifierEditorTest, TheLastControlSixFieldTakesTypedValues) {
    TEditModifier* e = Open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->LastControl6->text(), QStringLiteral("None"));
    EXPECT_FALSE(e->LastControl6->isReadOnly());
    MidiChannelMessage cc(0, kController, 1, 6, 42, 0);
    mod->ReceiveControl(&cc);
    QCoreApplication::processEvents();
    EXPECT_EQ(e->LastControl6->text(), QStringLiteral("42"));
    EXPECT_EQ(e->LastControl6->width(), 33);
    Type(e->LastControl6, QStringLiteral("100"));
    EXPECT_EQ(mod->lastController6.load(), 100);
    EXPECT_EQ(e->LastControl6->width(), 4 * 6 + 14);
    Type(e->LastControl6, QStringLiteral("128"));
    EXPECT_EQ(mod->lastController6.load(), 12);
}

// The editor's widgets are fixed in place 994 x 538: a smaller window cut off the rows'
// right side and the general settings below, with nothing to scroll.
TEST_F(ModifierEditorTest, EveryControlIsReachableInASmallerWindow) {
    TEditModifier* e = Open();
    ASSERT_NE(e, nullptr);
    ExpectOpensAtItsSize(*e, QSize(994, 538));
    ExpectOpensInsideTheScreen(*e);
    for (const QSize size : {QSize(800, 600), QSize(800, 400), QSize(500, 300), QSize(994, 538)}) {
        SCOPED_TRACE(size.width() * 10000 + size.height());
        ExpectReachableAt(*e, size, {e->Modifications, e->IntervalReset, e->LastControl6});
    }
}

}  // namespace
}  // namespace zelvo::test
