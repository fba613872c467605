#include "TableRaster.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>

namespace zelvo::test {
namespace {

std::vector<RasterPoint> BlackPixels(const TableRaster& r) {
    std::vector<RasterPoint> out;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            if (r.Pixel(x, y) == kRasterBlack) out.push_back({x, y});
    return out;
}

TEST(TableRasterTest, LineLeavesOutItsEndPointAndChainsWithoutGaps) {
    TableRaster r(20, 20);
    r.SetPen(kRasterBlack);
    r.MoveTo(2, 2);
    r.LineTo(6, 2);
    EXPECT_EQ(BlackPixels(r), (std::vector<RasterPoint>{{2, 2}, {3, 2}, {4, 2}, {5, 2}}));
    r.LineTo(6, 5);  // the corner is drawn by the next line
    EXPECT_EQ(r.Pixel(6, 2), kRasterBlack);
    EXPECT_EQ(r.Pixel(6, 4), kRasterBlack);
    EXPECT_NE(r.Pixel(6, 5), kRasterBlack);
    r.LineTo(6, 5);  // a line of no length draws nothing
    EXPECT_NE(r.Pixel(6, 5), kRasterBlack);
}

TEST(TableRasterTest, LinesMirrorAndDotsAlternate) {
    TableRaster a(40, 40), b(40, 40);
    a.SetPen(kRasterBlack);
    b.SetPen(kRasterBlack);
    a.MoveTo(1, 1);
    a.LineTo(30, 12);
    b.MoveTo(30, 12);
    b.LineTo(1, 1);
    // Drawn from either end, the same pixels apart from the left-out end points.
    auto pa = BlackPixels(a), pb = BlackPixels(b);
    auto key = [](RasterPoint p) { return std::pair{p.x, p.y}; };
    std::set<std::pair<int, int>> sa, sb;
    for (RasterPoint p : pa) sa.insert(key(p));
    for (RasterPoint p : pb) sb.insert(key(p));
    sa.erase({1, 1});
    sb.erase({30, 12});
    EXPECT_EQ(sa.size(), 28u);
    EXPECT_EQ(sa, sb);

    TableRaster d(20, 5);
    d.SetPen(kRasterBlack, PenStyle::Dotted);
    d.MoveTo(0, 0);
    d.LineTo(10, 0);
    EXPECT_EQ(BlackPixels(d), (std::vector<RasterPoint>{{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}}));
}

TEST(TableRasterTest, FarCoordinatesAreClippedNotWalked) {
    TableRaster r(50, 50);
    r.SetPen(kRasterBlack);
    r.MoveTo(10, 10);
    r.LineTo(10, INT_MAX);  // values of a damaged table end far off the canvas
    r.LineTo(INT_MIN, INT_MIN);
    EXPECT_EQ(r.Pixel(10, 49), kRasterBlack);
    EXPECT_EQ(r.Pixel(10, 10), kRasterBlack);
    r.PolyBezier({RasterPoint{0, 0}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {49, 49}});
    r.Ellipse(INT_MAX - 8, INT_MAX - 8, INT_MAX, INT_MAX);
    EXPECT_EQ(r.Pixel(-1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(r.ScanLine(50), nullptr);
}

TEST(TableRasterTest, BezierStartsAtItsFirstPointAndLeavesOutItsLast) {
    TableRaster r(60, 60);
    r.SetPen(kRasterBlack);
    // Control points on the diagonal: the curve is the diagonal itself.
    r.PolyBezier({RasterPoint{0, 50}, {10, 40}, {40, 10}, {50, 0}});
    for (int x = 0; x < 50; ++x) EXPECT_EQ(r.Pixel(x, 50 - x), kRasterBlack) << x;
    EXPECT_NE(r.Pixel(50, 0), kRasterBlack);
    EXPECT_EQ(BlackPixels(r).size(), 50u);
}

TEST(TableRasterTest, EllipseHasPenOutlineAndBrushInside) {
    TableRaster r(20, 20);
    r.SetBrush(0x123456);
    r.Clear();
    r.SetBrush(0xABCDEF);
    r.SetPen(kRasterRed);
    r.Ellipse(6, 6, 14, 14);  // a marker of radius 4 at (10, 10)
    EXPECT_EQ(r.Pixel(10, 6), kRasterRed);
    EXPECT_EQ(r.Pixel(6, 10), kRasterRed);
    EXPECT_EQ(r.Pixel(10, 10), 0xABCDEFu);
    EXPECT_EQ(r.Pixel(14, 10), 0x123456u);  // right and bottom edge excluded
    EXPECT_EQ(r.Pixel(6, 6), 0x123456u);    // corners stay outside
}

}  // namespace
}  // namespace zelvo::test
