/*
 * Builds the sixteen modification rows of the Modifier's editor and writes what the user enters
 * straight into the engine's slots. ModifyNachFilter owns the rows and the two switches; a
 * ModParameter swaps its value controls through BuildValueFields whenever another operation is
 * chosen. Typed text goes through ValueChange, which stores it, waits for more or restores the
 * last accepted text, and then updates the copies bound to the same real-time parameter. Engine
 * values come back through ShowEngineValues and ShowSwitch. A parameter has one panel control at a
 * time, which a row releases before it deletes the field.
 */
#include "ModificationRows.h"

#include <QLabel>
#include <QLocale>
#include <cmath>

#include "GUIModifier.h"
#include "Knoepfe.h"
#include "Modifier.h"
#include "ModifierRemoteEditor.h"
#include "NumberFormat.h"
#include "PanelLook.h"
#include "PlayerEditRemoteButton.h"
#include "ReceiveParameter.h"
#include "SyncBoundControls.h"
#include "TTableEditor.h"
#include "TZelvoDesktop.h"
#include "TableEditRequest.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {
// The hint of a float value field, whatever its lower limit.
const QString kFloatFieldHint = QStringLiteral("-1000 ... 1000");

// Shows the label itself because Qt keeps a child hidden when it is added to a visible parent, and
// rows are rebuilt while the editor is open.
QLabel* MakeLabel(QWidget* owner, const QString& text, int left, int top) {
    auto* l = new QLabel(text, owner);
    l->setFont(PanelFont(8));
    l->move(left, top);
    l->adjustSize();
    l->show();
    return l;
}
}  // namespace

// --- ModifyFunktionsAuswahl ---

ModifyFunktionsAuswahl::ModifyFunktionsAuswahl(ModifyNachFilter* owner, int slot, int top, int left)
    : QComboBox(owner), Slot(slot), group_(owner) {
    setFont(PanelFont(8));
    // 15 pixels high cut the feet of "plus" and "multiply" in the program's font.
    setGeometry(left, top, 85, 17);
    setMaxVisibleItems(20);
    setEditable(false);  // typed text would select no item
    // The list holds only what this slot offers, so an item's index need not be the operation's
    // number; ItemOfOperation and OperationOfItem convert between them.
    for (int op : OfferedOperations(slot))
        addItem(QString::fromStdString(ModificationOperationTexts()[static_cast<size_t>(op)]));
    const int item =
        ItemOfOperation(slot, Modifier::Get(owner->Mod.Slots[static_cast<size_t>(slot)].Operation));
    // A stored operation that the slot does not offer shows as item 0. Only the display falls
    // back: the slot keeps its value until the user chooses.
    setCurrentIndex(item < 0 ? 0 : item);
    // Qt emits activated for the user's choice only, so the setCurrentIndex calls in
    // OperationChange do not lead back into it.
    connect(this, &QComboBox::activated, this, [this](int i) { OperationChange(i); });
    show();
}

// Checks the choice first and turns a refused one into operation 0, in the combo as well as in op.
// The row is then rebuilt for what is left, and that same op is stored.
void ModifyFunktionsAuswahl::OperationChange(int item) {
    int op = OperationOfItem(Slot, item);
    // Slot 12 accepts an operation other than 0 only while a clock is linked; an unset
    // HasLinkedClock counts as no clock.
    if (Slot == 12 && op != 0 && !(group_->HasLinkedClock && group_->HasLinkedClock())) {
        group_->Message(kSoftQuantizeMessage);
        setCurrentIndex(0);
        op = 0;
    }
    if (Slot == 4) group_->RestartIntervals();
    if (RefusesTableTransform(Slot, op)) {
        group_->Message(kScaledTableMessage);
        setCurrentIndex(0);
        op = 0;
    }
    ModParameter& row = group_->Row(Slot);
    row.BuildValueFields(group_, 290, row.Top, Slot, op);
    // The limits are in place; the operation goes last.
    Modifier::Put(group_->Mod.Slots[static_cast<size_t>(Slot)].Operation, op);
}

// --- UseParAuswahl ---

