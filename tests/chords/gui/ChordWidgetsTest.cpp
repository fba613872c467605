// The chords editor's widgets on a real window: what a typed text does to the bound value,
// dragging, the bars and the YES/NO switch.
#include <QApplication>
#include <QFocusEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ChordsWidgets.h"
#include "DatPlayMidiChords.h"
#include "HintTimes.h"
#include "Knoepfe.h"
#include "NumberFormat.h"
#include "RoomFixture.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

// The fields of the chords editor's first boxes on one window, bound as the editor binds them.
struct FieldRig {
    // Links the fields after the members below are built, since each link is an address of another
    // member. Partners point at each other, so an edit in either field can check or move the other
    // one. Lower and upper share one lock flag.
    FieldRig() {
        lower.Partner = &upper;
        upper.Partner = &lower;
        lower.Lock = upper.Lock = &lock;
        count.Partner = &melody;
        melody.Partner = &count;
        // Both callbacks raise the same counter, so a test reads the sum of what the count and the
        // melody voice asked for. They capture this, so the rig has to stay where it was built.
        count.RebuildVoiceRows = melody.RebuildVoiceRows = [this] { ++rebuilds; };
    }
    ScriptedDialogs dialogs;
    // Declared before the fields because members are destroyed in reverse order: each field then
    // leaves its parent before the window goes. The other way round, the window would delete child
    // widgets that are members of the rig.
    QWidget window;
    // The count, melody and rest fields bind to members of this rule set, so it has to be built
    // before them. The tests rely on what it starts with: 4 voices, melody voice 0 and a rest
    // limit of 1000.
    AkkordProduktionsRegeln rules{nullptr, kChordRulesMidiChords, nullptr};
    // The start values behind the tables below: 3 and 7 leave room for a refused 9 in the minimum
    // and a refused 2 in the maximum as long as the lock is 0.
    Relaxed<int32_t> min{3}, max{7}, lock{0}, transpose{0};
    int rebuilds = 0;
    ChordsTEdit lower{
        &window, {.left = 175, .top = 24}, &min, {.minimum = 0, .maximum = 127}, ChordsTEdit::kLowerField, 0,
        dialogs};
    ChordsTEdit upper{
        &window, {.left = 175, .top = 2}, &max, {.minimum = 0, .maximum = 127}, ChordsTEdit::kUpperField, 0,
        dialogs};
    ChordsTEdit count{&window,
                      {.left = 120, .top = 25},
                      ChordsBoundInt(&rules, &AkkordProduktionsRegeln::VoiceCount),
                      {.minimum = 1, .maximum = 20},
                      ChordsTEdit::kVoiceCount,
                      0,
                      dialogs};
    // The limits are those of the shown number, 1 to 4, while the rule set stores the voice from
    // 0. The upper limit belongs to a count of 4 and has to follow when the count changes.
    ChordsTEdit melody{&window,
                       {.left = 120, .top = 60},
                       ChordsBoundInt(&rules, &AkkordProduktionsRegeln::MelodyVoice),
                       {.minimum = 1, .maximum = 4},
                       ChordsTEdit::kMelodyVoice,
                       0,
                       dialogs};
    ChordsTEdit rest{&window,
                     {.left = 140, .top = 280},
                     ChordsBoundInt(&rules, &AkkordProduktionsRegeln::RestLimitMs),
                     {.minimum = 1, .maximum = 10000},
                     ChordsTEdit::kPlainValue,
                     0,
                     dialogs};
    // The 1 before the dialogs asks for a plus sign in front of a positive value; the other fields
    // of the rig pass 0.
    ChordsTEdit shift{&window,
                      {.left = 10, .top = 2},
                      &transpose,
                      {.minimum = -12, .maximum = 12},
                      ChordsTEdit::kPlainValue,
                      1,
                      dialogs};
};

// The values index the array in FieldOf, so both have to keep the same order.
enum Field { kLower, kUpper, kCount, kMelody, kRest, kShift };

ChordsTEdit& FieldOf(FieldRig& r, Field f) {
    ChordsTEdit* fields[] = {&r.lower, &r.upper, &r.count, &r.melody, &r.rest, &r.shift};
    return *fields[f];
}

// Reads through the field's own binding, so one table can cover plain values and members of the
// rule set alike.
int32_t BoundOf(FieldRig& r, Field f) {
    return FieldOf(r, f).BoundInt().Load();
}

