#include "TablePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace zelvo::test {
namespace {

class TablePictureTest : public ::testing::Test {
protected:
    TableRaster Draw(bool building = false) {
        TableRaster r(kCurveViewWidth, kCurveViewHeight);
        s.table = &table;
        s.supportPoint = &marks;
        s.supportValue = &values;
        s.building = building;
        DrawTablePicture(r, s);
        return r;
    }
    static bool HasText(const TableRaster& r, int x, int y, const std::string& text) {
        return std::any_of(r.Texts().begin(), r.Texts().end(),
                           [&](const RasterText& t) { return t.x == x && t.y == y && t.text == text; });
    }
    static int CountColour(const TableRaster& r, uint32_t colour, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < r.Width(); ++x) n += r.Pixel(x, y) == colour ? 1 : 0;
        return n;
    }
    void SetEntry(int i, float v) {
        table.SetTrueValue(i, v);
        table.SetScaled(i, ScaledFromTrue(v));
    }

    Table table;
    std::array<uint8_t, kTableSize> marks{};
    std::array<float, kTableSize> values{};
    TablePictureState s;
};

TEST_F(TablePictureTest, DefaultTableIsTheDiagonalWithItsDiagram) {
    const TableRaster r = Draw();
    // The upper box: one black pixel per column on the diagonal, in a blue frame.
    for (int k = 0; k < kTableSize; ++k) {
        EXPECT_EQ(r.Pixel(30 + k, 137 - k), kRasterBlack) << k;
        int black = 0;
        for (int y = 10; y <= 137; ++y) black += r.Pixel(30 + k, y) == kRasterBlack ? 1 : 0;
        EXPECT_EQ(black, 1) << k;
    }
    for (const auto& [x, y] : {std::pair{29, 9}, {29, 138}, {158, 138}, {158, 9}, {93, 9}, {29, 73}})
        EXPECT_EQ(r.Pixel(x, y), kRasterBlue) << x << "," << y;
    EXPECT_TRUE(HasText(r, 0, 10, "127") && HasText(r, 163, 10, "127"));
    EXPECT_TRUE(HasText(r, 0, 123, "0") && HasText(r, 163, 123, "0"));
    EXPECT_TRUE(HasText(r, 163, 66, "63"));
    EXPECT_TRUE(HasText(r, 60, 155, "Scaled Value") && HasText(r, 0, 47, "True"));
    // The diagram: 17 level lines from 387 - i at x 29 to the same height at x 158.
    EXPECT_TRUE(HasText(r, 0, 210, "Scaled Values                      True Values "));
    for (int i : {0, 32, 64, 96, 127}) {
        for (int x = 30; x < 158; ++x) EXPECT_EQ(r.Pixel(x, 387 - i), kRasterBlack) << i << " " << x;
        EXPECT_TRUE(HasText(r, 0, 379 - i, std::to_string(i))) << i;
        EXPECT_TRUE(HasText(r, 163, 379 - i, std::to_string(i))) << i;
    }
    for (int i : {8, 16, 120}) {
        EXPECT_NE(r.Pixel(30, 387 - i), kRasterBlack) << i;  // dotted: every other pixel
        EXPECT_EQ(r.Pixel(31, 387 - i), kRasterBlack) << i;
    }
    EXPECT_EQ(r.Pixel(19, 387), kRasterBlue);  // the dotted zero line reaches beyond the axes
}

TEST_F(TablePictureTest, EqualEndsShowFrameAndDiagramButNoCurveOrMarkers) {
    SetEntry(127, 0.0f);
    marks[50] = 1;
    values[50] = 20.0f;
    const TableRaster r = Draw();
    EXPECT_EQ(CountColour(r, kRasterBlack, 10, 138), 0);
    EXPECT_EQ(CountColour(r, kRasterRed, 0, 200), 0);
    EXPECT_EQ(r.Pixel(29, 9), kRasterBlue);
    EXPECT_GT(CountColour(r, kRasterBlack, 250, kCurveViewHeight), 0);
}

TEST_F(TablePictureTest, MarkersOnlyWhenNotBuildingAndStepsBetweenNeighbours) {
    marks[40] = marks[41] = 1;
    values[40] = 40.0f;
    values[41] = 41.0f;
    EXPECT_EQ(CountColour(Draw(true), kRasterRed, 0, 200), 0);
    const TableRaster r = Draw(false);
    EXPECT_EQ(r.Pixel(66, 97), kRasterRed);  // radius 4 around (70, 97)
    // Integer display: the line to a supporting point after another goes first one column left.
    EXPECT_EQ(r.Pixel(70, 96), kRasterBlack);
}