UseParAuswahl::UseParAuswahl(ModifyNachFilter* owner, int slot, int top, int left)
    : QComboBox(owner), Slot(slot), group_(owner) {
    setGeometry(left, top, 170, 15);
    setFont(PanelFont(8));
    setMaxVisibleItems(20);
    // The filter group's grid as it stands now; a later grid change leaves the item as it is.
    const int grid = std::clamp(Modifier::Get(owner->Mod.FilterGrid), 0, kModifierGrids - 1);
    for (const std::string& s : UseSourceItems(QuantizeGridTexts()[static_cast<size_t>(grid)]))
        addItem(QString::fromStdString(s));
    setCurrentIndex(Modifier::Get(owner->Mod.Slots[static_cast<size_t>(slot)].UseSource));
    connect(this, &QComboBox::activated, this, [this](int i) { SourceChange(i); });
    show();
}

void UseParAuswahl::SourceChange(int item) {
    // An index of -1 means no item, and must not reach the engine as a source number.
    if (item >= 0) Modifier::Put(group_->Mod.Slots[static_cast<size_t>(Slot)].UseSource, item);
}

// --- ZahlEingabe ---

ZahlEingabe::ZahlEingabe(ModifyNachFilter* owner, int32_t* bound, ValueRange range, int slot)
    : JK_TEdit_MausFunktion(owner, range.minimum, range.maximum),
      MinValue(range.minimum),
      MaxValue(range.maximum),
      Slot(slot),
      Bound(bound),
      group_(owner) {
    setFont(PanelFont(8));
    // A value outside the new limits falls to the minimum in the engine too, not just on screen.
    // With limits 1 and 16, a stored 0 or 20 becomes 1.
    if (Modifier::Get(*bound) < range.minimum || Modifier::Get(*bound) > range.maximum)
        Modifier::Put(*bound, range.minimum);
    lastAcceptedText_ = QString::number(Modifier::Get(*bound));
    setText(lastAcceptedText_);
    setToolTip(QString::number(range.minimum) + QStringLiteral(" ... ") + QString::number(range.maximum));
    // Connected after the first setText, so filling the field does not count as an edit and slot 4
    // restarts nothing when it is merely shown.
    OnEdit([this] { ValueChange(); });
    show();
}

// The variant without a group: it leaves the bound value as it finds it, never restarts intervals,
// and leaves showing the widget to its creator.
ZahlEingabe::ZahlEingabe(QWidget* owner, FieldPlace place, int32_t* bound, const ValueArea& area, int slot)
    : JK_TEdit_MausFunktion(owner, area.lo, area.hi),
      MinValue(area.lo),
      MaxValue(area.hi),
      Slot(slot),
      Bound(bound),
      group_(nullptr) {
    PlusSign = 1;
    setFont(PanelFont(8));
    setGeometry(place.left, place.top, area.width, kValueFieldHeight);
    lastAcceptedText_ = QString::number(Modifier::Get(*Bound));
    setText(SignedText(lastAcceptedText_));
    setToolTip(QString::number(area.lo) + QStringLiteral(" ... ") + QString::number(area.hi));
    OnEdit([this] { ValueChange(); });
}

// Judges the text at each edit. Wait leaves it untouched and stores nothing; Store writes the
// value and remembers the text; anything else puts the last accepted text back. The copies are
// updated in both of the latter cases.
void ZahlEingabe::ValueChange() {
    const TypedVerdict v = JudgeIntegerText(text().toStdString(), MinValue, MaxValue);
    if (v.kind == TypedVerdict::Kind::Wait) return;
    // Only fields of a row have a group. Slot 4 restarts its intervals before the new value
    // reaches the engine.
    if (Slot == 4 && group_ != nullptr) group_->RestartIntervals();
    if (v.kind == TypedVerdict::Kind::Store) {
        Modifier::Put(*Bound, v.value);
        lastAcceptedText_ = text();
    } else {
        ShowText(lastAcceptedText_);
    }
    setCursorPosition(static_cast<int>(text().size()));
    if (Parameter != nullptr) {
        SyncBoundControls(Parameter, this);
        ShowLastRawOf(Parameter);
    }
}

void ZahlEingabe::ShowBound() {
    // A text still waiting for its digits is the user's: it stays.
    if (JudgeIntegerText(text().toStdString(), MinValue, MaxValue).kind == TypedVerdict::Kind::Wait) return;
    const int32_t v = Modifier::Get(*Bound);
    bool ok = false;
    // Compares numbers rather than texts, so with 7 stored a typed "+7" stays as the user wrote
    // it. Text that is no number is replaced.
    if (text().toInt(&ok, 10) != v || !ok) Show(QString::number(v));
}

void ZahlEingabe::ShowCopies() {
    if (Parameter == nullptr) return;
    SyncBoundControls(Parameter, this);
    ShowLastRawOf(Parameter);
}