// A typed text ends in one of three ways: it is applied, it is refused and the old text comes back
// without a word, or it is refused with a message. Text that is no number gets the message; a
// number outside the limits does not.
TEST(ChordWidgetsTest, ATypedTextIsCheckedByTheFieldsRulesAndAppliedOrRefused) {
    // The bound value and the shown text are checked apart because they may differ: the melody
    // field shows 4 and stores 3, and the rest limit shows 2500.7 and stores 2500.
    struct Case {
        const char* what;
        bool locked;
        Field field;
        const char* typed;
        int32_t bound;      // the field's bound value afterwards
        const char* shown;  // the field's text afterwards
        bool message;       // "This is for numbers"
    };
    // The same 9 in the minimum is refused against a maximum of 7 but accepted under the lock,
    // where the partner may move along. The 1e20 row needs the limits checked before the
    // conversion to int32_t, since converting a float outside that range is undefined.
    const Case cases[] = {
        {"a minimum within its maximum", false, kLower, "5", 5, "5", false},
        {"a minimum above the maximum", false, kLower, "9", 3, "3", false},
        {"a maximum below the minimum", false, kUpper, "2", 7, "7", false},
        {"locked, the minimum above the maximum", true, kLower, "9", 9, "9", false},
        {"beyond the limits", false, kUpper, "128", 7, "7", false},
        {"a lone minus waits", false, kShift, "-", 0, "-", false},
        {"a lone plus waits", false, kShift, "+", 0, "+", false},
        {"a signed number", false, kShift, "-5", -5, "-5", false},
        {"a letter", false, kShift, "x", 0, "0", true},
        {"a lone minus where no negative is allowed", false, kLower, "-", 3, "3", true},
        {"the melody voice, shown from 1", false, kMelody, "4", 3, "4", false},
        {"the melody voice above the count", false, kMelody, "5", 0, "1", false},
        {"the rest limit takes a float, truncated", false, kRest, "2500.7", 2500, "2500.7", false},
        {"a letter in the rest limit", false, kRest, "a", 1000, "1000", true},
        {"the rest limit above its maximum", false, kRest, "99999", 1000, "1000", false},
        {"the rest limit far beyond the int range", false, kRest, "1e20", 1000, "1000", false},
        {"the rest limit below its minimum", false, kRest, "0", 1000, "1000", false},
    };
    for (const Case& c : cases) {
        // A new rig per case, so a value accepted in one row does not become the start value of
        // the next.
        FieldRig r;
        r.lock = c.locked ? 1 : 0;
        FieldOf(r, c.field).TypeText(QString::fromLatin1(c.typed));
        EXPECT_EQ(BoundOf(r, c.field), c.bound) << c.what;
        EXPECT_EQ(FieldOf(r, c.field).text(), QString::fromLatin1(c.shown)) << c.what;
        // Stops the test on a wrong count, because the lines below read shown[0], which must not
        // be touched on an empty list.
        ASSERT_EQ(r.dialogs.shown.size(), c.message ? 1u : 0u) << c.what;
        if (c.message) {
            EXPECT_EQ(r.dialogs.shown[0].text, "This is for numbers") << c.what;
            EXPECT_EQ(r.dialogs.shown[0].title, "") << c.what;
        }
    }
}

// The three texts go into one field, so a refusal must leave it able to take the next number.
// -3000000000 lies below the int32_t range, and 10000 is the upper limit itself, which still
// counts as allowed.
TEST(ChordWidgetsTest, TheRestLimitStoresOnlyNumbersWithinItsLimits) {
    FieldRig r;
    r.rest.TypeText(QStringLiteral("99999"));
    EXPECT_EQ(r.rules.RestLimitMs, 1000);
    r.rest.TypeText(QStringLiteral("-3000000000"));
    EXPECT_EQ(r.rules.RestLimitMs, 1000);
    r.rest.TypeText(QStringLiteral("10000"));
    EXPECT_EQ(r.rules.RestLimitMs, 10000);
}

