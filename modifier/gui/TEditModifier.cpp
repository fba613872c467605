/*
 * Builds the Modifier's editor window: filter conditions on the left, modification rows on the
 * right and general settings below. The lists and fields are bound to the engine's own values:
 * they show them when built and write a change back at once, so there is no apply step. A
 * condition's comparison list decides which of its two limit fields can be used, and a limit may
 * also be driven by real-time control through the button beside it. RefreshEditorValues carries
 * engine changes back into the number fields. If the module goes before the window, ForgetEngine
 * has to cut the references to it.
 */
#include "TEditModifier.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <algorithm>

#include "EditorWindow.h"
#include "GUIModifier.h"
#include "ModificationRows.h"
#include "Modifier.h"
#include "ModifierRemoteEditor.h"
#include "PanelLook.h"
#include "PlayerEditRemoteButton.h"
#include "ReceiveParameter.h"
#include "SyncBoundControls.h"
#include "TColor.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

namespace {
// Stands for "no value yet": it lies far outside 0..127, and ShowValue leaves the field's text
// alone when it meets it.
constexpr int kNoController6 = -1000000;

QFont SizedFont(const QWidget* w, int pointSize) {
    QFont f = w->font();
    f.setPointSize(pointSize);
    return f;
}

QLabel* Caption(QWidget* owner, int top, int left, const QString& text, int pointSize = 8) {
    auto* l = new QLabel(text, owner);
    l->setFont(SizedFont(l, pointSize));
    l->move(left, top);
    // The label takes its real size here because later code reads its width to place the widget
    // beside it.
    l->adjustSize();
    return l;
}

// A text read as a decimal integer; 2147483647 counts as no number.
bool ReadInt(const QString& t, int& v) {
    bool ok = false;
    // On unreadable text v becomes 0, so callers must test the result before they use v.
    v = t.trimmed().toInt(&ok, 10);
    return ok && v != 2147483647;
}

struct FilterRow {
    const char* caption;
    int leftMin, leftMax, rightMin, rightMax;
};
// Rows 2..10; the right limits of rows 4 and 8 are narrower than their left ones.
constexpr std::array<FilterRow, 9> kRows = {{
    {"Channel", 1, 16, 1, 16},
    {"Pitch/Contr. Number", 0, 127, 0, 127},
    {"Interval (Direction + -)", -127, 127, 0, 127},
    {"Velocity/Contr.Value", 0, 127, 0, 127},
    {"Vel-Interval (+ -)", -127, 127, -127, 127},
    {"Length ms.", 1, 2147483646, 1, 2147483646},
    {"Rest before this Note ms.", 0, 2147483646, 0, 127},
    {"Quantized to", 0, 127, 0, 127},
    {"Rand. Numb. 0...127", 0, 127, 0, 127},
}};

}  // namespace

// Shared by the condition rows and the real-time control editor, so a limit has the same range in
// both. Row 4 gives -127..127 on the left and 0..127 on the right; a k outside 2..10 takes the
// nearest row.
FilterLimitField FilterLimitFieldOf(int k, bool right) {
    const FilterRow& row = kRows[static_cast<size_t>(std::clamp(k, 2, 10) - 2)];
    // The length and rest rows hold long values.
    const int width = k == 7 || k == 8 ? 48 : 33;
    return right
               ? FilterLimitField{.range = {.minimum = row.rightMin, .maximum = row.rightMax}, .width = width}
               : FilterLimitField{.range = {.minimum = row.leftMin, .maximum = row.leftMax}, .width = width};
}