// A row typed beyond the end values: the curve leaves the box at its edge and comes back,
// and nothing black or red is drawn outside the frame.
TEST_F(TablePictureTest, ValuesBeyondTheEndsStayInsideTheFrame) {
    const struct {
        const char* what;
        int index;
        float value;
    } cases[] = {{"above the top", 60, 130.0f}, {"below the bottom", 30, -20.0f}, {"far below", 90, -60.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        table = Table();
        marks = {};
        SetEntry(c.index, c.value);
        marks[static_cast<size_t>(c.index)] = 1;
        values[static_cast<size_t>(c.index)] = c.value;
        const TableRaster r = Draw();
        int outside = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < r.Width(); ++x) {
                const bool inBox = x >= 30 && x <= 157 && y >= 10 && y <= 137;
                const uint32_t p = r.Pixel(x, y);
                if (!inBox && (p == kRasterBlack || p == kRasterRed)) ++outside;
            }
        EXPECT_EQ(outside, 0);
        // The curve still reaches the edge it left by, in the columns beside the row.
        const int edge = c.value > 127 ? 10 : 137;
        EXPECT_EQ(r.Pixel(30 + c.index, edge), kRasterBlack);
        EXPECT_EQ(r.Pixel(30 + c.index - 2, 137 - (c.index - 2)), kRasterBlack);
    }
}

TEST_F(TablePictureTest, LargeValuesScaleTheDiagramAndCutItsLines) {
    for (int i = 0; i < kTableSize; ++i) SetEntry(i, i * 1000.0f / 127.0f);
    {
        const TableRaster r = Draw();
        // 380 pixels high: the axis ends at 640, the zero line stands at the bottom.
        EXPECT_EQ(r.Pixel(29, 639), kRasterBlue);
        EXPECT_NE(r.Pixel(29, 641), kRasterBlue);
        EXPECT_EQ(r.Pixel(100, 640), kRasterBlack);
    }
    for (int i = 0; i < kTableSize; ++i) SetEntry(i, i * 40.0f);  // up to 5080
    const TableRaster r = Draw();
    // Lines to values above 1000 end on the top edge with no value label; index 127's
    // label stands 15 pixels left of its end, above the top.
    EXPECT_TRUE(std::none_of(r.Texts().begin(), r.Texts().end(),
                             [](const RasterText& t) { return t.text == "1280" || t.text == "2560"; }));
    const auto cut = std::find_if(r.Texts().begin(), r.Texts().end(),
                                  [](const RasterText& t) { return t.y == 245 && t.text == "5080"; });
    ASSERT_NE(cut, r.Texts().end());
    EXPECT_LT(cut->x, 158 - 15);
    EXPECT_EQ(r.Pixel(cut->x + 15, 261), kRasterBlack);  // the line's last pixel, below its end on the edge
    EXPECT_TRUE(HasText(r, 0, 640 - 8, "0"));            // index labels as usual
    EXPECT_TRUE(HasText(r, 163, 640 - 8, "0"));          // the uncut line of index 0
}

TEST_F(TablePictureTest, DirectionOneMirrorsTheDiagram) {
    s.direction = 1;
    const TableRaster r = Draw();
    EXPECT_TRUE(HasText(r, 0, 210, "True Values                      Scaled Values "));
    EXPECT_TRUE(HasText(r, 163, 379 - 32, "32"));  // indexes on the right
    EXPECT_TRUE(HasText(r, 0, 379 - 32, "32"));    // values on the left
    EXPECT_EQ(r.Pixel(158, 300), kRasterBlue);
    s.direction = 0;
    s.remoteLayout = true;
    const TableRaster remote = Draw();
    EXPECT_TRUE(HasText(remote, 0, 210, "Input Value                 Result Setting "));
    EXPECT_TRUE(HasText(remote, 60, 155, "Input Value") && HasText(remote, 0, 86, "Settg."));
}

TEST_F(TablePictureTest, FloatDisplayLabelsWithOneDecimal) {
    s.floatDisplay = true;
    SetEntry(127, 12.25f);
    const TableRaster r = Draw();
    EXPECT_TRUE(HasText(r, 0, 10, "12.3"));
    EXPECT_TRUE(HasText(r, 163, 66, "6.1"));
}

TEST_F(TablePictureTest, ValuesThatAreNoNumbersDrawWithoutHarm) {
    SetEntry(3, std::numeric_limits<float>::quiet_NaN());
    SetEntry(60, std::numeric_limits<float>::infinity());
    SetEntry(127, -3.0e38f);
    marks[60] = 1;
    values[60] = 1.0e38f;
    for (bool floats : {false, true}) {
        s.floatDisplay = floats;
        const TableRaster r = Draw();
        EXPECT_EQ(r.Pixel(29, 9), kRasterBlue);
    }
}

TEST(ScaleByRatioTest, Cases) {
    EXPECT_EQ(ScaleByRatio(500, 0, 128), 1);  // c = 0
    EXPECT_EQ(ScaleByRatio(200, 100, 128), 64);
    EXPECT_EQ(ScaleByRatio(300, 100, 128), 42);
    EXPECT_EQ(ScaleByRatio(0, 100, 128), 128);
}

}  // namespace
}  // namespace zelvo::test
