// Number fields driven with the mouse and the keyboard: the drag curve, limits, typing.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <cmath>

#include "FloatTEdit.h"
#include "MTLoopDefine.h"
#include "NumberDrag.h"
#include "ReceiveParameter.h"
#include "SyncBoundControls.h"
#include "UserDialogs.h"
#include "ZahlEingabeFeld.h"

namespace zelvo::test {
namespace {

// Gives each test a shown, active parent window and a dialog recorder, so that the fields receive
// real mouse, key and focus events. A test builds a field over a plain variable, drives it, then
// checks both the field's text and the variable, since the two must agree after an accepted change
// and after a refused one.
class NumberFieldTest : public ::testing::Test {
protected:
    // The asserts are fatal: if the window is not exposed or does not become active, the test body
    // is not run. Activation matters because Qt gives a child the keyboard focus only in an active
    // window, and several tests depend on a field gaining or losing it.
    void SetUp() override {
        owner.resize(600, 600);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    }
    // Presses at a point well inside the field and moves the pointer by (dx, dy).
    static void Drag(QWidget* field, int dx, int dy, bool release = true) {
        // The press point is fixed and the target is counted from it in the field's own
        // coordinates, so a long drag ends far outside the field: dx = -50 ends at x = -40.
        const QPoint grab(10, 10);
        QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, grab);
        QTest::mouseMove(field, grab + QPoint(dx, dy));
        if (release) QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, grab + QPoint(dx, dy));
    }
    // As a fixture member it outlives the fields a test body makes on its stack; each of those
    // leaves its parent before the parent is destroyed.
    QWidget owner;
    ScriptedDialogs dialogs;
};

// One drag and its result. The test starts from a value of 0, so the change is also the final
// value and the text expected.
struct DragCase {
    int dx, dy;  // pointer movement; down is positive on the screen
    int change;
};

TEST_F(NumberFieldTest, DragChangesByTheCurveOfTheDistance) {
    // The limits of 100000 either way lie well beyond the largest change, 3200, so clamping cannot
    // hide an error in the curve. In {30, 40, -25} the 40 down decides; the 30 to the right would
    // have given +10.
    const DragCase cases[] =
        {
            {0, 0, 0},      {5, 0, 0},    {13, 0, 0},    {14, 0, 1},  {20, 0, 3},
            {25, 0, 6},     {30, 0, 10},  {40, 0, 25},   {50, 0, 50}, {100, 0, 400},
            {200, 0, 3200}, {-14, 0, -1}, {-50, 0, -50}, {0, -14, 1}, {0, -100, 400},
            {0, 13, 0},     {0, 40, -25}, {30, 40, -25},  // the larger distance wins; down is negative
            {40, -40, 25},                                // a tie takes the vertical distance (up)
            {-40, 40, -25},
        };
    for (const DragCase& c : cases) {
        int value = 0;
        // A new field for each row starts with a value of 0 and no base left over from an earlier
        // press. It is deleted at the end of the row, so the next one at the same place is not
        // covered by it.
        auto* field = new ZahlEingabeFeld(&owner, {.left = 200, .top = 200}, &value,
                                          {.minimum = -100000, .maximum = 100000});
        Drag(field, c.dx, c.dy);
        EXPECT_EQ(value, c.change) << c.dx << "," << c.dy;
        EXPECT_EQ(field->text(), QString::number(c.change));
        delete field;
    }
}

TEST(NumberDragCurve, MatchesTheTableAndIsOddInTheDistance) {
    // The numbers agree with the distance cubed, divided by 2500 and cut toward zero: 13 gives
    // 2197 / 2500, so 0; 14 gives 2744 / 2500, so 1; 40 gives 64000 / 2500 = 25.6, so 25. Cutting
    // toward zero is what keeps the curve symmetric; rounding down would turn -14 into -2.
    const std::pair<int, int> table[] = {{13, 0},  {14, 1},  {20, 3},    {25, 6},    {30, 10},
                                         {40, 25}, {50, 50}, {100, 400}, {200, 3200}};
    for (auto [d, change] : table) {
        EXPECT_EQ(DragChange(d), change) << d;
        EXPECT_EQ(DragChange(-d), -change) << d;
    }
    // The cube of a million does not fit in 64 bits once further factors come in, and even the
    // divided result is far beyond an int, so the change stops at a fixed ceiling.
    EXPECT_EQ(DragChange(1000000), 2000000000);  // far off-screen stays an int
}

