#pragma once
// The curve fit of "Curve Interpolation": the table's straight-line picture is read back
// as the target, then cubic Bézier curves between the two fixed end points are drawn on
// the fit's own raster and compared with the target at seven sample columns and at the
// supporting points; a coarse-to-fine search over the two inner control points keeps the
// best, which is finally read back column by column into the table. Everything is integer
// drawing on our raster, so the result is the same on every machine. GUI thread.
#include <array>
#include <cstdint>
#include <functional>

#include "Table.h"
#include "TableRaster.h"

namespace zelvo {

using SupportMarks = std::array<uint8_t, kTableSize>;

class CurveFit {
public:
    CurveFit();

    // Lowest and highest marked index of 1..126 into LeftSupport / RightSupport (128 and
    // -1 when none); answers how many are marked.
    int FindSupports(const SupportMarks& marks);

    // Target from the bitmap: for each box column the lowest black pixel; a column
    // without one keeps its former target.
    void ReadCurveFromBitmap();

    struct Score {
        int error = 0;
        bool leftHit = false;  // the curve crosses the left supporting point's target
        bool rightHit = false;
    };
    // The error of the curve now on the bitmap.
    Score CountMissedSupportPoints() const;

    // Clears the bitmap and draws the frame and one candidate curve, with its end pixel.
    void DrawCandidate(const std::array<RasterPoint, 4>& points);

    // The search. `rising`: the value at 127 is above the value at 0. `single`: one
    // supporting point, so both inner control points coincide. `shown` is called with
    // each candidate as it is drawn. Ends with the best curve on the bitmap and in FitPoints.
    void Search(bool rising, bool single, const std::function<void(const TableRaster&)>& shown);

    // Reads the curve on the bitmap into the true values of the entries 1..126 that are
    // not marked, then rounds the scaled values of 1..126; `rewritten` hears of each of them.
    void CurveToTrueValues(Table& table, const SupportMarks& marks,
                           const std::function<void(int)>& rewritten) const;

    TableRaster& CurveBitmap() { return bitmap_; }
    const TableRaster& CurveBitmap() const { return bitmap_; }

    // Target value 0..127 per box column. Starts as the straight rising line, so a fit
    // whose target draws nothing (equal end values) reads defined values.
    std::array<int32_t, kTableSize> CurveTarget{};
    std::array<RasterPoint, 4> FitPoints{};
    int NoSupportPoints = 0;
    int LeftSupport = 128;
    int RightSupport = -1;

private:
    // Row 0..127 of the lowest / highest black pixel of box column c, -1 when none.
    int LowestBlack(int c) const;
    int HighestBlack(int c) const;

    TableRaster bitmap_;
};

}  // namespace zelvo