namespace {

// Binds a limit field to its real-time parameter and puts the real-time button beside it.
void BindLimit(EinEditFeldIntero* f, Modifier* m, int position) {
    // Without a module or a parameter at this position the field works on its own, with no
    // real-time control and no button.
    if (m == nullptr || position >= static_cast<int>(m->Parameters().size())) return;
    AReceiveParameter* p = m->Parameters()[position].get();
    // This comes before ButtonFor, which copies the enabled and visible state of the parameter's
    // panel control to the button. A control that is already registered keeps its place.
    if (BoundControlsOf(*p).panel.isNull()) SetPanelControl(*p, f);
    f->Parameter = p;
    // The kind makes the real-time control editor build its result as a limit field with this
    // row's range.
    p->controlKind = ControlKind::FilterValueField;
    // The button places itself one pixel below the top it is given: the field's top.
    f->RemoteButton =
        ModifierRemoteEditor::ButtonFor(f->parentWidget(), f->x() + f->width(), f->y(), position, *p);
}

// Switches real-time control of a limit off and closes its editor.
void RemoteOff(EinEditFeldIntero* f) {
    AReceiveParameter* p = f->Parameter;
    // Nothing to do for a field without a parameter or with its control already off.
    if (p == nullptr || p->on.load(std::memory_order_relaxed) == 0) return;
    SetRealTimeControl(*p, false, p->ownIndex);
    if (f->RemoteButton != nullptr) {
        f->RemoteButton->setChecked(false);
        f->RemoteButton->RebuildHint();
    }
    if (RealTimeControlEditor* e = RealTimeControlEditor::OfParameter(*p)) {
        // The reference goes before the editor does, so the parameter never points at a deleted
        // result field.
        SetEditorControl(*p, nullptr);
        delete e;
    }
}

// Keeps a limit field and its real-time button in the same state. With visibleToo they also
// disappear when disabled, otherwise they are only greyed.
void ShowEnabled(EinEditFeldIntero* f, bool enabled, bool visibleToo) {
    for (QWidget* w : {static_cast<QWidget*>(f), static_cast<QWidget*>(f->RemoteButton)}) {
        if (w == nullptr) continue;
        w->setEnabled(enabled);
        if (visibleToo) w->setVisible(enabled);
    }
}
}  // namespace

// ---------------------------------------------------------------- combos

FilterFunktionen::FilterFunktionen(QWidget* owner, Modifier* m, int filterIndex, int top, int left)
    : QComboBox(owner), FilterIndex(filterIndex), mod_(m) {
    setEditable(false);
    setFont(SizedFont(this, 8));
    setGeometry(left, top, 75, 15);
    addItems({QStringLiteral(" IGNORE"), QStringLiteral("equal"), QStringLiteral("unequal"),
              QStringLiteral("greater"), QStringLiteral("smaller"), QStringLiteral("inside"),
              QStringLiteral("outside")});
    // Status only knows the first three comparisons. Each removal moves the rest up, so taking
    // item 3 four times drops the old items 3 to 6.
    if (filterIndex == 1)
        for (int i = 0; i < 4; ++i) removeItem(3);
    // A stored comparison beyond the list shows as the last item: 5 in the status row, which has
    // three items, shows as 2.
    setCurrentIndex(std::clamp(Modifier::Get(m->Filters[filterIndex].Comparison), 0, count() - 1));
    // The activated signal comes only from a choice by the user, so the setCurrentIndex(0) in
    // ComparisonChange does not call it again.
    connect(this, &QComboBox::activated, this, [this](int c) { ComparisonChange(c); });
}

void FilterFunktionen::ComparisonChange(int c) {
    if (c < 0) return;
    // Row 9 compares against the grid of a linked clock. Without one the choice falls back to item
    // 0, and that is also what gets stored.
    if (FilterIndex == 9 && c != 0 && mod_->LinkedClock() == nullptr) {
        // The panel is the parent of the editor window; where there is none, the message is
        // skipped but the fallback still happens.
        if (auto* panel = dynamic_cast<GUIModul*>(window()->parentWidget()))
            panel->Desktop().Dialogs().MessageBox(
                "You need a metronome with sync-connection to this modifier. Tempo must be running to get an "
                "effect.",
                "Message", DialogButtons::Ok);
        setCurrentIndex(0);
        c = 0;
    }
    // The status row has no limit fields, and the other rows get theirs only after the list is
    // built.
    if (FilterIndex >= 2 && LeftField != nullptr && RightField != nullptr) {
        LeftField->setText(QString::number(Modifier::Get(LeftField->Bound)));
        RightField->setText(QString::number(Modifier::Get(RightField->Bound)));
        // A new comparison ends real-time control of both limits, even of one that stays in use.
        RemoteOff(LeftField);
        RemoteOff(RightField);
        // The left limit serves every comparison but IGNORE and stays visible when greyed. The
        // right one appears only for the two range comparisons: "greater" shows the left field
        // alone, "inside" shows both.
        ShowEnabled(LeftField, c >= 1, false);
        ShowEnabled(RightField, c == kCmpInside || c == kCmpOutside, true);
    }
    // Last, once the limits are in place.
    Modifier::Put(mod_->Filters[FilterIndex].Comparison, c);
}

