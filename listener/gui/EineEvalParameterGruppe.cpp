/*
 * Builds and runs the panel boxes of an evaluation window, one group per parameter, with its rows
 * of real and scaled values, send switches, surprise and comparison controls. The group's
 * constructor takes a scaling table first and then builds the widgets for its display kind, so the
 * rows can scale their first value at once. Originals work directly on send and surprise records
 * held by the Listener, while copies use records of their own. Clicks and typed numbers go through
 * the group, which registers outputs with the Listener and passes the change on to its copy
 * partner. Settings and ApplySettings carry the user's choices out of a group and back in.
 */
#include "EineEvalParameterGruppe.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "DatListener.h"
#include "Evaluation.h"
#include "GracePeriod.h"
#include "NumberFormat.h"
#include "TViewAssignListener.h"
#include "Table.h"
#include "TableStore.h"
#include "WaitCursor.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

constexpr TColor kMainGrey = 0x808080;
// Colours are written blue, green, red from the high byte down, as in TColor values of the form
// 0xBBGGRR; 0xF0FBFF is therefore red 255, green 251, blue 240.
constexpr TColor kLastCream = 0xF0FBFF;
constexpr TColor kAuxSilver = 0xC0C0C0;
constexpr TColor kMarkFired = kMaroon;
constexpr int kBoxMargin = 25;
// Caps on the window's lists of value rows and text displays. A row or label beyond its cap is
// still built but is not entered in the list.
constexpr int kMaxValueFields = 1000;
constexpr int kMaxTextDisplays = 10;
// TakeTable and OwnTable index Listener.tables1 with this bound, so it must not be larger than
// that array.
constexpr size_t kTableCopySlots = 250;
constexpr int kSurpriseType = 1;
constexpr int kMillisecondsAbove = 1000;

// v x 0.1 to two significant digits, one decimal: 37 as 3.7, 123 as 12.0.
QString TenthsText(int32_t v) {
    double x = v * 0.1;
    // Zero is left out because log10(0) is minus infinity and would spoil the step.
    if (x != 0.0) {
        // The step is one tenth of the leading decimal place. For v = 1256, x is 125.6, the
        // logarithm's floor is 2, the step is 10 and the result 130.0.
        const double step = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - 1.0);
        x = std::round(x / step) * step;
    }
    return FixedDecimalsText(x, 1);
}

}  // namespace

// --- rows ---

void EinEvalEinzelParameter::ShowReal(int32_t v) {
    // The tests run from special to general, and the first that holds decides the text. An
    // interval word of 60 shows as 4, the distance from 64 without its sign; a value of 1500 in a
    // group whose Max exceeds 1000 shows as 1.500; the rest appear as plain integers.
    const EineEvalParameterGruppe& g = *Group;
    QString t;
    if (g.DisplayKind == kDisplayTenths)
        t = TenthsText(v);
    else if (g.ParameterType == kSizeOnlyIntervalType)
        t = QString::number(std::abs(v - 64));
    else if (g.Max > kMillisecondsAbove)
        t = FixedDecimalsText(v * 0.001, 3);
    else
        t = QString::number(v);
    RealField->ShowText(t);
    // The raw number is kept, not the shown text, so rounding to tenths or thousandths does not
    // get into later comparisons or repaints.
    RealField->LastShownValue = v;
}

// The send settings are references into one SendRow: the Listener's when shared is given,
// otherwise the row's private own_. Row has to be initialised before the references taken through
// it, and a shared record must outlive this object.
EinEvalEinzelParameter::EinEvalEinzelParameter(SendRow* shared)
    : Row(shared != nullptr ? *shared : own_),
      RealSend(Row.RealSend),
      RealChannel(Row.RealChannel),
      RealController(Row.RealController),
      SignedInterval(Row.SignedInterval),
      Scaled(Row.Scaled),
      ScaledSend(Row.ScaledSend),
      ScaledChannel(Row.ScaledChannel),
      ScaledController(Row.ScaledController) {}

int32_t EinEvalEinzelParameter::ScaledOf(int32_t v) const {
    // The row's current scaled value goes in as the last argument, so the result may depend on
    // what was there before. The table may be null when the group has none.
    const EineEvalParameterGruppe& g = *Group;
    return ScaledThroughTable(*g.Listener.Analysis(), g.DisplayKind, g.ParameterType, g.Value, WordOffset,
                              g.OwnTable(), v, Scaled.Load());
}

// Brings the numbers up to date without touching the texts; ShowTexts puts them on screen. The
// word is read once, so the signed and scaled values belong to the same reading even if the
// evaluation changes it meanwhile. A signed interval word of 60 gives -4.
void EinEvalEinzelParameter::Recompute() {
    const int32_t v = RealValue();
    EineEvalParameterGruppe& g = *Group;
    RealField->LastShownValue = v;
    if (g.ParameterType == kSignedIntervalType && SignedField != nullptr) SignedInterval = v - 64;
    Scaled = ScaledOf(v);
}

// Paints from the stored LastShownValue and Scaled, not from the live word, so these must have
// been set first, by Recompute or at the end of BuildRow.
void EinEvalEinzelParameter::ShowTexts() {
    ShowReal(RealField->LastShownValue);
    ScaledField->ShowText(QString::number(Scaled.Load()));
    ScaledField->LastShownValue = Scaled;
    Meter->SetLevel(Scaled);
    if (SignedField != nullptr) SignedField->ShowText(QString::number(SignedInterval.Load()));
}

// --- box, heading, list ---

