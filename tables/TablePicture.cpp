/*
 * Paints two views of one table on the same raster: a curve in a box, and below it a diagram of
 * lines from entry index to value. The curve is scaled by the two end entries, so entries between
 * them can fall outside the box; the diagram is scaled by the extremes of all true values, widened
 * to take in 0..127. The display mode chooses true or scaled values for the curve and most labels,
 * while the diagram's lines follow the true values in both modes.
 */
#include "TablePicture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "NumberText.h"

namespace zelvo {

namespace {
// The diagram.
constexpr int kDiagramTop = 260;

std::string IntegerText(double v) {
    if (std::isnan(v)) return "0";
    // The clamp keeps the cast within the range of long long; -3.7 gives "-3".
    return std::to_string(static_cast<long long>(std::trunc(std::clamp(v, -9.0e18, 9.0e18))));
}

// A label that would stand within 11 pixels of the last one drawn on its side is left out.
struct LabelColumn {
    // -1 means nothing drawn yet. After a label at 100, q is 89 and positions 89 to 111 are
    // refused, while 88 and 112 are allowed.
    int q = -1;
    bool Allows(int p) const { return q == -1 || q > p || p > q + 22; }
    void Drawn(int p) { q = p - 11; }
};

void DrawUpperGraph(TableRaster& r, const TablePictureState& s) {
    const Table& t = *s.table;
    auto v = [&](int k) {
        return s.floatDisplay ? static_cast<double>(t.TrueValue(k)) : static_cast<double>(t.Scaled(k));
    };
    auto label = [&](int k) {
        return s.floatDisplay ? FormatFixed(t.TrueValue(k), 1) : std::to_string(t.Scaled(k));
    };

    r.TextOut(30, 140, "0");
    r.TextOut(86, 140, "64");
    r.TextOut(140, 140, "127");
    r.TextOut(60, 155, s.remoteLayout ? "Input Value" : "Scaled Value");

    DrawCurveBoxFrame(r);

    r.TextOut(0, 47, s.remoteLayout ? "Result" : "True");
    r.TextOut(0, 86, s.remoteLayout ? "Settg." : "Value");

    const double t0 = t.TrueValue(0), t127 = t.TrueValue(127);
    // Midway between the true end values, even when the other labels show scaled values: 20 and
    // 100 give 60.
    const double middle = std::fmin(t0, t127) + (std::fmax(t0, t127) - std::fmin(t0, t127)) * 0.5;
    r.TextOut(163, 66, s.floatDisplay ? FormatFixed(middle, 1) : IntegerText(middle));

    r.SetPen(kRasterBlue, PenStyle::Dotted);
    r.MoveTo(30, 73);
    r.LineTo(158, 73);
    r.MoveTo(93, 9);
    r.LineTo(93, 138);
    r.SetPen(kRasterBlue);

    const double v0 = v(0), v127 = v(127);
    // Index of the end entry whose label goes at the top: 127 for a rising table, otherwise 0.
    const int top = v0 < v127 ? 127 : 0;
    const int bottom = 127 - top;
    r.TextOut(0, 10, label(top));
    r.TextOut(163, 10, label(top));
    r.TextOut(0, 123, label(bottom));
    r.TextOut(163, 123, label(bottom));
    r.MoveTo(kBoxLeft, v0 < v127 ? kBoxBottom : kBoxTop);

    r.SetPen(kRasterBlack);
    const double unit = std::fabs(v127 - v0) / 127.0;
    // Equal ends (or values that are no numbers) leave the box without a curve.
    if (!(unit > 0.0) || !std::isfinite(unit)) return;
    // With ends 0 and 254 one pixel stands for 2, so value 100 lies 50 rows above the box bottom.
    const double lo = std::fmin(v0, v127);
    auto height = [&](double value) { return WholePart(lo / unit + kBoxBottom - value / unit); };
    const bool marks = s.supportPoint != nullptr && s.supportValue != nullptr;

    // A value beyond the end values lies outside the box: its marker is left out and the
    // curve is cut at the box's edge, so nothing is drawn over the labels around it.
    if (!s.building && marks) {
        r.SetPen(kRasterRed);
        for (int k = 1; k <= 126; ++k) {
            if ((*s.supportPoint)[static_cast<size_t>(k)] == 0) continue;
            const int x = kBoxLeft + k;
            const int y = height((*s.supportValue)[static_cast<size_t>(k)]);
            if (y < kBoxTop || y > kBoxBottom) continue;
            r.Ellipse(x - 4, y - 4, x + 4, y + 4);
        }
        r.SetPen(kRasterBlack);
    }

    // Set only after the markers, because a circle on the top or bottom row reaches past the box
    // and would be cut.
    r.SetClip(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
    int y = 0;
    for (int k = 0; k < kTableSize; ++k) {
        // For two marked neighbours in scaled display the pen first moves within column k - 1 to
        // the new height, then across to column k.
        y = height(v(k));
        // Two neighbouring supporting points get a visible step between them.
        if (!s.floatDisplay && k > 0 && marks && (*s.supportPoint)[static_cast<size_t>(k)] != 0 &&
            (*s.supportPoint)[static_cast<size_t>(k - 1)] != 0)
            r.LineTo(kBoxLeft - 1 + k, y);
        r.LineTo(kBoxLeft + k, y);
    }
    r.SetPixel(kBoxLeft + 127, y, kRasterBlack);
    r.ClearClip();
}

void DrawDiagram(TableRaster& r, const TablePictureState& s) {
    const Table& t = *s.table;
    const bool swapped = s.direction == 1;
    if (swapped)
        r.TextOut(0, 210, "True Values                      Scaled Values ");
    else if (s.remoteLayout)
        r.TextOut(0, 210, "Input Value                 Result Setting ");
    else
        r.TextOut(0, 210, "Scaled Values                      True Values ");

    const int inX = swapped ? 158 : 29;
    const int outX = swapped ? 29 : 158;
    const int indexLabelX = swapped ? 163 : 0;
    const int valueLabelX = swapped ? 0 : 163;

    double smallest = t.TrueValue(0), largest = t.TrueValue(0);
    for (int i = 1; i < kTableSize; ++i) {
        smallest = std::fmin(smallest, t.TrueValue(i));
        largest = std::fmax(largest, t.TrueValue(i));
    }
    // Including 0 and 127 makes the range at least 127. Up to 380 one pixel is one unit; true
    // values from -100 to 660 give range 760, 2 units per pixel and a bottom at 640.
    const double low = std::fmin(0.0, smallest), high = std::fmax(127.0, largest);
    const double range = high - low;
    double perPixel = 1.0;
    if (range > 380.0) perPixel = std::fmin(range, 1000.0) / 380.0;
    const int bottom = kDiagramTop + WholePart(std::fmin(range, 380.0));

    r.TextOut(0, 230, "IN                         > >");
    r.TextOut(163, 230, "OUT");
    r.SetPen(kRasterBlue);
    r.MoveTo(inX, kDiagramTop);
    r.LineTo(inX, bottom);
    r.MoveTo(outX, bottom - 1);
    r.LineTo(outX, kDiagramTop - 1);

    // Row of value zero, measured from whichever end lies nearer to 64, so that a range too large
    // for the diagram is cut at the far end. For -100 to 660 it is 640 - 50 = 590, and 660 then
    // lands on row 260, the diagram's top.
    const int z = std::fabs(low - 64.0) < std::fabs(high - 64.0)
                      ? WholePart(bottom + std::fmax(-873.0, low) / perPixel)
                      : WholePart(kDiagramTop + std::fmin(950.0, high) / perPixel);
    r.SetPen(kRasterBlue, PenStyle::Dotted);
    r.MoveTo(19, z);
    r.LineTo(168, z);
    r.SetPen(kRasterBlack);
    r.MoveTo(inX, z);

    // Each side thins its labels on its own: in a flat table the outputs share one row, so only
    // entry 0 is labelled there while the index side keeps its labels.
    LabelColumn valueSide, indexSide;
    const int towardInput = swapped ? 1 : -1;
    // Draws entries 0, 8 and so on to 120, then 127 in place of 128, which is past the table.
    // Entries 0, 32, 64, 96 and 127 get solid lines and labels.
    for (int i = 0; i < kTableSize; i = i == 120 ? 127 : i + 8) {
        const bool labelled = i % 32 == 0 || i == 127;
        r.SetPen(kRasterBlack, labelled ? PenStyle::Solid : PenStyle::Dotted);
        r.MoveTo(inX, z - WholePart(i / perPixel));
        double w = t.TrueValue(i) / perPixel;
        int endX = outX;
        bool cutTop = false, cutBottom = false;
        if (w > z - kDiagramTop) {
            // Shortens the line to where it leaves the diagram instead of bending it to the axis.
            // For w = 760 with 380 rows available ScaleByRatio gives 64, so the line ends 64
            // pixels before the output axis.
            endX += towardInput * (128 - ScaleByRatio(WholePart(w), z - kDiagramTop, 128));
            w = z - kDiagramTop;
            cutTop = true;
        } else if (w < z - bottom) {
            endX += towardInput * (128 - ScaleByRatio(std::abs(WholePart(w)), std::abs(z - bottom), 128));
            w = z - bottom;
            cutBottom = true;
        }
        r.LineTo(endX, WholePart(z - w));
        if (!labelled) continue;

        // A cut line does not reach its true height, so no value label stands beside the axis for
        // it.
        if (!cutTop && !cutBottom) {
            const int p = WholePart(z - w - 8);
            if (valueSide.Allows(p)) {
                r.TextOut(valueLabelX, p,
                          s.floatDisplay ? FormatFixed(t.TrueValue(i), 1) : std::to_string(t.Scaled(i)));
                valueSide.Drawn(p);
            }
        }
        const int p = WholePart(z - i / perPixel - 8);
        if (indexSide.Allows(p)) {
            r.TextOut(indexLabelX, p, std::to_string(i));
            indexSide.Drawn(p);
        }
        const std::string value =
            s.floatDisplay ? FormatFixed(t.TrueValue(i), 1) : std::to_string(t.Scaled(i));
        // The first entry cut at the bottom and the last cut at the top still show their values,
        // just outside the diagram where their lines end.
        if (i == 0 && cutBottom) r.TextOut(endX - 15, bottom, value);
        if (i == 127 && cutTop) r.TextOut(endX - 15, 245, value);
    }
    r.SetPen(kRasterBlack);
}
}  // namespace

// Gives d * c / b, cut to a whole number: 760, 380 and 128 give 64. A zero c answers 1 and a zero
// b answers d, which avoids both divisions by zero.
int ScaleByRatio(int b, int c, int d) {
    if (c == 0) return 1;
    const float ratio = static_cast<float>(b) / static_cast<float>(c);
    if (ratio == 0.0f) return d;
    return WholePart(static_cast<double>(d) / static_cast<double>(ratio));
}

// Lies one pixel outside the box and is blue, so scans for black curve pixels do not meet it. The
// pen stays blue afterwards; callers choose their own before drawing a curve.
void DrawCurveBoxFrame(TableRaster& r) {
    r.SetPen(kRasterBlue);
    r.MoveTo(kBoxLeft - 1, kBoxTop - 1);
    r.LineTo(kBoxLeft - 1, kBoxBottom + 1);
    r.LineTo(kBoxRight + 1, kBoxBottom + 1);
    r.LineTo(kBoxRight + 1, kBoxTop - 1);
    r.LineTo(kBoxLeft - 1, kBoxTop - 1);
}

void DrawTablePicture(TableRaster& r, const TablePictureState& s) {
    r.Clear();
    // Without a table the raster is left cleared; both graphs dereference the pointer unchecked.
    if (s.table == nullptr) return;
    DrawUpperGraph(r, s);
    DrawDiagram(r, s);
}

}  // namespace zelvo