StatusFilterSelect::StatusFilterSelect(QWidget* owner, Modifier* m, int top, int left)
    : QComboBox(owner), mod_(m) {
    setEditable(false);
    setFont(SizedFont(this, 8));
    setGeometry(left, top, 110, 15);
    addItems({QStringLiteral("Note"), QStringLiteral("Note Off"), QStringLiteral("CtrlChange"),
              QStringLiteral("PrgrChange"), QStringLiteral("PitchBend"), QStringLiteral("AfterTouch"),
              QStringLiteral("PolyPress")});
    const int item = std::clamp(Modifier::Get(m->FilterStatusItem), 0, count() - 1);
    setCurrentIndex(item);
    // Runs once while building, so the status value in the filter matches the item shown even if
    // the user never touches the list.
    StatusChange(item);
    connect(this, &QComboBox::activated, this, [this](int i) { StatusChange(i); });
}

void StatusFilterSelect::StatusChange(int item) {
    if (item < 0 || item >= count()) return;
    Modifier::Put(mod_->FilterStatusItem, item);
    // The item's index selects the status value, so the order of the items above must match
    // StatusList.
    Modifier::Put(mod_->Filters[1].Left, Modifier::StatusList[static_cast<size_t>(item)]);
}

// Serves two places: with filterFlag 1 it sets the grid of condition row 9, otherwise the grid of
// the soft-quantize row.
QuantizeGrids::QuantizeGrids(QWidget* owner, Modifier* m, int top, int left, int filterFlag)
    : QComboBox(owner), mod_(m), filterFlag_(filterFlag) {
    setEditable(false);
    setFont(SizedFont(this, 8));
    setGeometry(left, top, 50, 15);
    for (const char* g : QuantizeGridTexts()) addItem(QString::fromLatin1(g));
    setCurrentIndex(std::clamp(Modifier::Get(filterFlag == 1 ? m->FilterGrid : m->SoftQuantizeGrid), 0,
                               kModifierGrids - 1));
    connect(this, &QComboBox::activated, this, [this](int i) { GridChange(i); });
}

void QuantizeGrids::GridChange(int item) {
    if (item < 0 || item >= kModifierGrids) return;
    // The engine reads the grid times of the linked clock per event.
    Modifier::Put(filterFlag_ == 1 ? mod_->FilterGrid : mod_->SoftQuantizeGrid, item);
}

// ---------------------------------------------------------------- number fields

EinEditFeldIntero::EinEditFeldIntero(QWidget* owner, FieldPlace place, EinFilterParameter& filter,
                                     ValueRange range, bool right, int width, bool enabled,
                                     const QString& label)
    : JK_TEdit_MausFunktion(owner, range.minimum, range.maximum), Bound(right ? filter.Right : filter.Left) {
    setToolTip(RangeText(range.minimum, range.maximum));
    setFont(SizedFont(this, 8));
    int left = place.left;
    if (!right) {
        // The left field makes room for its range label: placed at 220, the label starts there and
        // the field at 275.
        RangeLabel = Caption(owner, place.top + 4, left, label);
        left += 55;
    }
    // 12 pixels high cut the digits' feet off in the program's font: as high as a line of it needs.
    setGeometry(left, place.top, width, std::max(12, minimumSizeHint().height()));
    ShowStored();
    setEnabled(enabled);
    // The same rule as in ComparisonChange: an unused right limit is hidden, an unused left one
    // only greyed.
    if (right) setVisible(enabled);
    // Set last, so filling the field while it is built writes nothing to the engine.
    OnEdit([this] { ValueChange(); });
}