void ZahlEingabe::FieldExit() {
    // Text still waiting for digits gives way; what was stored stays.
    const QString t = SignedText(lastAcceptedText_);
    if (text() != t) ShowText(t);
}

void ZahlEingabe::CaptureValue() {
    dragStart_ = text().toInt();
}

// Counts from the value at the start of the drag, not from the previous step, so overshoot is not
// remembered. Starting at 10 with a maximum of 16, a change of 20 shows 16, and moving back to a
// change of 3 shows 13.
void ZahlEingabe::ApplyDragDelta(int change) {
    setText(QString::number(
        std::clamp<long long>(static_cast<long long>(dragStart_) + change, MinValue, MaxValue)));
}

// --- FloatEingabe ---

FloatEingabe::FloatEingabe(ModifyNachFilter* owner, double* bound, int slot)
    : JK_TEdit_MausFunktion(owner), Slot(slot), Bound(bound) {
    setFont(PanelFont(8));
    lastAcceptedText_ = GeneralNumberText(Modifier::GetD(*bound));
    setText(lastAcceptedText_);
    setToolTip(kFloatFieldHint);
    OnEdit([this] { ValueChange(); });
    show();
}

FloatEingabe::FloatEingabe(QWidget* owner, FieldPlace place, double* bound, const ValueArea& area, int slot)
    : JK_TEdit_MausFunktion(owner, static_cast<int>(area.floatLo), static_cast<int>(kFloatFieldMaximum)),
      MinValue(std::trunc(area.floatLo)),
      MaxValue(std::trunc(kFloatFieldMaximum)),
      Slot(slot),
      Bound(bound) {
    PlusSign = 1;
    setFont(PanelFont(8));
    setGeometry(place.left, place.top, area.width, kValueFieldHeight);
    lastAcceptedText_ = GeneralNumberText(Modifier::GetD(*Bound));
    setText(SignedText(lastAcceptedText_));
    setToolTip(kFloatFieldHint);
    OnEdit([this] { ValueChange(); });
}

// Works like the integer field, with one more outcome: a value at or below MinValue is stored as
// the minimum.
void FloatEingabe::ValueChange() {
    const TypedVerdict v = JudgeFloatText(text().toStdString(), MinValue, LocaleDecimalPoint().toLatin1());
    if (v.kind == TypedVerdict::Kind::Wait) return;
    if (v.kind == TypedVerdict::Kind::Reject) {
        ShowText(lastAcceptedText_);
    } else {
        // A value at or below the minimum falls to the minimum: a divisor never holds 0.
        Modifier::PutD(*Bound, v.floatValue);
        // The text is rewritten only when the minimum has replaced the input; otherwise the user's
        // own spelling stays.
        if (v.kind == TypedVerdict::Kind::ReplaceWithMinimum) ShowText(FixedDecimalsText(v.floatValue, 7));
        // Read back after the possible rewrite, so a later rejection restores the text of the
        // value really stored.
        lastAcceptedText_ = text();
    }
    setCursorPosition(static_cast<int>(text().size()));
    if (Parameter != nullptr) {
        SyncBoundControls(Parameter, this);
        ShowLastRawOf(Parameter);
    }
}

// Compares formatted texts, so a value typed with other decimals is rewritten in the common format
// once the engine's values are shown. Text still waiting for more input stays.
void FloatEingabe::ShowBound() {
    const QString t = FormatFloatText(Modifier::GetD(*Bound), 2, 1);
    if (text() == t || JudgeFloatText(text().toStdString(), MinValue, LocaleDecimalPoint().toLatin1()).kind ==
                           TypedVerdict::Kind::Wait)
        return;
    Show(t);
    // Six pixels for each character plus 14, but at least 55: five characters need 44 and get 55,
    // ten get 74.
    resize(std::max(55, 6 * static_cast<int>(t.size()) + 14), height());
}

void FloatEingabe::ShowCopies() {
    if (Parameter == nullptr) return;
    SyncBoundControls(Parameter, this);
    ShowLastRawOf(Parameter);
}

void FloatEingabe::FieldExit() {
    const QString t = SignedText(lastAcceptedText_);
    if (text() != t) ShowText(t);
}

void FloatEingabe::CaptureValue() {
    // Read through QLocale, so the user's decimal sign is understood; text that is no number
    // starts the drag at 0.
    DragStartValue = QLocale().toDouble(text());
}

