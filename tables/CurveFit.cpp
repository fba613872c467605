/*
 * Fits one cubic Bézier curve to a table's picture, with a single bitmap carrying every stage.
 * ReadCurveFromBitmap takes the target from what is drawn there, Search clears and redraws it for
 * each candidate and leaves the best one on it, and CurveToTrueValues reads that curve into the
 * table. The target and the supports must therefore be set before Search, whose score depends on
 * both. Rows count downward and values upward, so row r of the box stands for value 127 - r.
 */
#include "CurveFit.h"

#include <algorithm>
#include <cstdlib>

#include "TablePicture.h"

namespace zelvo {

namespace {
constexpr int kSampleColumns[] = {0, 20, 40, 60, 80, 100, 120};
// Higher than a score can get with targets in 0..127, so the first candidate is accepted: seven
// samples add at most 7 * 128 and two supports 2 * 100 * 200, together 40896.
constexpr int kFirstBest = 100000;
}  // namespace

CurveFit::CurveFit() : bitmap_(kCurveViewWidth, kCurveViewHeight) {
    for (int c = 0; c < kTableSize; ++c) CurveTarget[static_cast<size_t>(c)] = c;
}

int CurveFit::FindSupports(const SupportMarks& marks) {
    // Start values outside 1..126 let min and max settle on the first mark found. A lone mark at
    // 64 sets both sides to 64, and the score then counts it twice.
    LeftSupport = 128;
    RightSupport = -1;
    int n = 0;
    for (int k = 1; k <= 126; ++k) {
        if (marks[static_cast<size_t>(k)] == 0) continue;
        ++n;
        LeftSupport = std::min(LeftSupport, k);
        RightSupport = std::max(RightSupport, k);
    }
    return n;
}

int CurveFit::LowestBlack(int c) const {
    for (int r = 127; r >= 0; --r)
        if (bitmap_.ScanLine(kBoxTop + r)[kBoxLeft + c] == kRasterBlack) return r;
    return -1;
}

int CurveFit::HighestBlack(int c) const {
    for (int r = 0; r <= 127; ++r)
        if (bitmap_.ScanLine(kBoxTop + r)[kBoxLeft + c] == kRasterBlack) return r;
    return -1;
}

void CurveFit::ReadCurveFromBitmap() {
    for (int c = 0; c < kTableSize; ++c) {
        // A steep stretch blackens several rows of one column; the lowest of them, the smallest
        // value, becomes the target. Row 27 gives 100.
        const int r = LowestBlack(c);
        if (r >= 0) CurveTarget[static_cast<size_t>(c)] = 127 - r;
    }
}

CurveFit::Score CurveFit::CountMissedSupportPoints() const {
    Score s;
    for (const int c : kSampleColumns) {
        const int r = HighestBlack(c);
        // An empty column counts as -1, so it costs one more than its target: 61 for a target of
        // 60.
        const int candidate = r >= 0 ? 127 - r : -1;
        s.error += std::abs(candidate - CurveTarget[static_cast<size_t>(c)]);
    }
    if (NoSupportPoints != 0) return s;
    // Only the first run of black pixels from the top of the column counts.
    auto nearest = [this](int k, bool& hit) {
        // Stays 200 for a column outside the table or without black, which costs 20000 after
        // weighting.
        int best = 200;
        bool inRun = false;
        if (k < 0 || k >= kTableSize) return best;
        for (int r = 0; r <= 127; ++r) {
            const bool black = bitmap_.ScanLine(kBoxTop + r)[kBoxLeft + k] == kRasterBlack;
            if (!black) {
                if (inRun) break;
                continue;
            }
            inRun = true;
            const int d = std::abs(127 - r - CurveTarget[static_cast<size_t>(k)]);
            best = std::min(best, d);
            if (d == 0) {
                hit = true;
                break;
            }
        }
        return best;
    };
    // One step off at a support weighs as much as 100 steps at a sample column. A run over rows 40
    // to 44 covers the values 87 to 83, so a target of 85 is a hit and adds nothing.
    s.error += 100 * nearest(LeftSupport, s.leftHit);
    s.error += 100 * nearest(RightSupport, s.rightHit);
    return s;
}

void CurveFit::DrawCandidate(const std::array<RasterPoint, 4>& points) {
    bitmap_.Clear();
    DrawCurveBoxFrame(bitmap_);
    bitmap_.SetPen(kRasterBlack);
    bitmap_.PolyBezier(points);
}

void CurveFit::Search(bool rising, bool single, const std::function<void(const TableRaster&)>& shown) {
    const RasterPoint p0 = rising ? RasterPoint{kBoxLeft, kBoxBottom} : RasterPoint{kBoxLeft, kBoxTop};
    const RasterPoint p3 = rising ? RasterPoint{kBoxRight, kBoxTop} : RasterPoint{kBoxRight, kBoxBottom};
    std::array<int, 4> centre{64, 64, 64, 64};  // a, b, c, d
    std::array<RasterPoint, 4> best{p0, {kBoxLeft + 64, kBoxBottom - 64}, {kBoxRight - 64, kBoxTop + 64}, p3};
    int bestError = kFirstBest;

    // One round around the centres it started from; true when a perfect curve ends the search.
    auto round = [&](int step) {
        // The ranges come from this copy because centre moves whenever a better candidate turns up
        // within the round.
        const std::array<int, 4> around = centre;
        // Each coordinate gets at most three values: centre 32 with step 32 tries 16, 48 and 80.
        // The exclusive limit of 128 keeps offsets within 0..127.
        auto first = [&](int k) { return std::max(0, around[static_cast<size_t>(k)] - step / 2); };
        auto end = [&](int k) { return std::min(128, around[static_cast<size_t>(k)] + 2 * step); };
        // With one support p2 equals p1, so a and b have no effect and their loops run just once.
        const int aEnd = single ? first(0) + 1 : end(0);
        const int bEnd = single ? first(1) + 1 : end(1);
        for (int a = first(0); a < aEnd; a += step) {
            for (int b = first(1); b < bEnd; b += step) {
                for (int c = first(2); c < end(2); c += step) {
                    for (int d = first(3); d < end(3); d += step) {
                        const RasterPoint p1{kBoxLeft + c, kBoxBottom - d};
                        const RasterPoint p2 = single ? p1 : RasterPoint{kBoxRight - a, kBoxTop + b};
                        DrawCandidate({p0, p1, p2, p3});
                        if (shown) shown(bitmap_);
                        bitmap_.SetPixel(p3.x, p3.y, kRasterBlack);
                        const int error = CountMissedSupportPoints().error;
                        if (error > bestError) continue;  // ties go to the later candidate
                        bestError = error;
                        centre = {a, b, c, d};
                        best = {p0, p1, p2, p3};
                        if (error == 0) return true;
                    }
                }
            }
        }
        return false;
    };
    // Seven rounds, with steps 64, 32, 16, 8, 4, 2 and 1, each around the best candidate so far.
    for (int step = 64; step >= 1; step /= 2)
        if (round(step)) break;
    // The bitmap still holds the last candidate tried, which need not be the best, and
    // CurveToTrueValues reads the bitmap.
    DrawCandidate(best);
    bitmap_.SetPixel(best[3].x, best[3].y, kRasterBlack);
    FitPoints = best;
}

void CurveFit::CurveToTrueValues(Table& table, const SupportMarks& marks,
                                 const std::function<void(int)>& rewritten) const {
    // True value per row. Ends 0 and 254 give slope 2, so row 27 becomes 0 + 100 * 2 = 200; ends
    // 254 and 0 give slope -2, and row 27 becomes 254 - 27 * 2 = 200.
    const float first = table.TrueValue(0);
    const float slope = (table.TrueValue(127) - first) / 127.0f;
    for (int c = 1; c <= 126; ++c) {
        if (marks[static_cast<size_t>(c)] != 0) continue;
        const int r = LowestBlack(c);
        if (r < 0) continue;
        // The top row is the higher end value in both orientations.
        const float v = slope > 0.0f ? first + static_cast<float>(127 - r) * slope
                                     : first + static_cast<float>(r) * slope;
        table.SetTrueValue(c, v);
    }
    // Marked entries and columns without a curve pixel kept their true values above, but their
    // scaled values are renewed here too.
    for (int k = 1; k <= 126; ++k) {
        table.SetScaled(k, ScaledFromTrue(table.TrueValue(k)));
        if (rewritten) rewritten(k);
    }
}

}  // namespace zelvo