// The copy shown in a real-time control editor. It is bound to the same int as the row's field,
// but has no range label and shows a plus sign.
EinEditFeldIntero::EinEditFeldIntero(QWidget* owner, FieldPlace place, int32_t& bound,
                                     const FilterLimitField& limits)
    : JK_TEdit_MausFunktion(owner, limits.range.minimum, limits.range.maximum), Bound(bound) {
    PlusSign = 1;
    setToolTip(RangeText(Min(), Max()));
    setFont(PanelFont(8));
    setGeometry(place.left, place.top, limits.width, std::max(12, minimumSizeHint().height()));
    ShowStored();
    ShowText(SignedText(text()));
    OnEdit([this] { ValueChange(); });
}

void EinEditFeldIntero::ShowStored() {
    // A value outside the limits is shown as the nearest one: -5 in the right limit of row 4 shows
    // as 0.
    Show(QString::number(Clamped(Modifier::Get(Bound))));
}

void EinEditFeldIntero::ShowCopies() {
    if (Parameter != nullptr) SyncBoundControls(Parameter, this);
}

void EinEditFeldIntero::ValueChange() {
    int v = 0;
    // Only a number within the limits reaches the engine. Other text may stand while the user is
    // typing, such as a lone minus sign.
    if (ReadInt(text(), v) && InRange(v)) {
        Modifier::Put(Bound, v);
        lastAcceptedText_ = text();
    }
    if (Parameter != nullptr) {
        // The copies follow the text even when the number was refused.
        SyncBoundControls(Parameter, this);
        ShowLastRawOf(Parameter);
    }
}

void EinEditFeldIntero::FieldExit() {
    // Text that was refused does not survive leaving the field: if 64 was accepted last and 200
    // refused, 64 comes back.
    if (text() != lastAcceptedText_) setText(lastAcceptedText_);
    ShowText(SignedText(text()));  // the sign is the copy's own look
}

void EinEditFeldIntero::CaptureValue() {
    int v = 0;
    // The start value of a drag; unreadable text leaves the previous one in place.
    if (ReadInt(text(), v)) intBase_ = v;
}

void EinEditFeldIntero::ApplyDragDelta(int change) {
    // The change counts from the captured start, not from the last step. The sum is formed in 64
    // bits, so 2147483646 + 10 cannot overflow before it is cut to the limit.
    setText(QString::number(Clamped(static_cast<long long>(intBase_) + change)));
}

MsEingabeFeld::MsEingabeFeld(QWidget* owner, FieldPlace place, int32_t& bound, ValueRange range)
    : JK_TEdit_MausFunktion(owner, range.minimum, range.maximum), bound_(bound) {
    setFont(SizedFont(this, 8));
    setToolTip(RangeText(range.minimum, range.maximum));
    move(place.left, place.top);
    ShowStored();
    OnEdit([this] { ValueChange(); });
}

void MsEingabeFeld::ShowStored() {
    // The engine counts in steps of 5 ms: a stored 400 shows as 2000. The product is formed in 64
    // bits so that a large value cannot overflow.
    Show(QString::number(static_cast<long long>(Modifier::Get(bound_)) * 5));
    FitWidth();
}

void MsEingabeFeld::FitWidth() {
    // Six pixels a character plus 14 for the frame: "2000" needs 38, while three characters or
    // fewer get the minimum of 33.
    resize(std::max(33, 6 * static_cast<int>(text().size()) + 14), 15);
}

void MsEingabeFeld::ValueChange() {
    int v = 0;
    if (!ReadInt(text(), v)) {
        // Unlike a limit field, this one puts the last accepted text back at once, without waiting
        // for the field to be left.
        ShowText(lastAcceptedText_);
    } else {
        // Typed values are not limited; the limits hold for dragging.
        Modifier::Put(bound_, v / 5);
        // The text stays as typed although the division drops the remainder: 12 is stored as 2,
        // which a later ShowStored shows as 10.
        lastAcceptedText_ = text();
    }
    FitWidth();
}