// With the lock on, a maximum of 2 is accepted although the minimum stood at 3, and the minimum
// follows to 2. Without the lock the same text is refused.
TEST(ChordWidgetsTest, TheLockedPairMovesTogetherAndTheVoiceCountCarriesTheMelodyField) {
    FieldRig r;
    r.lock = 1;
    r.upper.TypeText(QStringLiteral("2"));
    EXPECT_EQ(r.lower.text(), QStringLiteral("2"));
    EXPECT_EQ(r.min.Load(), 2);
    EXPECT_EQ(r.max.Load(), 2);

    // A shown 4 stores voice 3, which no longer exists once the count is 3. The count therefore
    // pulls the melody field back to 3, stored as 2, and lowers its maximum and its hint as well.
    r.melody.TypeText(QStringLiteral("4"));
    r.count.TypeText(QStringLiteral("3"));
    EXPECT_EQ(r.rules.VoiceCount, 3);
    EXPECT_EQ(r.rules.PairCount, 2);
    EXPECT_EQ(r.melody.text(), QStringLiteral("3"));
    EXPECT_EQ(r.rules.MelodyVoice, 2);
    EXPECT_EQ(r.melody.Max(), 3);
    EXPECT_EQ(r.melody.toolTip(), QStringLiteral("1 ... 3"));
    // Only one of the two melody rebuilds comes from typing; the other comes from the count
    // pulling the melody voice from 4 down to 3.
    EXPECT_EQ(r.rebuilds, 3);  // the melody voice twice, the count once
    // The count has to be raised first: it lifts the melody field's maximum from 3 to 6, without
    // which the 6 typed next would be refused.
    r.count.TypeText(QStringLiteral("6"));
    r.melody.TypeText(QStringLiteral("6"));
    EXPECT_EQ(r.rules.MelodyVoice, 5);
}

TEST(ChordWidgetsTest, FieldsShowTheirValueHintAndSignAndLeavingRestoresTheAcceptedText) {
    FieldRig r;
    EXPECT_EQ(r.melody.text(), QStringLiteral("1"));  // voice 0, shown from 1
    EXPECT_EQ(r.rest.toolTip(), QStringLiteral("1 ... 10000"));
    EXPECT_EQ(r.rest.width(), 45);
    EXPECT_EQ(r.lower.width(), 40);
    EXPECT_EQ(r.count.font().pointSize(), 12);
    EXPECT_EQ(r.lower.font().pointSize(), 8);
    // These values are declared before the fields bound to them, so they outlive them.
    Relaxed<int32_t> up{4};
    // -1 lies within -12 to 12 and is still shown as a dash, not as a number.
    Relaxed<int32_t> unset{-1};
    // Building a field on 200 with a maximum of 127 corrects the bound value too, not just the
    // text.
    Relaxed<int32_t> tooHigh{200};
    ChordsTEdit plus(&r.window, {.left = 0, .top = 0}, &up, {.minimum = -12, .maximum = 12},
                     ChordsTEdit::kPlainValue, 1, r.dialogs);
    ChordsTEdit dash(&r.window, {.left = 0, .top = 0}, &unset, {.minimum = -12, .maximum = 12},
                     ChordsTEdit::kPlainValue, 0, r.dialogs);
    ChordsTEdit clamped(&r.window, {.left = 0, .top = 0}, &tooHigh, {.minimum = 0, .maximum = 127},
                        ChordsTEdit::kPlainValue, 0, r.dialogs);
    // A field with an empty binding shows 129, which is not cut to its maximum of 127.
    ChordsTEdit none(&r.window, {.left = 0, .top = 0}, ChordsBoundInt(), {.minimum = 0, .maximum = 127},
                     ChordsTEdit::kPlainValue, 0, r.dialogs);
    EXPECT_EQ(plus.text(), QStringLiteral("+4"));
    EXPECT_EQ(dash.text(), QStringLiteral(" - "));
    EXPECT_EQ(clamped.text(), QStringLiteral("127"));
    EXPECT_EQ(tooHigh.Load(), 127);
    EXPECT_EQ(none.text(), QStringLiteral("129"));

    r.shift.TypeText(QStringLiteral("5"));
    // The window is not shown here, so no real focus change would come. The event is sent by hand;
    // sendEvent delivers it before returning, so the text can be read on the next line. Leaving
    // rewrites the typed 5 as +5 and keeps the value.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&r.shift, &leave);
    EXPECT_EQ(r.shift.text(), QStringLiteral("+5"));
    EXPECT_EQ(r.transpose.Load(), 5);

    // A field may also be bound to a double. It gets the wider 45 pixels that the rest limit has,
    // and a refused letter leaves the value as it was.
    Relaxed<double> speed{1.0};
    ChordsTEdit floating(&r.window, {.left = 0, .top = 0}, &speed, {.minimum = 0, .maximum = 1000},
                         ChordsTEdit::kPlainValue, 0, r.dialogs);
    EXPECT_EQ(floating.text(), GeneralNumberText(1.0));
    EXPECT_EQ(floating.width(), 45);
    floating.TypeText(QStringLiteral("x"));
    EXPECT_EQ(speed.Load(), 1.0);
    EXPECT_EQ(r.dialogs.shown.back().text, "This is for numbers");
}