EinEvalParameterFeld::EinEvalParameterFeld(QWidget* list, EineEvalParameterGruppe* group, int width,
                                           int height, TColor colour, const QString& caption)
    : QGroupBox(caption, list), Group(group), Colour(colour) {
    setFont(EvalFont(font().pointSize(), true));
    FillBackground(this, colour);
    // The box starts hidden at the top left corner with its final size; its place in the list has
    // to be set and the box shown afterwards.
    setGeometry(0, 0, width, height);
    hide();
}

// A heading line between boxes of the list. Unlike a parameter box it gets its vertical place here
// and is shown at once.
EvalPanelSortier::EvalPanelSortier(QWidget* list, const QString& name, int top, int width)
    : QLabel(QStringLiteral(" - - - - - - - -    ") + name + QStringLiteral(":   - - - - - - - - - - -  "),
             list),
      Name(name) {
    setFont(EvalFont(18, true));
    FillBackground(this, kBlack);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ToQColor(kRed));
    setPalette(p);
    setGeometry(0, top, width, 30);
    show();
}

EvalParScroller::EvalParScroller(QWidget* window, int top, int left, int height) : QScrollArea(window) {
    setGeometry(left, top, kWidth, height);
    setMouseTracking(true);
    inner_ = new QWidget(this);
    // The inner widget is narrower than the view by kBoxMargin, the same width the group
    // constructor gives its boxes, which leaves room for the vertical scroll bar.
    inner_->resize(kWidth - kBoxMargin, 0);
    // Qt keeps mouse tracking per widget, so the inner widget needs its own setting to report
    // moves without a pressed button.
    inner_->setMouseTracking(true);
    setWidget(inner_);
    // The area must not resize the inner widget, since SetContentHeight sets its height by hand.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setTracking(true);
}

int EvalParScroller::ScrollPosition() const {
    return verticalScrollBar()->value();
}

void EvalParScroller::SetContentHeight(int height) {
    inner_->resize(inner_->width(), height);
    // The frame takes its width at the top and at the bottom. With 900 pixels of content and a
    // view of 600 the range becomes 0 to 300; content shorter than the view gives 0, not a
    // negative maximum.
    const int view = this->height() - 2 * frameWidth();
    verticalScrollBar()->setRange(0, std::max(0, height - view));
    verticalScrollBar()->setPageStep(view);
}

void EvalParScroller::SetScrollPosition(int y) {
    verticalScrollBar()->setValue(y);
}

// Focus follows the mouse, so keyboard input goes to the list under the pointer without a click.
void EvalParScroller::mouseMoveEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    QScrollArea::mouseMoveEvent(e);
}

// Moves one single step per event whatever the size of the delta, downwards for a negative one.
// The scroll bar limits the position to its range, and Scrolled is told the position after that
// limit. Accepting the event keeps it from going on to the parent widget.
void EvalParScroller::wheelEvent(QWheelEvent* e) {
    const int step = verticalScrollBar()->singleStep();
    const int dy = e->angleDelta().y();
    if (dy < 0)
        SetScrollPosition(ScrollPosition() + step);
    else if (dy > 0)
        SetScrollPosition(ScrollPosition() - step);
    if (Scrolled) Scrolled(ScrollPosition());
    e->accept();
}

// --- the group ---

EineEvalParameterGruppe::EineEvalParameterGruppe(TViewAssignListener& window, const std::string& extraName,
                                                 const ParameterDescriptor& d, int slot, int tableCopyIndex)
    : Name(extraName),
      DisplayKind(d.DisplayKind),
      EvalKind(d.EvalKind),
      ParameterType(d.ParameterType),
      EventType(d.EventType),
      Value(d.Value),
      Min(d.Min),
      Max(d.Max),
      LiveValue(d.LiveValue),
      Slot(slot),
      TableNumber(ParameterTableNumber(d)),
      IsSpecial(IsSpecialParameterType(d.ParameterType) ? 2 : 0),
      SerialId(window.Listener.CopySerial++),
      surprise_(slot < kEvalParameterSlots ? window.Listener.Surprise.Records[static_cast<size_t>(slot)]
                                           : ownSurprise_),
      sends_(slot < kEvalParameterSlots ? *window.Listener.Sends().Parameter(slot) : ownSends_),
      CanSurprise(surprise_.CanSurprise),
      SurpriseFactor(surprise_.SurpriseFactor),
      Diffusion(sends_.Diffusion),
      DiffusionSend(sends_.DiffusionSend),
      DiffusionChannel(sends_.DiffusionChannel),
      DiffusionController(sends_.DiffusionController),
      CompareWithAux(sends_.CompareWithAux),
      CompareWithLast(sends_.CompareWithLast),
      AuxTriggered(sends_.AuxTriggered),
      LastTriggered(sends_.LastTriggered),
      Window(window),
      Listener(window.Listener) {
    // These are references into the surprise record. For an original, building the group therefore
    // resets the Listener's record for the slot to off with factor 1; for a copy it resets
    // ownSurprise_.
    CanSurprise = 0;
    SurpriseFactor = 1.0;
    // An original's output numbers are the Listener's, drawn in the same order.
    if (slot < kEvalParameterSlots) SerialId = sends_.DiffusionOutputId;
    Caption = ParameterCaption(Descriptor());
    EvalParScroller& list = *window.EvalParScrollerList;
    // Count is shared by the groups of this list and raised before use, so the numbers given to
    // the boxes start one above its former value.
    list.Count += 1;
    // Later tests win: the evaluation kind picks the base colour, a special type turns it green,
    // and a slot at or beyond kEvalParameterSlots turns it yellow even if the type is special.
    TColor colour = EvalKind == kEvalMain ? kMainGrey : EvalKind == kEvalAux ? kAuxSilver : kLastCream;
    if (IsSpecial != 0) colour = kGreen;
    if (slot >= kEvalParameterSlots) colour = kYellow;
    // The heights follow the layout: three rows start at 33, 53 and 73 and need 98, the keyboard
    // ends at 70 and gets 78, and a single row or a text fits in 58.
    boxHeight_ = DisplayKind == kDisplayAverageMaxMin || DisplayKind == kDisplayMilliseconds ? 98
                 : DisplayKind == kDisplayScale                                              ? 78
                                                                                             : 58;
    Field = new EinEvalParameterFeld(list.Inner(), this, EvalParScroller::kWidth - kBoxMargin, boxHeight_,
                                     colour, QString::fromStdString(Caption));
    Field->Number = list.Count;
    // The table has to be in place before the widgets are built. BuildRow scales its first value
    // through OwnTable, and the table button is handed the same pointer.
    TakeTable(tableCopyIndex);
    // Binding must come before the rows as well, because BuildRow shows the value that the
    // Listener's shared row already holds for an original.
    if (IsOriginal()) Listener.Sends().BindTable(Slot, OwnTable());
    switch (DisplayKind) {
        case kDisplayAverageMaxMin:
        case kDisplayMilliseconds:
            BuildAverageMaxMin();
            break;
        case kDisplaySingle:
        case kDisplayTenths:
            BuildSingle();
            break;
        case kDisplayText:
            BuildText();
            break;
        case kDisplayScale:
            BuildScale();
            break;
        // An unknown display kind leaves the box with its caption and no value widgets.
        default:
            break;
    }
    if (EvalKind == kEvalMain) BuildComparePanel();
}