void MsEingabeFeld::CaptureValue() {
    int v = 0;
    if (ReadInt(text(), v)) intBase_ = v;
}

void MsEingabeFeld::ApplyDragDelta(int change) {
    // Here the limits do apply: dragging stops at both ends of the range.
    setText(QString::number(Clamped(static_cast<long long>(intBase_) + change)));
}

// ---------------------------------------------------------------- the condition group

FilterFeld::FilterFeld(QWidget* owner, Modifier* m, int top, int left) : QGroupBox(owner), Mod(m) {
    setTitle(QStringLiteral("IF ALL (SET) CONDITIONS ARE TRUE... "));
    setFont(SizedFont(this, 10));
    setGeometry(left, top, 400, 405);
    Caption(this, 30, 5, QStringLiteral("PARAMETER:"));
    Caption(this, 30, 130, QStringLiteral("CONDITION:"));
    Caption(this, 63, 5, QStringLiteral("Status"));
    Comparisons[1] = new FilterFunktionen(this, m, 1, 60, 130);
    Status = new StatusFilterSelect(this, m, 60, 220);
    Caption(this, 93, 220, QStringLiteral("RANGE"));
    Caption(this, 93, 263, QStringLiteral("VALUE/LIMITS"));
    // k is the index in the engine's Filters and also sets the position: row 2 sits at 120 and row
    // 10 at 360.
    for (int k = 2; k <= 10; ++k) {
        const FilterRow& row = kRows[static_cast<size_t>(k - 2)];
        const int top_ = 60 + 30 * k;
        QLabel* caption = Caption(this, 63 + 30 * k, 5, QString::fromLatin1(row.caption));
        auto* cmp = new FilterFunktionen(this, m, k, top_, 130);
        Comparisons[static_cast<size_t>(k)] = cmp;
        const bool longRow = k == 7 || k == 8;
        // The fields start in the state that belongs to the stored comparison, since
        // ComparisonChange does not run while the row is built.
        const int c = cmp->currentIndex();
        const QString label = longRow ? QStringLiteral("..24 Days")
                                      : QString::number(row.leftMin) + "..." + QString::number(row.leftMax);
        const FilterLimitField leftLimits = FilterLimitFieldOf(k, false);
        const FilterLimitField rightLimits = FilterLimitFieldOf(k, true);
        auto* l = new EinEditFeldIntero(this, {.left = longRow ? 205 : 220, .top = top_},
                                        m->Filters[static_cast<size_t>(k)], leftLimits.range, false,
                                        leftLimits.width, c != 0, label);
        auto* r = new EinEditFeldIntero(this, {.left = 335, .top = top_}, m->Filters[static_cast<size_t>(k)],
                                        rightLimits.range, true, rightLimits.width,
                                        c == kCmpInside || c == kCmpOutside, QString());
        // "..24 Days" at 205 met the comparison list's frame and lost its first dot.
        l->RangeLabel->move(std::max(l->RangeLabel->x(), cmp->geometry().right() + 3), l->RangeLabel->y());
        // From here on the list can switch its limits.
        cmp->LeftField = l;
        cmp->RightField = r;
        LeftFields[static_cast<size_t>(k)] = l;
        RightFields[static_cast<size_t>(k)] = r;
        // The parameters of the left limits are at positions 108 to 116 and those of the right
        // ones at 118 to 126, for rows 2 to 10.
        BindLimit(l, m, 106 + k);
        BindLimit(r, m, 116 + k);
        // 330 is the top of row 9, so the grid list stands right behind that row's caption.
        if (k == 9) Grid = new QuantizeGrids(this, m, 330, caption->width() + 5, 1);
    }
}

void FilterFeld::RefreshLimits() {
    for (int k = 2; k <= 10; ++k) {
        LeftFields[static_cast<size_t>(k)]->ShowStored();
        RightFields[static_cast<size_t>(k)]->ShowStored();
    }
}

// ---------------------------------------------------------------- the window