// CaptureValue notes the start value and ApplyDragDelta adds the change to it, so the capture has
// to come first.
TEST(ChordWidgetsTest, DraggingMovesTheValueWithinItsLimitsAndTheVoiceCountByTwoAtMost) {
    FieldRig r;
    struct Case {
        Field field;
        int change;
        int32_t bound;
    };
    // 7 + 200 is cut to the limit 127, but 3 + 100 stays within 127 and is refused for exceeding
    // the maximum of 7, so the minimum keeps its 3. The count of 4 goes to 6 or 2 however far the
    // drag. The melody voice goes from 0 to 2, although its limit would let it reach 3.
    const Case cases[] = {
        {kLower, 2, 5},  {kUpper, 200, 127}, {kLower, -100, 0}, {kLower, 100, 3},
        {kCount, 10, 6}, {kCount, -10, 2},   {kMelody, 9, 2},
    };
    for (const Case& c : cases) {
        FieldRig rig;
        ChordsTEdit& f = FieldOf(rig, c.field);
        f.CaptureValue();
        f.ApplyDragDelta(c.change);
        EXPECT_EQ(BoundOf(rig, c.field), c.bound) << c.field << " " << c.change;
    }
    // On a double one unit of the drag is a tenth: 2.0 + 13 * 0.1 = 3.3, shown with one decimal.
    Relaxed<double> speed{2.0};
    ChordsTEdit floating(&r.window, {.left = 0, .top = 0}, &speed, {.minimum = 0, .maximum = 10},
                         ChordsTEdit::kPlainValue, 0, r.dialogs);
    floating.CaptureValue();
    floating.ApplyDragDelta(13);
    EXPECT_EQ(floating.text(), FixedDecimalsText(3.3, 1));
    EXPECT_DOUBLE_EQ(speed.Load(), 3.3);
}

// A bar's position is 127 minus its value, so 100 stands at 27 and 20 at 107. Moving one bar past
// the other drags the partner along to the same value.
TEST(ChordWidgetsTest, TheDissonanceBarsShowTheInverseAndKeepMaximumAboveMinimum) {
    QWidget window;
    Relaxed<int32_t> lock{0}, maxDiss{100}, minDiss{20};
    ChordsDissonanzBar upper(&window, &lock, -1, &maxDiss, 40, 75);
    ChordsDissonanzBar lower(&window, &lock, -1, &minDiss, 40, 10);
    upper.Partner = &lower;
    lower.Partner = &upper;
    // Tells the lower bar which side of the pair it guards; it has to be set before a bar moves,
    // since the two sides push in opposite directions.
    lower.IsMinimum = true;
    EXPECT_EQ(upper.value(), 27);
    EXPECT_EQ(lower.value(), 107);
    EXPECT_EQ(upper.size(), QSize(31, 80));
    upper.setValue(117);  // the maximum down to 10 pulls the minimum with it
    EXPECT_EQ(maxDiss.Load(), 10);
    EXPECT_EQ(minDiss.Load(), 10);
    lower.setValue(7);  // the minimum up to 120 pushes the maximum
    EXPECT_EQ(maxDiss.Load(), 120);
    EXPECT_EQ(minDiss.Load(), 120);
    // With the lock on, the partner takes the same position even where the order of the two is not
    // at stake: both go to 127 - 50 = 77.
    lock = 1;
    upper.setValue(50);
    EXPECT_EQ(lower.value(), 50);
    EXPECT_EQ(maxDiss.Load(), 77);
    EXPECT_EQ(minDiss.Load(), 77);
}

