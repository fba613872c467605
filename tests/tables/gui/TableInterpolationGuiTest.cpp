/*
 * Drives the table editor through its buttons and checks how it fills the rows between typed
 * points: SpeedButton4 draws straight lines, SpeedButton1 fits a curve. Each test opens an editor
 * on the fixture's table, types into rows, clicks, then reads back the table's numbers, the row
 * texts, the fit's fields and the dialogs that came up. Where the rows are cleared, that comes
 * before the typing, so that the typed points are what stands between the two ends. Scaled and
 * true values are set and read separately, which is why several tests check both.
 */
#include <array>

#include "TableEditorFixture.h"

namespace zelvo::test {
namespace {

class InterpolationTest : public TableEditorFixture {
protected:
    // Clears the rows and types the supporting points.
    TTableEditor* WithSupports(std::initializer_list<std::pair<int, const char*>> points,
                               int floatDisplay = 0) {
        TTableEditor* e = Open(table, floatDisplay);
        Click(e->SpeedButton3);
        for (const auto& [k, v] : points) Type(e, k, v);
        return e;
    }
    // The curve fit's result: integral here, as the end values are 0 and 127.
    void ExpectCurve(const std::array<int32_t, kTableSize>& expected) {
        // EXPECT rather than ASSERT lets the loop run on and name each wrong row. A std::array
        // accepts too short a list and fills its tail with 0, so a number dropped from an expected
        // curve compiles and shows up here as a run of mismatches.
        for (int i = 0; i < kTableSize; ++i) {
            EXPECT_EQ(table.Scaled(i), expected[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(table.TrueValue(i), static_cast<float>(expected[static_cast<size_t>(i)])) << i;
        }
    }
};

TEST_F(InterpolationTest, LinearThroughTwoSupportingPoints) {
    TTableEditor* e = WithSupports({{40, "10"}, {90, "100"}});
    Click(e->SpeedButton4);
    // The comparisons below are exact, so the order of the float operations matters: the step is
    // divided out and rounded first, then multiplied by the distance. Multiplying before dividing
    // could differ in the last bit. Row 20 gives 0 + 20 * (10 / 40) = 5, the text expected below.
    auto line = [](float from, float to, int a, int b, int k) {
        const float step = (to - from) / static_cast<float>(b - a);
        return from + static_cast<float>(k - a) * step;
    };
    // The untyped ends act as points too, 0 at index 0 and 127 at index 127, so two typed points
    // make three segments.
    for (int k = 1; k < 40; ++k) EXPECT_EQ(table.TrueValue(k), line(0, 10, 0, 40, k)) << k;
    for (int k = 41; k < 90; ++k) EXPECT_EQ(table.TrueValue(k), line(10, 100, 40, 90, k)) << k;
    for (int k = 91; k < 127; ++k) EXPECT_EQ(table.TrueValue(k), line(100, 127, 90, 127, k)) << k;
    for (int k = 0; k < kTableSize; ++k) EXPECT_EQ(table.Scaled(k), ScaledFromTrue(table.TrueValue(k))) << k;
    EXPECT_EQ(Shown(e, 20), QStringLiteral("5"));
    EXPECT_EQ(e->SupportPoint[40], 1);  // the interpolation never changes the marks
    EXPECT_EQ(e->Building, 0);
}

TEST_F(InterpolationTest, LinearWithoutSupportingPointsFillsOnlyEmptiedRows) {
    // The sawtooth i % 7 puts 5, 6, 0, 1 into rows 19 to 22. The line across the two emptied rows
    // therefore runs from 5 down to 1 in three steps, far from the old 6 and 0.
    for (int i = 0; i < kTableSize; ++i) {
        table.SetTrueValue(i, static_cast<float>(i % 7));
        table.SetScaled(i, i % 7);
    }
    TTableEditor* e = Open(table);
    Type(e, 20, "+");  // emptied by hand: no mark
    Type(e, 21, "+");
    Click(e->SpeedButton4);
    EXPECT_EQ(table.TrueValue(19), 5.0f);
    EXPECT_EQ(table.TrueValue(20), 5.0f + (1.0f - 5.0f) / 3.0f);
    EXPECT_EQ(table.TrueValue(21), 5.0f + 2.0f * ((1.0f - 5.0f) / 3.0f));
    EXPECT_EQ(table.TrueValue(22), 1.0f);
    EXPECT_EQ(table.TrueValue(50), 1.0f);  // rows that showed text keep their values
}

TEST_F(InterpolationTest, ALoneMinusStopsTheInterpolationWithTheStressMessage) {
    for (int i = 0; i < kTableSize; ++i) {
        table.SetTrueValue(i, static_cast<float>(i % 7));
        table.SetScaled(i, i % 7);
    }
    TTableEditor* e = Open(table);  // no supporting points: the rows keep their texts
    Type(e, 30, "+");
    Type(e, 90, "+");
    Type(e, 60, "-");
    Click(e->SpeedButton4);
    // ASSERT, because the next lines index the first dialog.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Sollte hier nie landen!");
    EXPECT_EQ(dialogs.shown[0].title, "Stress");
    EXPECT_EQ(Shown(e, 60), QString());
    EXPECT_EQ(table.TrueValue(30), 2.0f);  // filled before the row was reached
    // The neighbours hold 89 % 7 = 5 and 91 % 7 = 0, so a fill would have left 2.5 here; the old 6
    // proves that the run ended at row 60.
    EXPECT_EQ(table.TrueValue(90), 6.0f);  // not reached
    // Building has to be back at 0 after the early stop just as after a full run.
    EXPECT_EQ(e->Building, 0);
}

TEST_F(InterpolationTest, CurveThroughOneSupportingPoint) {
    TTableEditor* e = WithSupports({{64, "100"}});
    Click(e->SpeedButton1);
    EXPECT_TRUE(dialogs.shown.empty());
    // The typed point stands exactly, even where the rounded curve beside it does not meet it:
    // rows 63 to 65 read 98, 100, 99, so the result need not rise steadily.
    ExpectCurve({0,   3,   10,  16,  22,  28,  32,  37,  40,  45,  48,  50,  53,  55,  58,  60,
                 61,  63,  65,  65,  67,  69,  69,  71,  72,  72,  74,  75,  75,  77,  78,  78,
                 79,  80,  81,  81,  82,  83,  83,  84,  85,  86,  86,  87,  87,  88,  89,  89,
                 90,  90,  91,  92,  92,  92,  93,  94,  95,  95,  95,  96,  96,  97,  98,  98,
                 100, 99,  99,  100, 100, 101, 101, 102, 103, 103, 104, 104, 104, 104, 105, 105,
                 106, 106, 107, 107, 108, 108, 109, 109, 110, 110, 111, 111, 112, 112, 113, 113,
                 114, 114, 114, 115, 115, 116, 116, 117, 117, 117, 118, 118, 119, 119, 120, 120,
                 120, 121, 121, 122, 122, 122, 123, 123, 124, 124, 125, 126, 126, 126, 127, 127});
    EXPECT_EQ(Shown(e, 20), QStringLiteral("67"));
    EXPECT_EQ(e->Building, 0);
}

TEST_F(InterpolationTest, CurveThroughTwoSupportingPoints) {
    Click(WithSupports({{30, "60"}, {90, "110"}})->SpeedButton1);
    EXPECT_TRUE(dialogs.shown.empty());
    // Both typed rows keep their numbers, 60 at index 30 and 110 at index 90; the step from 56 to
    // 60 at row 30 belongs to the expected result.
    ExpectCurve({0,   2,   4,   5,   7,   9,   12,  14,  16,  18,  19,  21,  24,  26,  28,  30,
                 32,  34,  36,  38,  40,  42,  44,  46,  47,  49,  51,  52,  54,  56,  60,  60,
                 61,  63,  64,  67,  68,  69,  70,  73,  74,  75,  77,  78,  79,  81,  82,  82,
                 84,  85,  86,  87,  88,  89,  90,  90,  92,  92,  93,  94,  95,  96,  96,  97,
                 97,  98,  98,  99,  99,  100, 101, 101, 102, 102, 102, 103, 103, 104, 105, 105,
                 105, 106, 106, 107, 107, 108, 108, 108, 109, 109, 110, 110, 111, 111, 112, 112,
                 112, 113, 113, 114, 114, 114, 115, 116, 116, 116, 117, 117, 118, 118, 119, 119,
                 120, 120, 120, 121, 122, 122, 123, 123, 124, 124, 124, 125, 125, 126, 127, 127});
}

TEST_F(InterpolationTest, CurveOfAFallingTableRunsFromTopLeftToBottomRight) {
    TTableEditor* e = Open(table);
    Click(e->SpeedButton5);  // 127 at index 0 down to 0 at index 127
    // Clearing leaves the end values standing, so the curve below still runs from 127 to 0.
    Click(e->SpeedButton3);
    Type(e, 40, "20");
    Click(e->SpeedButton1);
    // The fit works in raster coordinates whose y grows downwards: index 0 with value 127 lies at
    // (30, 10), index 127 with value 0 at (157, 137), which is 127 units further on both axes.
    EXPECT_EQ(e->Fit.FitPoints[0], (RasterPoint{30, 10}));
    EXPECT_EQ(e->Fit.FitPoints[3], (RasterPoint{157, 137}));
    ExpectCurve({127, 117, 110, 101, 95, 87, 82, 76, 72, 67, 62, 58, 56, 52, 50, 47, 45, 43, 41, 39, 38, 36,
                 35,  34,  33,  31,  31, 30, 28, 28, 27, 26, 26, 24, 24, 23, 23, 22, 21, 21, 20, 20, 20, 19,
                 19,  18,  18,  17,  17, 17, 16, 16, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13, 12, 12, 12, 12,
                 12,  11,  11,  11,  10, 10, 10, 10, 10, 9,  9,  9,  9,  8,  8,  8,  8,  8,  7,  7,  7,  7,
                 7,   7,   6,   6,   6,  6,  6,  5,  5,  5,  5,  5,  5,  4,  4,  4,  4,  4,  3,  3,  3,  3,
                 3,   3,   3,   2,   2,  2,  2,  2,  1,  1,  1,  1,  1,  0,  0,  0,  0,  0});
}

TEST_F(InterpolationTest, CurveWithoutSupportingPointsAsksNothing) {
    TTableEditor* e = Open(table);
    Click(e->SpeedButton1);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(e->Fit.NoSupportPoints, 1);
    for (int i = 0; i < kTableSize; ++i) EXPECT_EQ(table.TrueValue(i), static_cast<float>(i)) << i;
}

TEST_F(InterpolationTest, MoreThanTwoSupportingPointsUseTheOutermost) {
    TTableEditor* e = WithSupports({{20, "40"}, {64, "64"}, {100, "110"}});
    Click(e->SpeedButton1);
    // Only the first dialog is pinned down; the test leaves open whether more follow.
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown[0].title, "Too many supporting points!");
    EXPECT_EQ(
        dialogs.shown[0].text,
        "Only 2 supporting points besides 0 and 127 are being used:\n the one on the left and that on the "
        "right.");
    EXPECT_EQ(e->Fit.LeftSupport, 20);
    EXPECT_EQ(e->Fit.RightSupport, 100);
    // A straight line from (20, 40) to (100, 110) would pass 78.5 here, well away from the typed
    // 64.
    EXPECT_EQ(table.TrueValue(64), 64.0f);  // the middle one keeps its value
}

TEST_F(InterpolationTest, AMissedSupportingPointOffersTheStraightLines) {
    // A spike no cubic through the ends can reach at both places.
    TTableEditor* e = WithSupports({{10, "120"}, {20, "0"}});
    // The answer is queued before the click, as the question comes up while the click is being
    // handled.
    dialogs.answers.push_back(DialogAnswer::Yes);
    Click(e->SpeedButton1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Interpolation Problem:");
    // rfind with position 0 tests for a prefix; what stands between it and the closing question is
    // left open.
    EXPECT_EQ(dialogs.shown[0].text.rfind("I missed ", 0), 0u);
    EXPECT_NE(dialogs.shown[0].text.find("\nLinear Interpolation?"), std::string::npos);
    // Yes keeps the straight-line pre-fill.
    EXPECT_EQ(table.TrueValue(5), 60.0f);
    // Halfway down from 120 at row 10 to 0 at row 20, as row 5 is halfway up from 0 to 120.
    EXPECT_EQ(table.TrueValue(15), 60.0f);
    EXPECT_EQ(table.TrueValue(20), 0.0f);
    EXPECT_EQ(table.TrueValue(21), 0.0f + (127.0f - 0.0f) / 107.0f);
    EXPECT_EQ(e->Building, 0);
}

TEST_F(InterpolationTest, EditSupportPointsShowsOnlyTheMarkedRows) {
    TTableEditor* e = Open(table);
    Type(e, 33, "50");
    // Taken after the typing, so the comparison at the end covers the button click alone: it may
    // blank texts but not change values.
    const auto before = TrueValues(table);
    Click(e->SpeedButton2);
    EXPECT_EQ(Shown(e, 33), QStringLiteral("50"));
    EXPECT_EQ(Shown(e, 34), QString());
    // Row 0 was never typed into, yet it keeps its text as an end point.
    EXPECT_EQ(Shown(e, 0), QStringLiteral("0"));
    EXPECT_EQ(TrueValues(table), before);
}

}  // namespace
}  // namespace zelvo::test