EineEvalParameterGruppe::~EineEvalParameterGruppe() = default;

ParameterDescriptor EineEvalParameterGruppe::Descriptor() const {
    // The members go in by position, so this list must keep the field order of
    // ParameterDescriptor.
    return {Name, DisplayKind, EvalKind, ParameterType, EventType, Value, Min, Max, LiveValue};
}

// Returns a borrowed pointer; Listener.tables1 keeps ownership. The index is checked here because
// TakeTable stores one handed in by the caller without testing its upper bound. Null means the
// group has no table of its own.
Table* EineEvalParameterGruppe::OwnTable() const {
    if (TableCopyIndex < 0 || static_cast<size_t>(TableCopyIndex) >= kTableCopySlots) return nullptr;
    return Listener.tables1[static_cast<size_t>(TableCopyIndex)].get();
}

void EineEvalParameterGruppe::TakeTable(int tableCopyIndex) {
    if (!HasParameterTable(Descriptor())) return;
    // An index given by the caller means sharing a table that already sits in a slot, so no new
    // slot is used and edits through either group reach the same table.
    if (tableCopyIndex >= 0) {
        TableCopyIndex = tableCopyIndex;
        return;
    }
    Evaluation& e = *Listener.Analysis();
    ParameterTablePair* pair = e.FindParameterTable(TableNumber);
    // The pair is looked up first and loaded only if the evaluation does not hold it yet.
    if (pair == nullptr) pair = e.LoadParameterTable(TableNumber);
    const TableStore* store = Listener.Engine().Tables.get();
    // On a missing pair, a missing store or an index outside the store, the method leaves before
    // taking a slot, so ValueTableCopies still names the next one to use.
    if (pair == nullptr || store == nullptr || pair->Index < 0 || pair->Index >= store->TableCount()) return;
    const auto index = static_cast<size_t>(Listener.ValueTableCopies);
    if (index >= kTableCopySlots) return;
    // A copy a former window left in the slot goes once the slow thread cannot scale with it.
    std::unique_ptr<Table> old = std::move(Listener.tables1[index]);
    Listener.tables1[index] = std::make_unique<Table>(store->At(pair->Index));
    // The new table is already in the slot when the old one is handed over. After release() the
    // deletion lies with the retired callback alone.
    if (old != nullptr) GracePeriod::Instance().Retire([t = old.release()] { delete t; });
    // Raised only after a copy was made, which keeps the used slots consecutive.
    Listener.ValueTableCopies += 1;
    TableCopyIndex = static_cast<int>(index);
    // The last DELTA TIMES group built decides the table the evaluation scales with.
    if (ParameterType == 50) e.DeltaTimesTable = Listener.tables1[index].get();
}