// The bars' handles are as long as the bars ask: 20 on a dissonance bar, 15 on a priority bar.
TEST(ChordWidgetsTest, TheBarsHandlesHaveTheirOwnLength) {
    // Comes before the bars are built; the wake-up delay read through each bar's style at the end
    // must then still be 0.
    SetHintTimes();
    QWidget window;
    Relaxed<int32_t> lock{0}, value{64};
    Relaxed<float> weight{1.0f};
    ChordsDissonanzBar vertical(&window, &lock, -1, &value, 40, 75);
    // The box belongs to the window and the second bar to the box, so Qt deletes both with the
    // window. The first bar is a local declared after the window and goes before it.
    auto* box = new EinChordSettingsFeld(&window, 320, 200, 10, 430, QStringLiteral(" Priorities: "));
    auto* horizontal = new ChordsDissonanzBar(box, 0, &weight, 53, 25);
    horizontal->resize(150, 31);
    const struct {
        ChordsDissonanzBar* bar;
        int length;
    } cases[] = {{&vertical, 20}, {horizontal, 15}};
    for (const auto& c : cases) {
        // The slider's own function for filling this option is protected, so the test copies the
        // bar's state into it by hand before asking the style for the handle.
        QStyleOptionSlider option;
        option.initFrom(c.bar);
        option.orientation = c.bar->orientation();
        option.minimum = c.bar->minimum();
        option.maximum = c.bar->maximum();
        option.sliderPosition = c.bar->value();
        option.tickPosition = c.bar->tickPosition();
        option.subControls = QStyle::SC_SliderHandle;
        const QRect handle =
            c.bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, c.bar);
        // The length is measured along the direction of travel: the height on a vertical bar, the
        // width on a horizontal one.
        EXPECT_EQ(c.bar->orientation() == Qt::Vertical ? handle.height() : handle.width(), c.length)
            << c.length;
        // A hint still comes at once, as the program's others do.
        EXPECT_EQ(c.bar->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, c.bar), 0);
    }
}