TEST_F(NumberFieldTest, DragIsRelativeToTheValueAtThePressAndClamped) {
    int value = 120;
    ZahlEingabeFeld field(&owner, {.left = 10, .top = 10}, &value, {.minimum = 0, .maximum = 127});
    const QPoint grab(10, 10);
    QTest::mousePress(&field, Qt::LeftButton, Qt::NoModifier, grab);
    // 100 pixels change the value by 400, so 120 would become 520 and is held at 127.
    QTest::mouseMove(&field, grab + QPoint(100, 0));
    EXPECT_EQ(field.text(), QStringLiteral("127"));
    EXPECT_EQ(value, 127);
    // Back at the press point the distance is 0, so the value is 120 again. This works because
    // each move counts from the value at the press; counting from the clamped 127 would lose the
    // start.
    QTest::mouseMove(&field, grab);
    EXPECT_EQ(field.text(), QStringLiteral("120"));
    EXPECT_EQ(value, 120);
    QTest::mouseRelease(&field, Qt::LeftButton, Qt::NoModifier, grab);
    EXPECT_FALSE(field.Dragging());
}

TEST_F(NumberFieldTest, IntegerFieldClampsItsVariableAndSizesByItsLimits) {
    struct Case {
        int value, min, max, shown, width;
    };
    // The constructor writes the clamped value back: 500 with a limit of 127 leaves 127 in the
    // variable. The width follows the limits and not the value, as 5 is shown in a field 20 or 33
    // wide. A negative minimum needs more room: -1 to 10 takes 33, where 0 to 99 takes 20.
    const Case cases[] = {{500, 0, 127, 127, 33},
                          {5, 0, 99, 5, 20},
                          {5, 0, 999, 5, 33},
                          {5, -1, 10, 5, 33},
                          {-30000, -32768, 32767, -30000, 56}};
    for (const Case& c : cases) {
        int v = c.value;
        ZahlEingabeFeld field(&owner, {.left = 10, .top = 10}, &v, {.minimum = c.min, .maximum = c.max});
        EXPECT_EQ(v, c.shown);
        EXPECT_EQ(field.text(), QString::number(c.shown));
        EXPECT_EQ(field.width(), c.width) << c.min << ".." << c.max;
        EXPECT_EQ(field.toolTip(), QString::number(c.min) + " ... " + QString::number(c.max));
    }
}

TEST_F(NumberFieldTest, TypingRefusesWhatIsNoNumberOrOutOfRange) {
    int v = 64;
    ZahlEingabeFeld field(&owner, {.left = 10, .top = 10}, &v, {.minimum = -10, .maximum = 127});
    field.setFocus();
    field.selectAll();
    // Each key is checked as it arrives, so the variable passes through 9 before it is 99; both
    // lie within -10 to 127.
    QTest::keyClicks(&field, "99");
    EXPECT_EQ(v, 99);
    field.selectAll();
    QTest::keyClicks(&field, "-");  // a lone "-" restores the text
    EXPECT_EQ(field.text(), QStringLiteral("99"));
    EXPECT_EQ(v, 99);
    field.selectAll();
    QTest::keyClicks(&field, "x");
    EXPECT_EQ(field.text(), QStringLiteral("99"));
    QTest::keyClick(&field, Qt::Key_Home);
    QTest::keyClicks(&field, "-");  // "-" in front of the digits: -99 is below Min
    EXPECT_EQ(field.text(), QStringLiteral("99"));
    field.setText(QStringLiteral("-5"));
    EXPECT_EQ(v, -5);
    // An empty text is let stand while the field has the focus, so that a new number can be typed.
    // The variable keeps -5 meanwhile, which is what the field falls back on when the focus
    // leaves.
    field.setText(QString());
    EXPECT_EQ(v, -5);
    QWidget other(&owner);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    EXPECT_EQ(field.text(), QStringLiteral("-5"));  // leaving an empty field shows the last value
}