// Builds one line of widgets and gives it its first value. rowIndex is 0, 1 or 2 for maximum,
// average and minimum, or -1 for the only row of a single-value group. wordOffset selects the word
// within the evaluation's value, separately from the place on screen. The caller owns the result.
std::unique_ptr<EinEvalEinzelParameter> EineEvalParameterGruppe::BuildRow(int rowIndex, int wordOffset) {
    SendRow* shared = nullptr;
    if (IsOriginal()) {
        // A single row passes -1 and so takes MinRow, the same as row 2; BuildSingle also files it
        // under MinRow.
        shared = rowIndex == 0 ? sends_.MaxRow : rowIndex == 1 ? sends_.AverageRow : sends_.MinRow;
    }
    auto row = std::make_unique<EinEvalEinzelParameter>(shared);
    EinEvalEinzelParameter& r = *row;
    QWidget* box = Field;
    UserDialogs& dialogs = Window.Dialogs();
    r.Group = this;
    r.RowIndex = rowIndex;
    r.WordOffset = wordOffset;
    r.IsAverageRow = rowIndex == 1 ? 1 : 0;
    r.IsSingleRow = rowIndex < 0 ? 1 : 0;
    r.Min = Min;
    r.Max = Max;
    // Two serial numbers are drawn, real before scaled, even for an original, whose numbers are
    // then replaced by those of the shared row. The counter thus advances equally in both cases.
    r.RealOutputId = Listener.CopySerial++;
    r.ScaledOutputId = Listener.CopySerial++;
    if (shared != nullptr) {
        r.RealOutputId = shared->RealOutputId;
        r.ScaledOutputId = shared->ScaledOutputId;
    }
    r.Value = EvaluationWord(*Listener.Analysis(), Value, wordOffset);
    // Without a word in the evaluation, the pointer goes to the row's own NoValue, so the edit
    // field below has something to bind to.
    if (r.Value == nullptr) r.Value = &r.NoValue;
    // Rows lie 20 pixels apart: index 0 at 33, 1 at 53 and 2 at 73. A single row takes the place
    // of the first.
    const int top = rowIndex >= 0 ? 33 + 20 * rowIndex : 33;
    static const char* const kNames[] = {"Max", "Average", "Min"};
    static const char* const kShort[] = {"Max", "Avg", "Min"};
    if (rowIndex >= 0)
        r.NameLabel = new EvalLabel(box, 50, 20, top + 2, 10, QString::fromLatin1(kNames[rowIndex]));
    // A tenths group binds its field to ShownTenths rather than to the evaluation's integer word,
    // which holds ten times the displayed number.
    if (DisplayKind == kDisplayTenths)
        r.RealField = new EvalTEdit(box, {.left = 60, .top = top}, &r.ShownTenths,
                                    {.minimum = Min, .maximum = Max}, this, dialogs);
    else
        r.RealField = new EvalTEdit(box, {.left = 60, .top = top}, r.Value, {.minimum = Min, .maximum = Max},
                                    this, dialogs);
    r.RealChannelField = new EvalTEdit(box, {.left = 140, .top = top}, &r.RealChannel,
                                       {.minimum = 1, .maximum = 16}, this, dialogs);
    r.RealControllerField = new EvalTEdit(box, {.left = 160, .top = top}, &r.RealController,
                                          {.minimum = 0, .maximum = 127}, this, dialogs);
    // The switch is given its two number fields, so they must exist first; SwitchClicked reads
    // channel and controller through them when an output is registered.
    r.RealSendButton =
        new ContrOnKnopf(box, this, r.RealControllerField, r.RealChannelField, &r.RealSend, top + 3, 110);
    r.ScaledField = new EvalTEdit(box, {.left = 235, .top = top}, &r.Scaled, {.minimum = 0, .maximum = 127},
                                  this, dialogs);
    r.Meter = new EvalMeter(box, top, 270);
    r.ScaledChannelField = new EvalTEdit(box, {.left = 355, .top = top}, &r.ScaledChannel,
                                         {.minimum = 1, .maximum = 16}, this, dialogs);
    r.ScaledControllerField = new EvalTEdit(box, {.left = 375, .top = top}, &r.ScaledController,
                                            {.minimum = 0, .maximum = 127}, this, dialogs);
    r.ScaledSendButton = new ContrOnKnopf(box, this, r.ScaledControllerField, r.ScaledChannelField,
                                          &r.ScaledSend, top + 3, 325);
    const std::string shortName = rowIndex >= 0 ? kShort[rowIndex] : "";
    // A switch and its channel and controller fields carry the same output number, which ties the
    // three to one output. The selector tells the value kinds apart: 1 for real, 2 for scaled, and
    // 3 for the diffusion switch built elsewhere.
    r.RealSendButton->ShortName = shortName;
    r.RealSendButton->OutputNumber = r.RealOutputId;
    r.RealSendButton->KindTextSelector = 1;
    r.ScaledSendButton->ShortName = shortName;
    r.ScaledSendButton->OutputNumber = r.ScaledOutputId;
    r.ScaledSendButton->KindTextSelector = 2;
    r.RealChannelField->OutputNumber = r.RealOutputId;
    r.RealControllerField->OutputNumber = r.RealOutputId;
    r.ScaledChannelField->OutputNumber = r.ScaledOutputId;
    r.ScaledControllerField->OutputNumber = r.ScaledOutputId;
    // The field for the signed distance exists for the original in the signed interval slot and
    // for copies of that type. Other rows leave it unset, which is why Recompute and ShowTexts
    // test for it.
    if (Slot == kSignedIntervalSlot || (Slot >= kEvalParameterSlots && ParameterType == kSignedIntervalType))
        r.SignedField = new EvalTEdit(box, {.left = 10, .top = top}, &r.SignedInterval,
                                      {.minimum = -127, .maximum = 127}, this, dialogs);
    // The scaled value from the moment the box is built (the Listener's row took it as its
    // table was bound); a duration row reads the evaluation's own scaled word.
    int32_t v = r.RealValue();
    if (shared != nullptr) {
        v = shared->Real.Load();
    } else if (v >= 0) {
        if (ParameterType == kSignedIntervalType && r.SignedField != nullptr) r.SignedInterval = v - 64;
        r.Scaled = r.ScaledOf(v);
    }
    // This has to come before ShowTexts, which reads it. A negative value counts as no value yet:
    // it is remembered, but the texts and the meter stay untouched.
    r.RealField->LastShownValue = v;
    if (v >= 0) r.ShowTexts();
    // The window gets a plain pointer without ownership. It stays good when the unique_ptr is
    // returned, because the row itself does not move, but must not be used after the group has
    // destroyed the row.
    if (static_cast<int>(Window.ValueFields.size()) < kMaxValueFields) Window.ValueFields.push_back(&r);
    return row;
}