// The middle, 64, weighs 1. Half of it weighs a half, while the upper end reaches 10, so the upper
// half climbs far more steeply.
TEST(ChordWidgetsTest, PriorityBarsWeighTheirPositionAndPullTheOthersBelowTheHeldOne) {
    const std::pair<int, float> weights[] = {{0, 0.0f}, {32, 0.5f}, {64, 1.0f}, {127, 10.0f}};
    for (const auto& [position, weight] : weights)
        EXPECT_FLOAT_EQ(ChordsDissonanzBar::WeightOfPosition(position), weight) << position;

    QWidget window;
    auto* box = new EinChordSettingsFeld(&window, 320, 200, 10, 430, QStringLiteral(" Priorities: "));
    std::array<Relaxed<float>, 5> w{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::array<ChordsDissonanzBar*, 5> bars{};
    // The index given to each bar is the number that HeldBar later names.
    for (int i = 0; i < 5; ++i)
        bars[static_cast<size_t>(i)] =
            new ChordsDissonanzBar(box, i, &w[static_cast<size_t>(i)], 53 + 50 * i, 25);
    // A weight of 1 puts the bar at 64. The hint counts from the other end, 127 - 64 = 63, and at
    // position 100 it reads 27.
    EXPECT_EQ(bars[0]->value(), 64);
    EXPECT_EQ(bars[0]->toolTip(), QStringLiteral("63"));
    EXPECT_EQ(box->HeldBar, -1);
    bars[1]->setValue(100);
    bars[2]->setValue(90);  // nothing held yet: nothing pulled
    EXPECT_EQ(bars[1]->value(), 100);
    EXPECT_EQ(bars[1]->toolTip(), QStringLiteral("27"));
    EXPECT_FLOAT_EQ(w[1].Load(), ChordsDissonanzBar::WeightOfPosition(100));
    // Leaving a bar that stands above the middle makes it the held one; moving it alone did not.
    bars[1]->BarExit();
    EXPECT_EQ(box->HeldBar, 1);
    // With bar 1 held, raising bar 3 pulls bar 2 from 90 down to the middle, and its weight back
    // to 1. The held bar gives way less: it may keep 191 less the moved bar's position, so at a
    // full 127 it would stand at 64.
    bars[3]->setValue(120);
    EXPECT_EQ(bars[2]->value(), 64);
    EXPECT_EQ(bars[1]->value(), 71);  // 191 - 120
    EXPECT_EQ(bars[3]->value(), 120);
    EXPECT_FLOAT_EQ(w[2].Load(), 1.0f);
    // 30 lies below the middle, so leaving bar 0 keeps bar 1 as the held one.
    bars[0]->setValue(30);
    bars[0]->BarExit();  // at or below the middle it is not held
    EXPECT_EQ(box->HeldBar, 1);
}

TEST(ChordWidgetsTest, TheSwitchTogglesItsFlagAndTheActiveButtonItsModulesFlag) {
    QWidget window;
    Relaxed<int32_t> flag{0};
    // The last two numbers are top and left, in that order, and the button sits 2 pixels above the
    // given top: 97 and 165 become y 95 and x 165.
    ChordsSetbutton b(&window, 20, 5, &flag, 97, 165);
    EXPECT_EQ(b.geometry(), QRect(165, 95, 20, 20));
    EXPECT_EQ(b.text(), QStringLiteral("NO"));
    b.click();
    EXPECT_EQ(flag.Load(), 1);
    EXPECT_EQ(b.text(), QStringLiteral("YES"));
    EXPECT_TRUE(b.font().bold());
    EXPECT_EQ(b.palette().color(QPalette::ButtonText), ToQColor(kRed));
    b.click();
    EXPECT_EQ(flag.Load(), 0);
    EXPECT_EQ(b.text(), QStringLiteral("NO"));

    // No panel is set on this button, so a click changes just the flag and the button's own text.
    // A flag of 1 shows the first text, 0 the second.
    std::atomic<int32_t> active{1};
    ChordsAktivMuteKnopf a(&window, 0, QStringLiteral("Active"), QStringLiteral("Thru"), 180, 30, 10,
                           &active);
    EXPECT_EQ(a.text(), QStringLiteral("Active"));
    EXPECT_EQ(a.GroupIndex, 2);
    EXPECT_EQ(a.height(), 20);
    a.click();
    EXPECT_EQ(active.load(), 0);
    EXPECT_EQ(a.text(), QStringLiteral("Thru"));
}

// An output kept by a test: one wire or none, and a log of what the switch asked for.
class LoggedOutput : public OutputRole {
public:
    // Keeps a reference, so the log has to outlive the switch that owns this output.
    explicit LoggedOutput(std::vector<std::string>& log) : log_(log) {}
    int32_t StoredOutput() const override { return number; }
    void StoreOutput(int32_t n) override { number = n; }
    bool Unwired(int32_t /*n*/) const override { return !wired; }
    // Returns the new number without storing it; that a later StoredOutput gives 5 shows that the
    // switch stored it.
    int32_t MakeOutput() override {
        log_.push_back("make");
        return 5;
    }
    // Leaves the number alone, so a stored 0 after a deletion is the switch's own doing.
    void DeleteOutput(int32_t n) override { log_.push_back("delete " + std::to_string(n)); }
    void RenewRoomHint() override { log_.push_back("hint"); }
    int32_t number = 0;
    bool wired = false;

private:
    std::vector<std::string>& log_;
};

// Switched on, the switch makes its output once; switched off, it asks before deleting an
// unwired one and leaves a wired one alone.
TEST(ChordWidgetsTest, AnOutputSwitchMakesItsOutputOnceAndDeletesOnlyAnUnwiredOneOnYes) {
    QWidget window;
    ScriptedDialogs dialogs;
    std::vector<std::string> log;
    Relaxed<int32_t> flag{0};
    // The switch takes ownership below. The reference taken here stays good because moving a
    // unique_ptr does not move its object, and it is used just while the switch lives.
    auto owned = std::make_unique<LoggedOutput>(log);
    LoggedOutput& output = *owned;
    ChordsSetbutton b(&window, 20, 1, &flag, 0, 0, std::move(owned), dialogs);
    b.RefreshRoomHint = true;
    b.click();  // on: made
    EXPECT_EQ(b.StoredOutput(), 5);
    output.wired = true;
    b.click();  // off, wired: kept without a question
    b.click();  // on again: it has its output
    output.wired = false;
    // The answer is queued before the click that asks the question.
    dialogs.answers.push_back(DialogAnswer::No);
    b.click();  // off, unwired, "No": kept
    EXPECT_EQ(b.StoredOutput(), 5);
    // The refused deletion still switched the flag off, so this click switches it on again. The
    // output is still stored, so no second one is made.
    b.click();
    dialogs.answers.push_back(DialogAnswer::Yes);
    b.click();  // off, unwired, "Yes": deleted
    EXPECT_EQ(b.StoredOutput(), 0);
    EXPECT_EQ(flag.Load(), 0);
    EXPECT_EQ(dialogs.shown.size(), 2u);
    // Six clicks give six hints, whatever the answer was. On the last one the deletion comes
    // before the hint.
    EXPECT_EQ(log,
              (std::vector<std::string>{"make", "hint", "hint", "hint", "hint", "hint", "delete 5", "hint"}));
}

TEST(ChordWidgetsTest, TheScrollerScrollsOneStepPerWheelNotch) {
    QWidget window;
    ChordsScroller s(&window, 382, 335, 10);
    // Content taller than the view gives the scroll bar a range; without it the value would stay
    // at 0.
    s.Content()->resize(960, 2000);
    EXPECT_EQ(s.width(), 980);
    EXPECT_EQ(s.palette().color(QPalette::Window), ToQColor(0x95FFFF));
    const int step = s.verticalScrollBar()->singleStep();
    // True scrolls down and false up, so two down and one up leave a single step.
    s.ScrollerMouseWheel(true);
    s.ScrollerMouseWheel(true);
    s.ScrollerMouseWheel(false);
    EXPECT_EQ(s.verticalScrollBar()->value(), step);
    EinChordSettingsFeld chords(&window, 95, 900, 5, 5, QStringLiteral(" CHORD SETTINGS "),
                                kChordSettingsColour);
    EXPECT_EQ(chords.palette().color(QPalette::Window), ToQColor(8637950));
    EXPECT_TRUE(chords.font().bold());
    ChordsPfeilLabel arrow(&window, QStringLiteral("o"), 19, 310);
    // The given top of 19 is moved up by 3 pixels.
    EXPECT_EQ(arrow.y(), 16);
    EXPECT_EQ(arrow.font().family(), QStringLiteral("Wingdings 3"));
}

class ChordWidgetsRoomTest : public RoomFixture {
protected:
    // Adds no types: the test chooses a module that the room already offers.
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}
};