void FloatEingabe::ApplyDragDelta(int change) {
    // One step of the drag is worth 0.1: from 2.5, a change of 10 gives 3.5. As with the integer
    // field, the sum starts from the captured value each time.
    const float v = std::clamp(static_cast<float>(DragStartValue) + 0.1f * static_cast<float>(change),
                               static_cast<float>(MinValue), static_cast<float>(MaxValue));
    setText(FixedDecimalsText(static_cast<double>(v), 2));
}

// Does nothing unless an input display exists for the parameter and its owner is a Modifier. A
// negative raw value leaves the display as it is.
void ShowLastRawOf(const AReceiveParameter* p) {
    QLabel* display = p != nullptr ? RealTimeControlEditor::InputDisplayOf(*p) : nullptr;
    const auto* m = display != nullptr ? dynamic_cast<const Modifier*>(p->owner) : nullptr;
    if (m == nullptr) return;
    if (const int raw = m->LastRawOf(p->ownIndex); raw >= 0) display->setText(QString::number(raw));
}

// The position is the grid number held in FilterGrid, so reordering the texts would show stored
// grids under wrong names. kModifierGrids must not exceed the length of this list.
const std::array<const char*, 20>& QuantizeGridTexts() {
    static constexpr std::array<const char*, 20> texts = {"32",  "16",  "8",    "4",    "2",    "1",    "Bar",
                                                          "16.", "8.",  "4.",   "2.",   "32Tr", "16Tr", "8Tr",
                                                          "4Tr", "2Tr", "<16T", "<8Tr", "<4Tr", "<2Tr"};
    return texts;
}

// --- EditTableKnopf ---

EditTableKnopf::EditTableKnopf(ModifyNachFilter* owner, int slot, int top, int left)
    : QToolButton(owner),
      Direction(&owner->Mod.SlotVars[static_cast<size_t>(slot)].ints[0]),
      Slot(slot),
      group_(owner) {
    setText(QStringLiteral("Edit Tab."));
    setGeometry(left, top + 3, 50, 16);
    setFont(PanelFont(8));
    QPalette p = palette();
    p.setColor(QPalette::Button, Qt::white);
    setPalette(p);
    // The engine reads the slot's table; the editor changes it in place.
    EditedTable = const_cast<Table*>(owner->Mod.SlotTable(slot));
    if (EditedTable != nullptr)
        setToolTip(QString::fromStdString(EditedTable->name));
    else
        setEnabled(false);  // nothing to edit
    connect(this, &QToolButton::clicked, this, [this] { EditTableClick(); });
    show();
}

void EditTableKnopf::EditTableClick() {
    if (EditedTable == nullptr) return;
    // The request is a single object in the engine, so every field is set again before the editor
    // is opened; otherwise values of an earlier request would carry over.
    TableEditRequest& r = group_->Desktop.Engine().TableEditRequest;
    // The editor gets the opposite of the stored direction: 0 is passed as 1, and 1 as 0.
    r.Direction = (Modifier::Get(*Direction) + 1) % 2;
    r.FloatDisplay = 0;
    r.AllowSwitch = Link;
    r.Table = EditedTable;
    TTableEditor* e = TTableEditor::OpenRequested(group_, group_->Desktop);
    // A transform button has Link 1. Its editor receives the address of the slot's own direction,
    // not a copy.
    if (e != nullptr && Link == 1) e->LinkedDirection = Direction;
}

// --- ModAktivMuteKnopf ---

ModAktivMuteKnopf::ModAktivMuteKnopf(ModifyNachFilter* owner, int kind, const QString& captionDown,
                                     const QString& captionUp, int width, int top, int left,
                                     std::atomic<int32_t>* bound)
    : AktivKnopf(owner, bound, left, top, width, captionDown, captionUp), Kind(kind), group_(owner) {
    setGeometry(left, top, width, 20);
    GroupIndex = ++owner->SwitchGroups;
    // Its own click replaces the plain switch's.
    disconnect(this, &QToolButton::clicked, this, nullptr);
    connect(this, &QToolButton::clicked, this, [this] { ToggleClick(); });
    show();
}