void EineEvalParameterGruppe::BuildAverageMaxMin() {
    QWidget* box = Field;
    UserDialogs& dialogs = Window.Dialogs();
    new EvalLabel(box, 100, 20, 16, 108, QStringLiteral("Send Chan Cntr-Nr"));
    new EvalLabel(box, 220, 20, 16, 235, QStringLiteral("Scaled Values      Send Chan Cntr-Nr"));
    // Output numbers are drawn maximum, average, minimum.
    rows_[0] = BuildRow(0, 1);
    // Screen order and word order differ: the average is word 0, the maximum word 1 and the
    // minimum word 2. Each call therefore gives the row index and the offset separately, and the
    // calls must stay in this order to keep the output numbers.
    rows_[1] = BuildRow(1, 0);
    rows_[2] = BuildRow(2, 2);
    MaxRow = rows_[0].get();
    AverageRow = rows_[1].get();
    MinRow = rows_[2].get();
    auto* surpriseLabel = new EvalLabel(box, 40, 20, 25, 427, QStringLiteral("Average Can Surprise:"));
    surpriseLabel->WrapWords();
    SurpriseFactorField = new EvalTEdit(box, {.left = 479, .top = 73}, &SurpriseFactor,
                                        {.minimum = 0, .maximum = 127}, this, dialogs);
    SurpriseButton = new ContrOnKnopf(box, this, kSwitchSurprise, nullptr, nullptr, &CanSurprise, 53, 480);
    SurpriseButton->resize(SurpriseFactorField->width(), SurpriseButton->height());
    new EvalLabel(box, 40, 20, 76, 427, QStringLiteral("Factor:"));
    auto* brace = new EvalLabel(box, 50, 70, 20, 525, QStringLiteral("}"));
    QFont braceFont(QStringLiteral("TimesNew Roman"));
    braceFont.setPointSize(40);
    brace->setFont(braceFont);
    new EvalLabel(box, 220, 20, 26, 555, QStringLiteral("Scld. V.-Diffusion"));
    new EvalLabel(box, 220, 20, 46, 555, QStringLiteral("(Max-Min):"));
    new EvalLabel(box, 220, 20, 26, 652, QStringLiteral("Send Chan Cntr-Nr:"));
    // The place is measured from the right edge of the average row, so the rows have to be built
    // before this field.
    const int diffusionLeft = AverageRow->RightEdge + 234;
    DiffusionField = new EvalTEdit(box, {.left = diffusionLeft, .top = 43}, &Diffusion,
                                   {.minimum = 0, .maximum = 127}, this, dialogs);
    DiffusionChannelField = new EvalTEdit(box, {.left = 684, .top = 43}, &DiffusionChannel,
                                          {.minimum = 1, .maximum = 16}, this, dialogs);
    DiffusionControllerField = new EvalTEdit(box, {.left = 704, .top = 43}, &DiffusionController,
                                             {.minimum = 0, .maximum = 127}, this, dialogs);
    DiffusionSendButton =
        new ContrOnKnopf(box, this, DiffusionControllerField, DiffusionChannelField, &DiffusionSend, 45, 654);
    // The diffusion output uses the group's own SerialId, which for an original is the Listener's
    // DiffusionOutputId.
    DiffusionSendButton->OutputNumber = SerialId;
    DiffusionSendButton->KindTextSelector = 3;
    DiffusionChannelField->OutputNumber = SerialId;
    DiffusionControllerField->OutputNumber = SerialId;
    TableButton = new EvalTableEditKnopf(box, Window.Desktop, OwnTable(), 0, 41, 199);
    // The difference is worked out once the diffusion field exists, and only if the average row
    // has a value.
    if (AverageRow->RealValue() >= 0) UpdateDiffusionValue();
}

void EineEvalParameterGruppe::BuildSingle() {
    QWidget* box = Field;
    UserDialogs& dialogs = Window.Dialogs();
    if (ParameterType == kSignedIntervalType)
        new EvalLabel(box, 100, 20, 16, 10, QStringLiteral("Semitones: + 64: >>>"));
    if (DisplayKind == kDisplayTenths) {
        new EvalLabel(box, 70, 15, 18, 10, QStringLiteral("Notes per"));
        new EvalLabel(box, 70, 15, 35, 10, QStringLiteral("Second:"));
    }
    new EvalLabel(box, 100, 20, 16, 108, QStringLiteral("Send Chan Cntr-Nr"));
    new EvalLabel(box, 220, 20, 16, 235, QStringLiteral("Scaled Value        Send Chan Cntr-Nr"));
    // The row is filed as MinRow, the name under which Settings, ApplySettings and StoredRows find
    // the value of a single-row group.
    rows_[0] = BuildRow(-1, 0);
    MinRow = rows_[0].get();
    // The surprise parameter itself gets no surprise switch or factor, so SurpriseButton and
    // SurpriseFactorField are tested for null when settings are applied.
    if (ParameterType != kSurpriseType) {
        auto* surpriseLabel = new EvalLabel(box, 40, 20, 25, 427, QStringLiteral("Can Surprise:"));
        surpriseLabel->WrapWords();
        SurpriseFactorField = new EvalTEdit(box, {.left = 510, .top = 33}, &SurpriseFactor,
                                            {.minimum = 0, .maximum = 127}, this, dialogs);
        SurpriseButton =
            new ContrOnKnopf(box, this, kSwitchSurprise, nullptr, nullptr, &CanSurprise, 36, 480);
        SurpriseButton->resize(SurpriseFactorField->width(), SurpriseButton->height());
        new EvalLabel(box, 40, 20, 16, 510, QStringLiteral("Factor"));
    }
    TableButton = new EvalTableEditKnopf(box, Window.Desktop, OwnTable(),
                                         DisplayKind == kDisplayTenths ? 1 : 0, 35, 199);
}

