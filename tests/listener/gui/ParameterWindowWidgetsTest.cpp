// The small controls of the Listener's parameter window: meters, number fields, switches.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>
#include <utility>

#include "AktivKnopf.h"
#include "EvalKnoepfe.h"
#include "EvalLabels.h"
#include "EvalTEdit.h"
#include "TColor.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

// Reads the colour from the ButtonText role of the palette, so a control that coloured its caption
// through another role would not be noticed.
TColor TextColour(const QWidget& w) {
    return FromQColor(w.palette().color(QPalette::ButtonText));
}

// A window holding the controls under test, with dialogs that record their messages.
class WidgetsTest : public ::testing::Test {
protected:
    // The controls are locals of the test body and are destroyed before this parent. That order
    // matters: a QWidget deletes the children it still has, which must not happen to objects on
    // the stack.
    QWidget window;
    ScriptedDialogs dialogs;
};

TEST_F(WidgetsTest, MeterBarIsAThirdOfTheLevelUpTo41Pixels) {
    // One level and the bar width it gives.
    struct Case {
        int level;
        int width;
    };
    EvalMeter meter(&window, 10, 20);
    // The bar is drawn inside its frame: 11 pixels right of and 4 below the position passed in,
    // and with no width until a level is set.
    EXPECT_EQ(meter.geometry(), QRect(21, 24, 0, 5));
    // The division drops the remainder, so 2 gives 0 and 3 gives 1. 123 / 3 is exactly 41; 127 / 3
    // would be 42 and is cut to 41.
    for (const Case c : {Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{60, 20}, Case{123, 41}, Case{127, 41}}) {
        meter.SetLevel(c.level);
        EXPECT_EQ(meter.width(), c.width) << "level " << c.level;
    }
}