void ModAktivMuteKnopf::ToggleClick() {
    ShowDownState();
    // The panel's button of the same kind has to follow the click: Active for kind 0, Mute for
    // kind 1. A group without a panel skips this.
    if (GUIModifier* panel = group_->Panel) {
        if (Kind == 0 && panel->ActiveButton != nullptr) panel->ActiveButton->ActiveKnopfUpdate();
        if (Kind == 1 && panel->MuteButton != nullptr) panel->MuteButton->MuteKnopfUpdate();
    }
    if (Remote != nullptr) SyncBoundControls(Remote, this);
}

// --- ModParameter ---

ModParameter::ModParameter(ModifyNachFilter* group, int left, int slot, int top) : Slot(slot), Top(top) {
    Caption =
        MakeLabel(group, QString::fromStdString(ModificationRangeTable()[static_cast<size_t>(slot)].name),
                  left, top + 3);
    // These slots carry a table button that belongs to the row itself. It stays when the operation
    // changes, unlike TransformButton, which ClearValueFields deletes.
    if (slot == 3 || slot == 5 || slot == 9 || slot == 11 || slot == 13)
        ScaledTableButton = new EditTableKnopf(group, slot, top, left + 136);
    BuildOperationCombo(group, left, top, slot);
}

void ModParameter::BuildOperationCombo(ModifyNachFilter* group, int left, int top, int slot) {
    OperationCombo = new ModifyFunktionsAuswahl(group, slot, top, left + 185);
    // The fields follow the item shown, not the stored operation, so a slot whose operation is not
    // offered gets the fields of item 0.
    BuildValueFields(group, 290, top, slot, OperationOfItem(slot, OperationCombo->currentIndex()));
}

// Ties a field to the real-time parameter with the id 10 * Slot + var and puts the remote button
// beside it; var 1 in slot 3 is id 31. A negative var or an unknown id gives null, and then no
// button is made.
AReceiveParameter* ModParameter::BindField(ModifyNachFilter* group, QWidget* field, int var, ControlKind kind,
                                           int buttonLeft, int top, PlayerEditRemoteButton*& button) {
    int position = -1;
    AReceiveParameter* p = var < 0 ? nullptr : group->ParameterOfId(10 * Slot + var, &position);
    if (p == nullptr) return nullptr;  // no real-time parameter for this value
    // The first control to show a parameter becomes its panel control. A later field does not
    // displace it, but still learns its parameter from the return value.
    if (BoundControlsOf(*p).panel == nullptr) SetPanelControl(*p, field);
    p->controlKind = kind;
    // The button places itself one pixel below the top it is given: the field's top.
    button = ModifierRemoteEditor::ButtonFor(group, buttonLeft, top, position, *p);
    button->show();
    return p;
}