// Returns a pointer to the evaluation's own shared text, not a copy. Null means that the value
// source has no text.
const SharedText<kSharedTextSize>* EineEvalParameterGruppe::Text() const {
    const Evaluation& e = *Listener.Analysis();
    switch (Value.source) {
        case EvalSource::TimeSignatureText:
            return &e.TimeSignatureText;
        case EvalSource::GeneralTonalRegion:
            return &e.GeneralTonalRegion;
        case EvalSource::LocalTonalRegion:
            return &e.LocalTonalRegion;
        case EvalSource::LastChordTonality:
            return &e.LastChordTonality;
        default:
            return nullptr;
    }
}

void EineEvalParameterGruppe::BuildText() {
    TextLabel = new EvalLabel(Field, 100, 40, 20, 58, QString());
    TextLabel->setFont(EvalFont(12));
    // The group is entered together with an empty string, matching the label, which also starts
    // empty.
    if (Window.TextDisplays.size() < kMaxTextDisplays) Window.TextDisplays.push_back({this, std::string()});
}

void EineEvalParameterGruppe::BuildScale() {
    QWidget* box = Field;
    static constexpr std::array<int, 5> kBlackLefts = {71, 92, 134, 155, 176};
    // Pitch class -> white key index (0..6) or black key index (10..14).
    static constexpr std::array<int, 12> kKeyOfClass = {0, 10, 1, 11, 2, 3, 12, 4, 13, 5, 14, 6};
    // White keys are 20 wide at a spacing of 21, which leaves a line of one pixel between them.
    // The black keys are created afterwards and so lie above them.
    for (int i = 0; i < 7; ++i) {
        auto* key = new QLabel(box);
        key->setGeometry(58 + 21 * i, 20, 20, 50);
        FillBackground(key, kWhite);
    }
    for (int left : kBlackLefts) {
        auto* key = new QLabel(box);
        key->setGeometry(left, 20, 15, 30);
        FillBackground(key, kBlack);
    }
    // Markers are stored by pitch class, with C as 0. Class 4 maps to white key 2, so its marker
    // starts at 58 + 42 + 6 = 106; class 3 maps to 11, black key 1, so its marker starts at 92 + 4
    // = 96.
    for (size_t c = 0; c < 12; ++c) {
        const int k = kKeyOfClass[c];
        auto* marker = new QLabel(box);
        if (k < 10) {
            marker->setGeometry(58 + 21 * k + 6, 59, 7, 7);
            // A marker starts in the colour of its key and is therefore invisible. WhiteKey
            // records which colour that is for the pitch class.
            FillBackground(marker, kWhite);
            WhiteKey[c] = 1;
        } else {
            marker->setGeometry(kBlackLefts[static_cast<size_t>(k - 10)] + 4, 39, 7, 7);
            FillBackground(marker, kBlack);
            WhiteKey[c] = 0;
        }
        marker->raise();
        ScaleMarkers[c] = marker;
    }
    Evaluation& e = *Listener.Analysis();
    new EvalLabel(box, 100, 20, 32, 220, QStringLiteral("Avoid Chromatics"));
    // This field and the switch below are bound to words of the evaluation itself, so there is no
    // setting in the group to synchronise; SwitchClicked returns early for that switch for the
    // same reason.
    DiscardPitchField = new EvalTEdit(box, {.left = 325, .top = 50}, &e.DiscardPitchAfter,
                                      {.minimum = 0, .maximum = 999}, this, Window.Dialogs());
    AvoidChromaticsButton =
        new ContrOnKnopf(box, this, kSwitchAvoidChromatics, nullptr, nullptr, &e.AvoidChromatics, 30, 325);
    AvoidChromaticsButton->resize(DiscardPitchField->width(), AvoidChromaticsButton->height());
    new EvalLabel(box, 120, 20, 52, 220, QStringLiteral("Discard Pitch After"));
    new EvalLabel(box, 120, 20, 52, 365, QStringLiteral("Notes"));
    // If several scale groups are built, the last one is the one the window keeps.
    Window.ScaleGroup = this;
}