TEditModifier::TEditModifier(GUIModifier* panel) : QWidget(panel, Qt::Window), Mod(panel->Engine()) {
    setObjectName(QStringLiteral("EditModifier"));
    // Closing the window deletes it, so a pointer kept elsewhere must not outlive the close.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Comic Sans MS"));
    f.setPixelSize(16);
    setFont(f);
    resize(994, 538);
    Page = EditorPage::Install(*this);
    Filters = new FilterFeld(Page, Mod, 10, 10);
    PlaceModificationRows();
    Caption(Page, 465, 5, QStringLiteral("GENERAL SETTINGS:"));
    QLabel* interval = Caption(
        Page, 488, 5, QStringLiteral("Interval Reset at Rests > (ms):\n(or when discreetly possible)"));
    IntervalReset = new MsEingabeFeld(Page, {.left = interval->width() + 5, .top = 485}, Mod->RestThreshold,
                                      {.minimum = 0, .maximum = 10000});
    QLabel* control6 = Caption(Page, 438, 5, QStringLiteral("Last incoming Control 6 Value:"));
    // Beside the interval label, or beside its own caption where that is the wider.
    LastControl6 = new LastControl6Feld(
        Page, {.left = std::max(interval->width(), control6->x() + control6->width()) + 5, .top = 435},
        &Control6Shown, Mod->lastController6);
    Caption(Page, 6, 423, QStringLiteral(">>>"), 15);
    // Needs the filters, the modification rows and the Control 6 field, so it follows them all.
    RefreshEditorValues();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(247, 214, 138));
    setPalette(pal);
    setAutoFillBackground(true);
}

TEditModifier::~TEditModifier() = default;

void TEditModifier::ForgetEngine() {
    // These classes carry no meta-object: found by their C++ type.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (auto* b = dynamic_cast<PlayerEditRemoteButton*>(w)) b->ForgetParameter();
        // With no parameter the editor's destructor skips clearing the references in it.
        if (auto* e = dynamic_cast<RealTimeControlEditor*>(w)) e->Parameter = nullptr;
        if (auto* f = dynamic_cast<EinEditFeldIntero*>(w)) f->Parameter = nullptr;
    }
    if (Modifications != nullptr) Modifications->ForgetEngine();
    // Last, and from then on RefreshEditorValues returns at once.
    Mod = nullptr;
}

void TEditModifier::PlaceModificationRows() {
    auto* panel = static_cast<GUIModifier*>(parentWidget());
    Modifications = new ModifyNachFilter(Page, panel, *Mod, panel->Desktop(), 10, 460);
    // The place is relative to the modification group, which is therefore the combo's parent, and
    // it exists only once the rows are built.
    const QPoint grid = Modifications->GridComboPlace();
    SoftQuantizeGrid = new QuantizeGrids(Modifications, Mod, grid.y(), grid.x(), 0);
}

void TEditModifier::RefreshEditorValues() {
    if (Mod == nullptr) return;
    Filters->RefreshLimits();
    Modifications->ShowEngineValues();
    LastControl6->ShowValue();
}

LastControl6Feld::LastControl6Feld(QWidget* owner, FieldPlace place, int* shown, std::atomic<int32_t>& value)
    : ZahlEingabeFeld(owner, place, shown, {.minimum = kNoController6, .maximum = 127}), value_(value) {
    // Typed values go to the module, where "use instead:" reads them.
    OnEdit([this] { value_.store(*Bound(), std::memory_order_relaxed); });
    // Stays until a first value arrives; if the module already has one, the next call replaces it.
    Show(QStringLiteral("None"));
    ShowValue();
}

void LastControl6Feld::ShowValue() {
    const int v = value_.load(std::memory_order_relaxed);
    bool ok = false;
    // A number that already shows is left alone. The test of ok matters for 0: "None" also reads
    // as 0, and without it a received 0 would not appear.
    if (v == kNoController6 || (text().toInt(&ok, 10) == v && ok)) return;
    ShowNumber(std::clamp(v, kNoController6, 127));
}

}  // namespace zelvo
