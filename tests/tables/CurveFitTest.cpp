#include "CurveFit.h"

#include <gtest/gtest.h>

#include "TableInterpolation.h"
#include "TablePicture.h"

namespace zelvo::test {
namespace {

// The target of the fit: the table's picture, as the editor draws it while filling rows.
void DrawTarget(CurveFit& fit, const Table& t) {
    TablePictureState s;
    s.table = &t;
    s.building = true;
    DrawTablePicture(fit.CurveBitmap(), s);
    fit.ReadCurveFromBitmap();
}

TEST(CurveFitTest, TargetStartsAsTheStraightLineAndKeepsUnreadColumns) {
    CurveFit fit;
    for (int c = 0; c < kTableSize; ++c) EXPECT_EQ(fit.CurveTarget[static_cast<size_t>(c)], c);
    Table flat;
    for (int i = 0; i < kTableSize; ++i) flat.SetScaled(i, 5);  // equal ends draw no curve
    DrawTarget(fit, flat);
    for (int c = 0; c < kTableSize; ++c) EXPECT_EQ(fit.CurveTarget[static_cast<size_t>(c)], c);
}

TEST(CurveFitTest, TargetIsTheLowestBlackPixelOfEachColumn) {
    CurveFit fit;
    Table t;
    for (int i = 0; i < kTableSize; ++i) t.SetScaled(i, 127 - i);  // falling
    DrawTarget(fit, t);
    for (int c = 0; c < kTableSize; ++c) EXPECT_EQ(fit.CurveTarget[static_cast<size_t>(c)], 127 - c) << c;
}

TEST(CurveFitTest, ErrorCountsSampleColumnsAndMissedSupportsHundredfold) {
    CurveFit fit;  // target: the rising diagonal
    fit.NoSupportPoints = 1;
    fit.DrawCandidate({RasterPoint{30, 137}, {62, 105}, {125, 42}, {157, 10}});
    EXPECT_EQ(fit.CountMissedSupportPoints().error, 0);
    fit.DrawCandidate({RasterPoint{30, 137}, {30, 137}, {157, 137}, {157, 137}});  // flat along the bottom
    // Seven sample columns at value 0 against targets 0, 20, ..., 120.
    EXPECT_EQ(fit.CountMissedSupportPoints().error, 0 + 20 + 40 + 60 + 80 + 100 + 120);
    fit.NoSupportPoints = 0;
    fit.LeftSupport = 40;
    fit.RightSupport = 90;
    const CurveFit::Score s = fit.CountMissedSupportPoints();
    EXPECT_EQ(s.error, 420 + 100 * 40 + 100 * 90);
    EXPECT_FALSE(s.leftHit);
    EXPECT_FALSE(s.rightHit);
}

TEST(CurveFitTest, SearchFindsTheStraightLineOfAStraightTable) {
    CurveFit fit;
    Table t;
    DrawTarget(fit, t);
    fit.NoSupportPoints = 1;
    int shown = 0;
    fit.Search(true, false, [&](const TableRaster&) { ++shown; });
    EXPECT_EQ(fit.CountMissedSupportPoints().error, 0);
    EXPECT_GE(shown, 1);
    EXPECT_LE(shown, 16 + 6 * 81);
    Table out;
    SupportMarks marks{};
    fit.CurveToTrueValues(out, marks, {});
    for (int i = 0; i < kTableSize; ++i) EXPECT_EQ(out.TrueValue(i), static_cast<float>(i)) << i;
}

TEST(CurveFitTest, CurveIsReadBackInTheTablesOrientation) {
    CurveFit fit;
    // A falling table from 50 to 10: the top row is 50 and the bottom row 10.
    Table t;
    t.SetTrueValue(0, 50.0f);
    t.SetTrueValue(127, 10.0f);
    fit.DrawCandidate({RasterPoint{30, 10}, {30, 10}, {157, 137}, {157, 137}});
    SupportMarks marks{};
    marks[64] = 1;
    t.SetTrueValue(64, 99.0f);
    fit.CurveToTrueValues(t, marks, {});
    const float slope = (10.0f - 50.0f) / 127.0f;
    EXPECT_FLOAT_EQ(t.TrueValue(1), 50.0f + 1.0f * slope);
    EXPECT_EQ(t.TrueValue(64), 99.0f);  // a supporting point keeps its value
    EXPECT_EQ(t.Scaled(64), 99);
    EXPECT_EQ(t.TrueValue(0), 50.0f);
    EXPECT_EQ(t.Scaled(126), ScaledFromTrue(t.TrueValue(126)));
}

}  // namespace
}  // namespace zelvo::test