void EineEvalParameterGruppe::BuildComparePanel() {
    const int width = Field->width() - 762;
    const int height = Field->height() - 12;
    ComparePanel = new EvalPanel(Field, width, height, 10, 760, QString());
    FillBackground(ComparePanel, kWhite);
    const bool three = DisplayKind == kDisplayAverageMaxMin || DisplayKind == kDisplayMilliseconds;
    // The taller boxes have two heading lines instead of one, so their controls start 20 pixels
    // lower.
    const int h = three ? 20 : 0;
    auto small = [](QLabel* l) {
        l->setFont(EvalFont(6));
        return l;
    };
    if (three) {
        small(new EvalLabel(ComparePanel, width - 10, 20, 7, 3, QStringLiteral("COMP./REPLACE       NOW")));
        small(new EvalLabel(ComparePanel, width - 10, 20, 18, 3, QStringLiteral("AVERG. WITH:      USING:")));
    } else {
        small(new EvalLabel(ComparePanel, width - 10, 20, 0, 3, QStringLiteral("COMP. WITH:    USING:")));
    }
    // A comparison switch with its label, its black frame and the mark inside; returns the
    // frame's bottom.
    const auto comparison = [&](ContrOnKnopf*& button, Relaxed<int32_t>* flag, QLabel*& mark,
                                const QString& name, int top, int labelTop, int labelHeight) {
        // The button and the mark come in by reference, so the calls below fill the group's
        // members directly. No channel or controller field is given, which is how SwitchClicked
        // tells a comparison switch from a value send.
        button = new ContrOnKnopf(ComparePanel, this, nullptr, nullptr, flag, top, 35);
        button->resize(button->width(), 15);
        small(new EvalLabel(ComparePanel, 22, labelHeight, labelTop, 3, name));
        auto* frame = new QLabel(ComparePanel);
        frame->setGeometry(69, top, 17, 14);
        FillBackground(frame, kBlack);
        mark = new QLabel(ComparePanel);
        // The mark is one pixel smaller than the black frame on each side, so the frame shows as a
        // thin border.
        mark->setGeometry(70, top + 1, 15, 12);
        FillBackground(mark, kWhite);
        // QRect::bottom() is the last row inside the rectangle, so one is added. A frame at 32
        // with height 14 ends at 45, and the result is 46.
        return frame->geometry().bottom() + 1;
    };
    int lowestFrameBottom =
        comparison(AuxButton, &CompareWithAux, AuxMark, QStringLiteral("AUX"), h + 12, h + 16, 20);
    // The LAST comparison needs a live value source. Without one, PaintLastMark and SetSwitch find
    // no widget and do nothing to the screen.
    if (LiveValue.source != EvalSource::None)
        lowestFrameBottom =
            comparison(LastButton, &CompareWithLast, LastMark, QStringLiteral("LAST"), h + 27, h + 31, 15);
    // The label starts five pixels below the lowest frame. In a 98 pixel box with both switches,
    // the LAST frame runs from 47 to 61, so the label starts at 66 and gets 86 - 66 = 20 pixels.
    const int top = lowestFrameBottom + 5;
    CompareLabel = new EvalLabel(ComparePanel, width - 5, height - top, top, 2, QString());
    CompareLabel->setFont(EvalFont(6));
    CompareLabel->setWordWrap(true);
}

void EineEvalParameterGruppe::PaintAuxMark(TColor c) {
    // The colour is remembered even if there is no mark, so ShowMarks does not see a change again
    // on its next call.
    AuxMarkColour = c;
    if (AuxMark != nullptr) FillBackground(AuxMark, c);
}

void EineEvalParameterGruppe::PaintLastMark(TColor c) {
    LastMarkColour = c;
    if (LastMark != nullptr) FillBackground(LastMark, c);
}

// An original shows the diffusion the Listener keeps in the shared record; otherwise it is
// computed here. Scaled values of 90 and 40 give 50, while a scaled maximum below the scaled
// minimum gives 0. Groups without both outer rows leave at once.
void EineEvalParameterGruppe::UpdateDiffusionValue() {
    if (!HasDiffusion() || MaxRow == nullptr || MinRow == nullptr) return;
    if (!IsOriginal()) Diffusion = std::max(0, MaxRow->Scaled.Load() - MinRow->Scaled.Load());
    DiffusionField->ShowText(QString::number(Diffusion.Load()));
    DiffusionField->LastShownValue = Diffusion;
}

// Repaints only where the colour differs from the remembered one, which avoids needless work on
// repeated calls. The partner is painted from this group's flags, not from its own.
void EineEvalParameterGruppe::ShowMarks() {
    const TColor aux = AuxTriggered.Load() != 0 ? kMarkFired : kWhite;
    const TColor last = LastTriggered.Load() != 0 ? kMarkFired : kWhite;
    if (aux != AuxMarkColour) PaintAuxMark(aux);
    if (last != LastMarkColour) PaintLastMark(last);
    if (CopyPartner == nullptr) return;
    if (CopyPartner->AuxMarkColour != aux) CopyPartner->PaintAuxMark(aux);
    if (CopyPartner->LastMarkColour != last) CopyPartner->PaintLastMark(last);
}

bool EineEvalParameterGruppe::AnySendOn() const {
    // Groups with fewer than three rows leave null entries here. The diffusion switch counts as a
    // send too.
    for (const EinEvalEinzelParameter* r : Rows())
        if (r != nullptr && (r->RealSend.Load() != 0 || r->ScaledSend.Load() != 0)) return true;
    return DiffusionSend.Load() != 0;
}

void EineEvalParameterGruppe::SwitchClicked(ContrOnKnopf& b) {
    if (b.Kind == kSwitchAvoidChromatics) return;
    // Comparison and surprise switches have no channel field, so only switches that send a value
    // go on to the output handling below.
    const bool valueSend = b.Kind == kSwitchSend && b.ChannelField != nullptr;
    if (!valueSend) {
        // Surprise and comparison switches only reach the copy.
        if (CopyPartner != nullptr && Syncing == 0) Window.SyncParameterCopy(this, CopyPartner);
        return;
    }
    // The bound word must already hold the new state when this is called, since it decides between
    // adding and removing an output.
    const bool on = b.Bound->Load() != 0;
    {
        // The inner block ends the wait cursor before the partner is synchronised.
        WaitCursor wait;
        if (on) {
            const int32_t slot = Listener.AddParameterOutput(b.OutputNumber, b.OutputName(),
                                                             b.ChannelField->BoundInt()->Load(),
                                                             b.ControllerField->BoundInt()->Load());
            if (slot >= 0 && Window.ParameterOutputAdded) Window.ParameterOutputAdded(b.OutputNumber, slot);
            // The first send switched on creates the copy. CopyPartner is therefore tested again
            // below, as it may have been set by this call.
            if (CopyPartner == nullptr) Window.CreateParameterCopy(Slot);
        }
    }
    // A nonzero Syncing stops the change from being passed on again while a synchronisation is
    // running; without it two partners could keep triggering each other.
    if (CopyPartner != nullptr && Syncing == 0) Window.SyncParameterCopy(this, CopyPartner);
    // The output is switched off only by the group that is not a copy, and only when its last send
    // goes off. With real and scaled both on, clicking scaled off stops here, and clicking real
    // off afterwards goes through.
    if (!on && !AnySendOn() && CopyPartner != nullptr && IsCopy == 0) {
        Listener.SwitchOffParameterOutput(b.OutputNumber);
        if (Window.ParameterOutputSwitchedOff) Window.ParameterOutputSwitchedOff(b.OutputNumber);
    }
}