// The chords editor's Active and Mute switches redraw the panel's own buttons, and its
// one-by-one bar mutes the module's voices.
TEST_F(ChordWidgetsRoomTest, TheEditorsSwitchesAndMuteBarActOnAMidiChordsModule) {
    Choose("Midi Chords");
    // The module just chosen has the highest number, which is the module count.
    GUIModul* panel = desk->PanelOf(ModuleCount());
    ASSERT_NE(panel, nullptr);
    auto* chords = dynamic_cast<DatPlayMidiChords*>(panel->Module());
    ASSERT_NE(chords, nullptr);
    QWidget window;
    ChordsAktivMuteKnopf active(&window, 0, QStringLiteral("Active"), QStringLiteral("Thru"), 180, 30, 10,
                                &chords->active);
    ChordsAktivMuteKnopf mute(&window, 1, QStringLiteral("Muted"), QStringLiteral("Mute"), 60, 0, 0,
                              &chords->mute);
    // Both buttons need the panel before they are clicked; through it a click also redraws the
    // panel's own Active and Mute buttons.
    active.ModulePanel = mute.ModulePanel = panel;
    EXPECT_EQ(mute.GroupIndex, 1);
    active.click();
    mute.click();
    EXPECT_EQ(chords->active.load(), 0);
    EXPECT_EQ(chords->mute.load(), 1);
    EXPECT_FALSE(panel->ActiveButton->isChecked());
    EXPECT_EQ(panel->ActiveButton->text(), QStringLiteral("Thru"));
    EXPECT_TRUE(panel->MuteButton->isChecked());

    // This bar has neither a lock nor a bound value; it acts on the module set in the next line,
    // which has to be there before the bar moves.
    ChordsDissonanzBar oneByOne(&window, nullptr, 10, nullptr, 110, 10);
    oneByOne.MidiChords = chords;
    EXPECT_EQ(oneByOne.value(), 0);
    oneByOne.setValue(127);
    // Counts the muted voices from the rule set itself. More than none is enough here; how many
    // the far end mutes is left open.
    int muted = 0;
    chords->Rules->Inspect([&muted](const AkkordProduktionsRegeln& r) {
        for (const DatenProStimme& d : r.Voices) muted += d.Mute.Load();
    });
    EXPECT_GT(muted, 0);
}

}  // namespace
}  // namespace zelvo::test