TEST_F(NumberFieldTest, DragOnTextThatIsNoNumberKeepsTheOldBase) {
    int v = 10;
    ZahlEingabeFeld field(&owner, {.left = 10, .top = 10}, &v, {.minimum = 0, .maximum = 1000});
    Drag(&field, 14, 0);
    ASSERT_EQ(v, 11);
    // With signals on, the field would put its last number back at once. Blocking them leaves
    // "abc" in place, so the next press finds no number to take as its base.
    field.blockSignals(true);
    field.setText(QStringLiteral("abc"));
    field.blockSignals(false);
    Drag(&field, 20, 0);
    EXPECT_EQ(v, 13);  // the base captured at the last press (10) is kept, + 3
}

TEST_F(NumberFieldTest, FloatFieldOfTheAudioGate) {
    float gate = 0.0091f;
    FloatTEdit field(&owner, {.left = 10, .top = 10}, &gate, {.minimum = 0, .maximum = 1}, 0, dialogs);
    EXPECT_EQ(field.text(), QStringLiteral("0.0091"));
    EXPECT_GE(field.width(), 45);  // wider where the font needs it for "0.0091"
    // 50 pixels up make 50 steps, and the text goes from 0.0091 to 0.0591, so one step here is
    // 0.001.
    Drag(&field, 0, -50);
    EXPECT_EQ(field.text(), QStringLiteral("0.0591"));
    EXPECT_FLOAT_EQ(gate, 0.0591f);
    field.setFocus();
    field.selectAll();
    QTest::keyClicks(&field, "2");  // stored as typed, although Max is 1
    EXPECT_FLOAT_EQ(gate, 2.0f);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(NumberFieldTest, FloatFieldLeftRightAfterBuildShowsTheGeneralFormat) {
    // The default gate as the settings hold it: the float just below 0.0091.
    float gate = std::nextafter(0.0091f, 0.0f);
    FloatTEdit field(&owner, {.left = 10, .top = 10}, &gate, {.minimum = 0, .maximum = 1}, 0, dialogs);
    // The field gains and loses the focus without a key being typed. Leaving it rewrites the text
    // with 15 significant digits, which shows how the float differs from 0.0091, while the
    // variable keeps its value.
    field.setFocus();
    QWidget other(&owner);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    EXPECT_EQ(field.text(), QStringLiteral("0.00909999944269657"));
    EXPECT_FLOAT_EQ(gate, 0.0091f);
}

TEST_F(NumberFieldTest, FloatFieldRefusesNonFiniteAndNonNumericText) {
    // "1e39" is a well-formed number but exceeds the largest float, about 3.4e38, so it is refused
    // like the infinities.
    for (const char* typed : {"nan", "inf", "-inf", "1e39", "abc"}) {
        float v = 0.5f;
        FloatTEdit field(&owner, {.left = 10, .top = 10}, &v, {.minimum = -1, .maximum = 1}, 0, dialogs);
        // Cleared after the field is built, so the count below covers the typed text alone.
        // Exactly one message also means that putting the old text back does not raise a second.
        dialogs.shown.clear();
        field.setText(QString::fromLatin1(typed));
        ASSERT_EQ(dialogs.shown.size(), 1u) << typed;
        EXPECT_EQ(dialogs.shown[0].text, "This is for numbers");
        EXPECT_EQ(dialogs.shown[0].title, "");
        EXPECT_FLOAT_EQ(v, 0.5f) << typed;
        EXPECT_EQ(field.text(), field.LastAcceptedText());
    }
    float v = 0.5f;
    FloatTEdit field(&owner, {.left = 10, .top = 10}, &v, {.minimum = -1, .maximum = 1}, 1, dialogs);
    EXPECT_EQ(field.text(), QStringLiteral("+0.5000"));
    dialogs.shown.clear();
    // These are beginnings of a number, not mistakes: they bring no message and leave the variable
    // at 0.5.
    for (const char* partial : {"", "+", "-"}) field.setText(QString::fromLatin1(partial));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST_F(NumberFieldTest, LoopFieldShowsZeroAsOff) {
    int loop = 0;
    MTLoopDefine field(&owner, {.left = 10, .top = 10}, &loop, {.minimum = 0, .maximum = 64});
    EXPECT_EQ(field.text(), QStringLiteral("OFF"));
    EXPECT_EQ(field.width(), 40);
    field.setText(QStringLiteral("12"));
    EXPECT_EQ(loop, 12);
    // A single "o" is enough: the field completes it to OFF and stores 0.
    field.setText(QStringLiteral("o"));
    EXPECT_EQ(field.text(), QStringLiteral("OFF"));
    EXPECT_EQ(loop, 0);
    field.setText(QStringLiteral("65"));
    EXPECT_EQ(field.text(), QStringLiteral("OFF"));
    // OFF counts as 0 when a drag starts, so 20 pixels give 0 + 3.
    Drag(&field, 20, 0);
    EXPECT_EQ(loop, 3);
    int big = 5000;
    MTLoopDefine wide(&owner, {.left = 10, .top = 40}, &big, {.minimum = 1, .maximum = 1000});
    EXPECT_EQ(big, 1000);
    EXPECT_EQ(wide.width(), 45);
}

// The player editor's pair rule, without widgets: the field's text and what it comes to.
struct PairRuleCase {
    const char* what;
    int kind;
    bool isMinimum;
    LoopPairField self, partner;
    bool accepted;
    const char* text;
    int value;
    const char* partnerText;  // null: the partner stays as it was
};

TEST(PlayerFieldRuleTest, PairsKeepMinimumAtMostMaximum) {
    // In an OFF pair the maximum leads: 0 there turns both OFF, even with a minimum of 300, and a
    // number there turns an OFF minimum into a plain 0. The minimum cannot switch the pair on by
    // itself. In a plain pair 0 is an ordinary number, and only the order of the two values
    // matters.
    const PairRuleCase cases[] = {
        {"500 into the maximum of an OFF pair switches the minimum on at 0",
         kLoopOffPair,
         false,
         {"500", "OFF", 0, 100000, 0},
         {"OFF", "OFF", 0, 100000, 0},
         true,
         "500",
         500,
         "0"},
        {"o into the minimum while the maximum is OFF: both OFF",
         kLoopOffPair,
         true,
         {"o", "OFF", 0, 100000, 0},
         {"OFF", "OFF", 0, 100000, 0},
         true,
         "OFF",
         0,
         "OFF"},
        {"0 into the maximum: both OFF",
         kLoopOffPair,
         false,
         {"0", "500", 0, 100000, 500},
         {"300", "300", 0, 100000, 300},
         true,
         "OFF",
         0,
         "OFF"},
        {"600 into the minimum below a maximum of 500 is refused",
         kLoopOffPair,
         true,
         {"600", "200", 0, 100000, 200},
         {"500", "500", 0, 100000, 500},
         false,
         "200",
         200,
         nullptr},
        {"a number into the minimum while the maximum is OFF is refused",
         kLoopOffPair,
         true,
         {"5", "OFF", 0, 100000, 0},
         {"OFF", "OFF", 0, 100000, 0},
         false,
         "OFF",
         0,
         nullptr},
        {"o into the minimum while the maximum is a number is no number",
         kLoopOffPair,
         true,
         {"o", "0", 0, 100000, 0},
         {"500", "500", 0, 100000, 500},
         false,
         "0",
         0,
         nullptr},
        {"no number into the maximum of an OFF pair leaves the minimum OFF",
         kLoopOffPair,
         false,
         {"x", "OFF", 0, 100000, 0},
         {"OFF", "OFF", 0, 100000, 0},
         false,
         "OFF",
         0,
         nullptr},
        {"a plain pair keeps a typed 0 as 0",
         kLoopPlainPair,
         true,
         {"0", "1000", 0, 100000, 1000},
         {"3000", "3000", 0, 100000, 3000},
         true,
         "0",
         0,
         nullptr},
        {"a plain maximum below its minimum is refused",
         kLoopPlainPair,
         false,
         {"900", "3000", 0, 100000, 3000},
         {"1000", "1000", 0, 100000, 1000},
         false,
         "3000",
         3000,
         nullptr},
        {"an unpaired field reads o as OFF",
         kLoopUnpaired,
         false,
         {"o", "12", 0, 127, 12},
         {},
         true,
         "OFF",
         0,
         nullptr},
        {"an unpaired field without 0 in its range refuses OFF",
         kLoopUnpaired,
         false,
         {"0", "5", 1, 127, 5},
         {},
         false,
         "5",
         5,
         nullptr},
        {"beyond the limits is refused",
         kLoopUnpaired,
         false,
         {"128", "12", 0, 127, 12},
         {},
         false,
         "12",
         12,
         nullptr},
    };
    for (const PairRuleCase& c : cases) {
        const LoopPairOutcome out = PlayerFieldRule(c.self, c.kind, c.isMinimum, c.partner);
        // A refusal counts as a change too, because the typed text has to be replaced by the last
        // accepted one.
        EXPECT_TRUE(out.changes) << c.what;
        EXPECT_EQ(out.accepted, c.accepted) << c.what;
        EXPECT_EQ(out.text, QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(out.value, c.value) << c.what;
        // This says that the rule sets the partner, not that its text differs: "o" into the
        // minimum of a pair already OFF still reports "OFF" for the maximum.
        EXPECT_EQ(out.partnerChanges, c.partnerText != nullptr) << c.what;
        if (c.partnerText != nullptr) {
            EXPECT_EQ(out.partnerText, QString::fromUtf8(c.partnerText)) << c.what;
        }
    }
    // Empty text is the exception: the rule leaves the field alone, so it can be cleared before a
    // new number is typed.
    EXPECT_FALSE(PlayerFieldRule({"", "5", 0, 9, 5}, kLoopUnpaired, false, {}).changes);
}

TEST_F(NumberFieldTest, LinkedLengthFieldsSwitchOffAndOnTogether) {
    Relaxed<int32_t> maxLength{0}, minLength{0};  // words the slow thread reads
    auto* maxField = MTLoopDefine::CreateLinkedIntEdit(&owner, nullptr, {.left = 170, .top = 15}, &maxLength,
                                                       {.minimum = 0, .maximum = 100000});
    auto* minField = MTLoopDefine::CreateLinkedIntEdit(&owner, nullptr, {.left = 78, .top = 15}, &minLength,
                                                       {.minimum = 0, .maximum = 100000});
    // The minimum goes first, then the maximum. From here on a change in one field can rewrite the
    // other field and its variable.
    MTLoopDefine::LinkPair(minField, maxField, kLoopOffPair);
    EXPECT_EQ(maxField->width(), 47);
    EXPECT_EQ(maxField->toolTip(), QStringLiteral("OFF,  1 ... 100000"));
    maxField->setText(QStringLiteral("500"));
    EXPECT_EQ(minField->text(), QStringLiteral("0"));
    EXPECT_EQ(maxLength.Load(), 500);
    // 600 lies above the maximum of 500, so the minimum returns to its 0; the 200 that follows
    // fits and is stored.
    minField->setText(QStringLiteral("600"));
    EXPECT_EQ(minField->text(), QStringLiteral("0"));
    minField->setText(QStringLiteral("200"));
    EXPECT_EQ(minLength.Load(), 200);
    // Switching the maximum off also resets the minimum, so its stored 200 becomes 0 and no
    // minimum is left above the maximum.
    maxField->setText(QStringLiteral("0"));
    EXPECT_EQ(maxField->text(), QStringLiteral("OFF"));
    EXPECT_EQ(minField->text(), QStringLiteral("OFF"));
    EXPECT_EQ(maxLength.Load(), 0);
    EXPECT_EQ(minLength.Load(), 0);
}

TEST_F(NumberFieldTest, ALinkedFieldBindsAsPanelThenEditorControlAndKeepsThemInStep) {
    // Installed before the fields are made, since making them with a parameter is what binds them;
    // the test makes no separate bind call.
    InstallLinkedFieldBinding();
    AReceiveParameter p;
    p.controlKind = ControlKind::NumberField;
    int value = 20;
    // The order of creation gives the roles: the first field made for the parameter becomes its
    // panel control, the second its editor control. Both work on the same variable, and a change
    // typed into either one shows in the other.
    auto* panel = MTLoopDefine::CreateLinkedIntEdit(&owner, &p, {.left = 10, .top = 10}, &value,
                                                    {.minimum = 0, .maximum = 127});
    auto* editor = MTLoopDefine::CreateLinkedIntEdit(&owner, &p, {.left = 10, .top = 40}, &value,
                                                     {.minimum = 0, .maximum = 127});
    EXPECT_EQ(BoundControlsOf(p).panel, panel);
    EXPECT_EQ(BoundControlsOf(p).editor, editor);
    editor->setText(QStringLiteral("33"));
    EXPECT_EQ(panel->text(), QStringLiteral("33"));
    panel->setText(QStringLiteral("o"));
    EXPECT_EQ(editor->text(), QStringLiteral("OFF"));
    EXPECT_EQ(value, 0);
}

}  // namespace
}  // namespace zelvo::test