// Rebuilds the row's value controls for an operation. Choosing the one already shown returns at
// once and keeps the fields. Otherwise the old controls must go first, since the new ones take
// over the same button pointers and the parameters' panel controls.
void ModParameter::BuildValueFields(ModifyNachFilter* group, int left, int top, int slot, int operation) {
    if (operation == OperationShown) return;
    OperationShown = operation;
    ClearValueFields();
    EinModifierParameter& s = group->Mod.Slots[static_cast<size_t>(slot)];
    const ModParameterRange& range = ModificationRangeTable()[static_cast<size_t>(slot)];
    Modifier::Put(s.Min, range.min);
    Modifier::Put(s.Max, range.max);
    const ValueArea a = ValueAreaOf(slot, operation);
    if (slot == 0) {
        // The status list is made once and survives changes of operation; afterwards it is only
        // switched on for operation 1 and off for the others.
        if (StatusCombo == nullptr) {
            StatusCombo = new QComboBox(group);
            StatusCombo->setGeometry(left, top, 110, 15);
            StatusCombo->setFont(PanelFont(8));
            for (const char* t : {"Note", "Note Off", "CtrlChange", "PrgrChange", "PitchBend", "AfterTouch",
                                  "PolyPress", "Mute"})
                StatusCombo->addItem(QString::fromLatin1(t));
            const int item = std::clamp(Modifier::Get(s.StatusItem), 0, 7);
            StatusCombo->setCurrentIndex(item);
            // The item is the leading value: SetValue is derived from it again here, so the two
            // agree even if they were stored differently.
            Modifier::Put(s.SetValue, Modifier::StatusList[static_cast<size_t>(item)]);
            QObject::connect(StatusCombo, &QComboBox::activated, StatusCombo, [group](int i) {
                EinModifierParameter& s0 = group->Mod.Slots[0];
                Modifier::Put(s0.StatusItem, i);
                Modifier::Put(s0.SetValue, Modifier::StatusList[static_cast<size_t>(i)]);
            });
            StatusCombo->show();
        }
        StatusCombo->setEnabled(operation == 1);
    }
    // The position is the var number that also forms the parameter id, so the order must not
    // change. The null entries have no integer behind them and must not be passed to intField.
    int32_t* const ints[10] = {&s.SetValue,  &s.PlusValue, &s.MinusValue, nullptr,      nullptr,
                               &s.RandomMin, &s.RandomMax, &s.OffsetMin,  &s.OffsetMax, &s.ReverseCenter};
    auto intField = [&](int var, int fieldLeft, int& buttonLeft) {
        auto* f = new ZahlEingabe(group, ints[var], {.minimum = a.lo, .maximum = a.hi}, slot);
        f->setGeometry(fieldLeft, top, a.width, kValueFieldHeight);
        IntFields[static_cast<size_t>(var)] = f;
        buttonLeft = fieldLeft;
        return f;
    };
    int bl = 0;
    switch (a.fields) {
        case ValueArea::Fields::Int: {
            // A negative remoteVar marks a value without real-time control: the field then edits
            // ReverseCenter, entry 9, and BindField makes no button.
            auto* f = intField(a.remoteVar < 0 ? 9 : a.remoteVar, a.left, bl);
            f->Parameter =
                BindField(group, f, a.remoteVar, ControlKind::NumberField, a.left - 15, top, RemoteButton1);
            break;
        }
        case ValueArea::Fields::IntPair: {
            auto* f1 = intField(a.remoteVar, a.left, bl);
            auto* f2 = intField(a.remoteVar2, a.secondLeft, bl);
            RangeBetweenLabel = MakeLabel(group, QStringLiteral("<Range>"), 412, top + 4);
            f1->Parameter =
                BindField(group, f1, a.remoteVar, ControlKind::NumberField, a.left - 15, top, RemoteButton1);
            // The second button stands to the right of its field and the first to the left of its
            // own, which keeps the space between the fields free for the label.
            f2->Parameter = BindField(group, f2, a.remoteVar2, ControlKind::NumberField,
                                      a.secondLeft + a.width, top, RemoteButton2);
            break;
        }
        case ValueArea::Fields::Float: {
            // Float operations start at 4, so operation 4 edits doubles[0] and operation 5 edits
            // doubles[1].
            auto& d =
                group->Mod.SlotDoubles[static_cast<size_t>(slot)].doubles[static_cast<size_t>(operation - 4)];
            auto* f = new FloatEingabe(group, &d, slot);
            // The constructor used here takes no limits, so the minimum that ValueChange judges by
            // is set right after it.
            f->MinValue = a.floatLo;
            f->setGeometry(a.left, top, a.width, kValueFieldHeight);
            FloatFields[static_cast<size_t>(a.remoteVar)] = f;
            f->Parameter =
                BindField(group, f, a.remoteVar, ControlKind::FloatField, a.left - 15, top, RemoteButton1);
            break;
        }
        case ValueArea::Fields::TableButton:
            TransformButton = new EditTableKnopf(group, slot, top, a.left);
            TransformButton->Link = 1;
            break;
        case ValueArea::Fields::Source:
            SourceCombo = new UseParAuswahl(group, slot, top, a.left);
            break;
        case ValueArea::Fields::Channel: {
            // Not a value of the row: it clamps what it finds and restarts nothing.
            ChannelShown = Modifier::Get(s.ControllerChannel);
            ChannelField = new ZahlEingabeFeld(group, {.left = a.left, .top = top}, &ChannelShown,
                                               {.minimum = 1, .maximum = 16});
            ChannelField->setGeometry(a.left, top, a.width, kValueFieldHeight);
            ChannelField->setFont(PanelFont(8));
            // The field works on the row's ChannelShown, and pass carries that to the engine. The
            // first call stores what clamping changed, so a stored 0 becomes 1 without an edit.
            auto pass = [this, stored = &s.ControllerChannel] { Modifier::Put(*stored, ChannelShown); };
            pass();
            QObject::connect(ChannelField, &QLineEdit::textChanged, ChannelField, pass);
            break;
        }
        case ValueArea::Fields::None:
        case ValueArea::Fields::Status:  // slot 0's status list, made above
            break;
    }
    if (slot > 0) {
        RangeLabel = operation == 0 ? MakeLabel(group, QString(), 288, top + 3)
                                    : MakeLabel(group, QString::fromStdString(a.rangeText), 290, top + 4);
        // A range as long as "1 ... 2147483646" moves left, clear of the first field's button.
        const int clear = RemoteButton1 != nullptr ? RemoteButton1->x() : a.left;
        // The label moves left but stops two pixels past the combo's right edge. The combo covers
        // 190 to 274, so 276 is the limit: with the button at 300, a label 40 wide would end at
        // 330 and goes to 276, not 260.
        if (operation != 0 && OperationCombo != nullptr && RangeLabel->x() + RangeLabel->width() > clear)
            RangeLabel->move(std::max(OperationCombo->geometry().right() + 2, clear - RangeLabel->width()),
                             RangeLabel->y());
    }
}