void EineEvalParameterGruppe::OutputTextChanged(int32_t n, const std::string& text, bool isChannel) {
    Listener.SetParameterOutputHint(n, text, isChannel);
}

// The typed number is already in the bound word; what remains is to bring the partner into line,
// unless the change came from a synchronisation.
void EineEvalParameterGruppe::FieldTyped() {
    if (CopyPartner != nullptr && Syncing == 0) Window.SyncParameterCopy(this, CopyPartner);
}

namespace {
// Rows in the save image's order: Min, Max, Average.
std::array<EinEvalEinzelParameter*, 3> StoredRows(const EineEvalParameterGruppe& g) {
    // Settings and ApplySettings both index through this list, so its order must stay the same for
    // stored settings to return to their own rows. A single row sits at index 0.
    return {g.MinRow, g.MaxRow, g.AverageRow};
}
}  // namespace

EvalParameterSettings EineEvalParameterGruppe::Settings() const {
    EvalParameterSettings s;
    const auto rows = StoredRows(*this);
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row the group does not have keeps the default entry of EvalParameterSettings.
        if (rows[i] == nullptr) continue;
        const EinEvalEinzelParameter& r = *rows[i];
        s.Rows[i] = {r.RealSend,   r.RealChannel,   r.RealController,
                     r.ScaledSend, r.ScaledChannel, r.ScaledController};
    }
    s.CanSurprise = CanSurprise;
    s.SurpriseFactor = SurpriseFactor;
    s.DiffusionSend = DiffusionSend;
    s.DiffusionChannel = DiffusionChannel;
    s.DiffusionController = DiffusionController;
    s.CompareWithAux = CompareWithAux;
    s.CompareWithLast = CompareWithLast;
    return s;
}

namespace {
void ShowNumber(EvalTEdit* f, Relaxed<int32_t>& bound, int32_t v, int lo, int hi) {
    // Stored numbers are brought into range, not rejected: a controller of 200 becomes 127 and a
    // channel of 0 becomes 1. The word is set even if there is no field to show it.
    bound = std::clamp(v, lo, hi);
    if (f != nullptr) f->TypeText(QString::number(bound.Load()));
}
// A switch takes a stored state; switching on acts as a click does.
void SetSwitch(ContrOnKnopf* b, int32_t v) {
    if (b == nullptr) return;
    const int32_t want = v != 0 ? 1 : 0;
    // A switch already in the wanted state is only redrawn. Clicking it would run the output
    // handling a second time.
    if (b->Bound->Load() == want) {
        b->ShowState();
        return;
    }
    // The checked state is set first, so that Click acts on the new state.
    b->setChecked(want == 1);
    b->Click();
}
}  // namespace

// Numbers are restored before the switches that use them. Switching a send on registers its output
// with the channel and controller held at that moment, so the reverse order would register the old
// ones.
void EineEvalParameterGruppe::ApplySettings(const EvalParameterSettings& s) {
    const auto rows = StoredRows(*this);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == nullptr) continue;
        EinEvalEinzelParameter& r = *rows[i];
        const EvalRowSettings& v = s.Rows[i];
        ShowNumber(r.RealChannelField, r.RealChannel, v.RealChannel, 1, 16);
        ShowNumber(r.RealControllerField, r.RealController, v.RealController, 0, 127);
        ShowNumber(r.ScaledChannelField, r.ScaledChannel, v.ScaledChannel, 1, 16);
        ShowNumber(r.ScaledControllerField, r.ScaledController, v.ScaledController, 0, 127);
        SetSwitch(r.RealSendButton, v.RealSend);
        SetSwitch(r.ScaledSendButton, v.ScaledSend);
    }
    // A factor that is not finite or lies outside 0 to 127 is ignored and the present one stays,
    // unlike the channel and controller numbers, which are clamped.
    if (SurpriseFactorField != nullptr && std::isfinite(s.SurpriseFactor) && s.SurpriseFactor >= 0.0 &&
        s.SurpriseFactor <= 127.0) {
        SurpriseFactor = s.SurpriseFactor;
        SurpriseFactorField->ShowText(EvalTEdit::GeneralText(s.SurpriseFactor));
    }
    if (HasDiffusion()) {
        ShowNumber(DiffusionChannelField, DiffusionChannel, s.DiffusionChannel, 1, 16);
        ShowNumber(DiffusionControllerField, DiffusionController, s.DiffusionController, 0, 127);
    }
    // Groups lack some of these switches, depending on their kind; SetSwitch skips a null one. The
    // diffusion send comes after its channel and controller were set above.
    SetSwitch(SurpriseButton, s.CanSurprise);
    SetSwitch(DiffusionSendButton, s.DiffusionSend);
    SetSwitch(AuxButton, s.CompareWithAux);
    SetSwitch(LastButton, s.CompareWithLast);
}

}  // namespace zelvo