TEST_F(WidgetsTest, IntegerFieldStoresOnlyNumbersInItsRange) {
    // A typed text, the text the field shows afterwards and the value stored.
    struct Case {
        const char* typed;
        const char* shown;
        int stored;
    };
    Relaxed<int32_t> bound{5};
    EvalTEdit field(&window, {.left = 0, .top = 0}, &bound, {.minimum = 0, .maximum = 127}, nullptr, dialogs);
    EXPECT_EQ(field.text(), "5");
    // The rows build on one another: a refused text puts back the last accepted number, here the
    // 12 from the first row. Both limits, 0 and 127, are themselves accepted, and a refusal opens
    // no dialog.
    for (const Case c : {Case{"12", "12", 12}, Case{"128", "12", 12}, Case{"ab", "12", 12},
                         Case{"-1", "12", 12}, Case{"127", "127", 127}, Case{"0", "0", 0}}) {
        field.setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(field.text().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(bound.Load(), c.stored) << c.typed;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(WidgetsTest, FieldWidthFollowsItsLimitsAndGrowsWithLongerTexts) {
    // Limits and the width at construction.
    struct Case {
        int min, max, width;
    };
    // The longer of the two limits sets the width: two characters give 20, three give 33, and four
    // or five give 45. The minus sign counts, which is why -127 to 127 is wider than 0 to 127.
    for (const Case c :
         {Case{1, 16, 20}, Case{0, 127, 33}, Case{0, 999, 33}, Case{-127, 127, 45}, Case{0, 99999, 45}}) {
        Relaxed<int32_t> bound{1};
        EvalTEdit field(&window, {.left = 0, .top = 0}, &bound, {.minimum = c.min, .maximum = c.max}, nullptr,
                        dialogs);
        EXPECT_EQ(field.width(), c.width) << c.min << ".." << c.max;
        EXPECT_EQ(field.toolTip().toStdString(), std::to_string(c.min) + " ... " + std::to_string(c.max));
    }
    Relaxed<int32_t> channel{1};
    EvalTEdit field(&window, {.left = 0, .top = 0}, &channel, {.minimum = 1, .maximum = 16}, nullptr,
                    dialogs);
    field.setText("16");
    EXPECT_EQ(field.width(), 26);  // 2 characters x 6 + 14
    field.setText("3");
    EXPECT_EQ(field.width(), 20) << "back to its width at construction, never narrower";
}

TEST_F(WidgetsTest, WideFieldsTruncateTypedNumbersAndSaturate) {
    // A typed text and the value a field without range check stores.
    struct Case {
        const char* typed;
        int32_t stored;
    };
    Relaxed<int32_t> bound{0};
    EvalTEdit field(&window, {.left = 0, .top = 0}, &bound, {.minimum = 0, .maximum = 99999}, nullptr,
                    dialogs);
    // Fractions are cut towards zero, so -7.5 becomes -7 and not -8, and numbers too large for 32
    // bits stop at the nearest limit. 500000 is stored although the maximum is 99999. It stays
    // last because the check after the loop expects it to be put back.
    for (const Case c : {Case{"1234", 1234}, Case{"2.9", 2}, Case{"-7.5", -7}, Case{"1e20", INT32_MAX},
                         Case{"-1e20", INT32_MIN}, Case{"500000", 500000}}) {
        field.setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(bound.Load(), c.stored) << c.typed;
    }
    field.setText("many");
    EXPECT_EQ(bound.Load(), 500000);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "This is for numbers");
    EXPECT_EQ(field.text(), "500000");
}

// A whole factor shows a fraction digit, with the point the locale writes.
TEST_F(WidgetsTest, SurpriseFactorShowsOneWithTheLocalesPoint) {
    // The default locale belongs to the whole process, so it is put back at the end. Use EXPECT up
    // to there: a failed ASSERT would return early and leave the German locale to later tests.
    const QLocale saved;
    for (const auto& [locale, shown] :
         {std::pair{QLocale::c(), "1.0"}, std::pair{QLocale(QLocale::German, QLocale::Germany), "1,0"}}) {
        QLocale::setDefault(locale);
        Relaxed<double> factor{1.0};
        EvalTEdit field(&window, {.left = 479, .top = 73}, &factor, {.minimum = 0, .maximum = 127}, nullptr,
                        dialogs);
        EXPECT_EQ(field.text(), QString::fromLatin1(shown)) << shown;
    }
    QLocale::setDefault(saved);
}

TEST_F(WidgetsTest, SurpriseFactorTakesCommaNumbersInACommaLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Relaxed<double> factor{1.0};
    EvalTEdit field(&window, {.left = 479, .top = 73}, &factor, {.minimum = 0, .maximum = 127}, nullptr,
                    dialogs);
    field.setText("2,5");
    EXPECT_DOUBLE_EQ(factor.Load(), 2.5);
    field.setText("x");
    EXPECT_EQ(field.text(), "2,5");
    EXPECT_DOUBLE_EQ(factor.Load(), 2.5);
    QLocale::setDefault(saved);
}

// The position decides whether a float field is an input: at left = 60 a typed number does not
// reach the bound value, while the surprise factor's field at left = 479 stores it.
TEST_F(WidgetsTest, FloatFieldsLeftOfTheEdgeOnlyDisplay) {
    Relaxed<double> shown{0.0};
    EvalTEdit field(&window, {.left = 60, .top = 33}, &shown, {.minimum = 0, .maximum = 127}, nullptr,
                    dialogs);
    field.setText("3.5");
    EXPECT_DOUBLE_EQ(shown.Load(), 0.0);
}

TEST_F(WidgetsTest, DraggingAFieldMovesItsValueWithinItsLimits) {
    Relaxed<int32_t> bound{120};
    EvalTEdit field(&window, {.left = 0, .top = 0}, &bound, {.minimum = 0, .maximum = 127}, nullptr, dialogs);
    field.CaptureValue();
    // Deltas count from the captured value, not from the last result: 120 + 10 stops at 127, and
    // the following -20 gives 120 - 20 = 100. Counting from 127 would give 107.
    field.ApplyDragDelta(10);
    EXPECT_EQ(bound.Load(), 127);
    field.ApplyDragDelta(-20);
    EXPECT_EQ(bound.Load(), 100);
    Relaxed<double> factor{1.0};
    EvalTEdit floatField(&window, {.left = 479, .top = 73}, &factor, {.minimum = 0, .maximum = 127}, nullptr,
                         dialogs);
    floatField.setText("2.0");
    floatField.CaptureValue();
    // A float field moves by a tenth per step, so 3 steps turn 2.0 into 2.3.
    floatField.ApplyDragDelta(3);
    EXPECT_EQ(floatField.text(), "2.3");
    EXPECT_DOUBLE_EQ(factor.Load(), 2.3);
}

TEST_F(WidgetsTest, SendSwitchShowsOnAndOff) {
    Relaxed<int32_t> flag{0};
    ContrOnKnopf button(&window, nullptr, kSwitchSurprise, nullptr, nullptr, &flag, 53, 480);
    EXPECT_EQ(button.width(), 30);
    // The look after each click: caption, colour, size, bold, flag.
    struct Case {
        const char* caption;
        TColor colour;
        int size;
        bool bold;
        int flag;
    };
    for (const Case c : {Case{"ON", kRed, 8, true, 1}, Case{"OFF", kBlack, 6, false, 0}}) {
        button.click();
        EXPECT_EQ(button.text().toStdString(), c.caption);
        EXPECT_EQ(TextColour(button), c.colour);
        EXPECT_EQ(button.font().pointSize(), c.size);
        EXPECT_EQ(button.font().bold(), c.bold);
        EXPECT_EQ(flag.Load(), c.flag);
    }
    ContrOnKnopf other(&window, nullptr, nullptr, nullptr, &flag, 0, 0);
    EXPECT_NE(button.GroupIndex, other.GroupIndex) << "every switch toggles by itself";
}

TEST_F(WidgetsTest, AktivKnopfWritesItsFlagAndRefreshesItsOwner) {
    std::atomic<int32_t> listening{0};
    AktivKnopf button(&window, &listening, 10, 35, 120, "Listening", "Not Listening");
    int refreshed = 0;
    button.RefreshOwnerButton = [&] { ++refreshed; };
    EXPECT_EQ(button.geometry(), QRect(10, 35, 120, kSpeedButtonHeight));
    // The state after each click.
    struct Case {
        const char* caption;
        TColor colour;
        bool bold;
        int flag;
    };
    const Case up{"Not Listening", kBlack, false, 0};
    const Case cases[] = {up, {"Listening", kRed, true, 1}, up};
    // The first pass checks the look straight after construction, taken from the flag's 0, so
    // there are three looks but two clicks and two refreshes.
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        if (i > 0) button.click();
        EXPECT_EQ(button.text().toStdString(), c.caption);
        EXPECT_EQ(TextColour(button), c.colour);
        EXPECT_EQ(button.font().bold(), c.bold);
        EXPECT_EQ(listening.load(), c.flag);
    }
    EXPECT_EQ(refreshed, 2);
}

TEST_F(WidgetsTest, MutedButtonsShareGroupThreeOthersDrawTheirOwn) {
    std::atomic<int32_t> a{1}, b{0};
    AktivKnopf muted1(&window, &a, 1, 6, 78, "Active", "Muted", SwitchGroup::ModuleActive);
    AktivKnopf muted2(&window, &b, 1, 6, 78, "Active", "Muted", SwitchGroup::ModuleActive);
    AktivKnopf other1(&window, &a, 1, 6, 78, "Listening", "Not Listening");
    AktivKnopf other2(&window, &b, 1, 6, 78, "Listening", "Not Listening");
    EXPECT_EQ(muted1.GroupIndex, 3);
    EXPECT_EQ(muted2.GroupIndex, 3);
    EXPECT_NE(other1.GroupIndex, other2.GroupIndex);
    EXPECT_EQ(muted1.text(), "Active");
    EXPECT_EQ(muted2.text(), "Muted");
}

TEST_F(WidgetsTest, AktivKnopfStateFromAnotherThreadIsAppliedOnTheGuiThread) {
    std::atomic<int32_t> flag{0};
    AktivKnopf button(&window, &flag, 10, 35, 120, "Listening", "Not Listening");
    button.setChecked(true);
    // Off the GUI thread, ApplyState leaves the work to the event loop. No events run between the
    // join and the next check, so the flag must still be 0; qWaitFor then handles events until the
    // state arrives.
    std::thread engine([&] { button.ApplyState(); });
    engine.join();
    EXPECT_EQ(flag.load(), 0) << "nothing is touched off the GUI thread";
    EXPECT_TRUE(QTest::qWaitFor([&] { return flag.load() == 1; }, 2000));
    EXPECT_EQ(button.text(), "Listening");
}

TEST_F(WidgetsTest, YesNoPartnersNeverStandDownTogether) {
    Relaxed<int32_t> four{1}, five{0};
    EvalSetbutton s4(&window, 20, 4, &four, 10, 10);
    EvalSetbutton s5(&window, 20, 5, &five, 10, 40);
    s4.Partner = &s5;
    s5.Partner = &s4;
    EXPECT_EQ(s4.geometry(), QRect(10, 8, 20, 20));
    // A click and the two switches afterwards (caption of 4, flag of 4, caption of 5, flag of 5).
    struct Case {
        EvalSetbutton* clicked;
        const char* caption4;
        int flag4;
        const char* caption5;
        int flag5;
    };
    // Pressing one switch releases its partner and clears the partner's flag, tried in both
    // directions. The last row clicks a switch that is already down: it goes up and the partner
    // stays up, so both may be off.
    for (const Case c :
         {Case{&s5, "NO", 0, "YES", 1}, Case{&s4, "YES", 1, "NO", 0}, Case{&s4, "NO", 0, "NO", 0}}) {
        c.clicked->click();
        EXPECT_EQ(s4.text().toStdString(), c.caption4);
        EXPECT_EQ(four.Load(), c.flag4);
        EXPECT_EQ(s5.text().toStdString(), c.caption5);
        EXPECT_EQ(five.Load(), c.flag5);
    }
    EXPECT_EQ(TextColour(s4), kBlack);
}

TEST_F(WidgetsTest, ShowHideButtonsFollowTheirFlagAndRearrange) {
    int32_t flag = 0;
    int arranged = 0;
    // The 1 passed as the starting state is written to the flag, which held 0 before. The second
    // caption belongs to state 1. Rearrange is set after construction, so the one call counted
    // comes from the click.
    EvalEditKnopf b(&window, 1, "Hiding Aux Eval.", "Showing Aux Eval.", 120, 224, 337, &flag);
    b.Rearrange = [&] { ++arranged; };
    EXPECT_EQ(b.text(), "Showing Aux Eval.");
    EXPECT_EQ(flag, 1);
    b.click();
    EXPECT_EQ(b.text(), "Hiding Aux Eval.");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(arranged, 1);
}

}  // namespace
}  // namespace zelvo::test