// Removes the controls that depend on the operation and sets their pointers to null, because
// BuildValueFields fills only those the new operation needs. OperationCombo stays, as this can run
// inside its own signal.
void ModParameter::ClearValueFields() {
    if (StatusCombo != nullptr) StatusCombo->setEnabled(false);
    for (PlayerEditRemoteButton** b : {&RemoteButton1, &RemoteButton2}) {
        // Real-time control of a value that leaves the row is switched off first.
        if (*b == nullptr) continue;
        if (AReceiveParameter* p = (*b)->Parameter();
            p != nullptr && p->on.load(std::memory_order_relaxed) == 1) {
            (*b)->setChecked(false);
            (*b)->RemoteButtonClick();
        }
        delete *b;
        *b = nullptr;
    }
    // Withdraws a field only where it is the parameter's panel control; a different control
    // registered there keeps its place.
    auto release = [](AReceiveParameter* p, QWidget* w) {
        if (p != nullptr && BoundControlsOf(*p).panel == w) SetPanelControl(*p, nullptr);
    };
    for (auto& f : IntFields) {
        // Must come before the delete, since it reads the field's Parameter and compares its
        // address.
        if (f != nullptr) release(f->Parameter, f);
        delete f;
        f = nullptr;
    }
    for (auto& f : FloatFields) {
        if (f != nullptr) release(f->Parameter, f);
        delete f;
        f = nullptr;
    }
    delete RangeLabel;
    RangeLabel = nullptr;
    delete RangeBetweenLabel;
    RangeBetweenLabel = nullptr;
    delete TransformButton;
    TransformButton = nullptr;
    delete SourceCombo;
    SourceCombo = nullptr;
    delete ChannelField;
    ChannelField = nullptr;
}

// --- ModifyNachFilter ---

ModifyNachFilter::ModifyNachFilter(QWidget* owner, GUIModifier* panel, Modifier& mod, TZelvoDesktop& desktop,
                                   int top, int left)
    : QGroupBox(QStringLiteral("...THEN MODIFY/TRANSFORM:"), owner),
      Mod(mod),
      Panel(panel),
      Desktop(desktop) {
    setGeometry(left, top, 510, 505);
    setFont(PanelFont(10));
    HasLinkedClock = [this] { return Mod.LinkedClock() != nullptr; };
    MakeLabel(this, QStringLiteral("PARAMETER/PAR.-RANGE:"), 5, 30);
    MakeLabel(this, QStringLiteral("MODIFY:"), 190, 30);
    // Row 0 stands at 63 and the others follow from 103 in steps of 20, down to 383 for row 15.
    // The switches below start at 406.
    for (int s = 0; s < 16; ++s)
        rows_[static_cast<size_t>(s)] = std::make_unique<ModParameter>(this, 5, s, s == 0 ? 63 : 83 + 20 * s);
    struct Switch {
        int kind;
        const char* down;
        const char* up;
        ModAktivMuteKnopf** knopf;
        PlayerEditRemoteButton** remote;
    };
    for (const Switch& sw : {Switch{0, "Active", "Thru", &ActiveSwitch, &ActiveRemote},
                             Switch{1, "Muted", "Not Muted", &MuteSwitch, &MuteRemote}}) {
        auto* k =
            new ModAktivMuteKnopf(this, sw.kind, QString::fromLatin1(sw.down), QString::fromLatin1(sw.up), 85,
                                  406 + 20 * sw.kind, 190, sw.kind == 0 ? &mod.active : &mod.mute);
        *sw.knopf = k;
        // "Active" and "Mute" stand first in the module's parameter list.
        const auto position = static_cast<size_t>(sw.kind);
        // With a shorter parameter list the switch still works, but gets no remote button.
        if (position < mod.Parameters().size()) {
            AReceiveParameter* p = mod.Parameters()[position].get();
            // As in BindField, an existing panel control is not displaced; the switch then only
            // remembers the parameter, so that its clicks reach the other controls.
            if (BoundControlsOf(*p).panel == nullptr)
                k->BecomePanelControl(*p);
            else
                k->Remote = p;
            p->controlKind = ControlKind::ActiveToggle;
            *sw.remote =
                ModifierRemoteEditor::ButtonFor(this, k->x() + k->width() + 1, k->y() - 1, sw.kind, *p);
            (*sw.remote)->show();
        }
    }
    // The module's buttons reach the switches through the Modifier while they exist.
    Mod.Switches = this;
}

// Closing the window leaves real-time control as it is: the fields go with the group, and
// the parameters' references to them read as none.
ModifyNachFilter::~ModifyNachFilter() {
    // Withdraws only its own registration, as another group may have taken the place since. After
    // ForgetEngine, Mod refers to an object that is gone and must not be touched.
    if (!engineGone_ && Mod.Switches == this) Mod.Switches = nullptr;
}

// Searches the module's list in order and returns the first match. The position is written only on
// a hit, so the caller's starting value survives a miss.
AReceiveParameter* ModifyNachFilter::ParameterOfId(int id, int* position) const {
    const auto& ps = Mod.Parameters();
    for (size_t i = 0; i < ps.size(); ++i)
        if (Mod.RemoteIdOfPosition(static_cast<int>(i)) == id) {
            if (position != nullptr) *position = static_cast<int>(i);
            return ps[i].get();
        }
    return nullptr;
}

// Just right of row 12's caption: the caption starts at 5, so adding 11 to its width leaves a gap
// of 6 pixels.
QPoint ModifyNachFilter::GridComboPlace() const {
    const ModParameter& r = *rows_[12];
    return {r.Caption->width() + 11, r.Top};
}

// Gives null for numbers out of range and for values that the row's current operation does not
// show. The result is valid only until the operation changes, because the fields are then deleted.
QWidget* ModifyNachFilter::FieldOf(int slot, int var) const {
    if (slot < 0 || slot >= 16 || var < 0 || var >= 10) return nullptr;
    const ModParameter& r = *rows_[static_cast<size_t>(slot)];
    if (r.IntFields[static_cast<size_t>(var)] != nullptr) return r.IntFields[static_cast<size_t>(var)];
    return r.FloatFields[static_cast<size_t>(var)];
}

// Refreshes the number fields only; the combos and the channel field keep what they show.
void ModifyNachFilter::ShowEngineValues() {
    for (const auto& r : rows_) {
        for (ZahlEingabe* f : r->IntFields)
            if (f != nullptr) f->ShowBound();
        for (FloatEingabe* f : r->FloatFields)
            if (f != nullptr) f->ShowBound();
    }
}

void ModifyNachFilter::ShowSwitchStates() {
    for (ModAktivMuteKnopf* k : {ActiveSwitch, MuteSwitch})
        ShowSwitch(k->Kind, k->Bound()->load(std::memory_order_relaxed) != 0);
}

void ModifyNachFilter::ShowSwitch(int kind, bool down) {
    ModAktivMuteKnopf* k = kind == 0 ? ActiveSwitch : MuteSwitch;
    if (k == nullptr) return;
    {
        // Blocked so that a state coming from the engine is not signalled as if the user had
        // switched. ShowState is therefore called by hand afterwards.
        const QSignalBlocker quiet(k);
        k->setChecked(down);
    }
    k->ShowState();
}

// To be called once the engine has gone and before the group is destroyed: the flag keeps the
// destructor away from Mod, and the cleared pointers keep the controls from reaching parameters
// that no longer exist.
void ModifyNachFilter::ForgetEngine() {
    engineGone_ = true;
    // The copies in open real-time control editors stand below the group as well.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (auto* z = dynamic_cast<ZahlEingabe*>(w)) z->Parameter = nullptr;
        if (auto* f = dynamic_cast<FloatEingabe*>(w)) f->Parameter = nullptr;
        if (auto* k = dynamic_cast<AktivKnopf*>(w)) k->Remote = nullptr;
    }
}

void ModifyNachFilter::Message(const char* text) {
    Desktop.Dialogs().MessageBox(text, "Message", DialogButtons::Ok);
}

void ModifyNachFilter::RestartIntervals() {
    Mod.RestartIntervals();
}

}  // namespace zelvo
