/*
 * Rasterises lines, Bézier curves and ellipses into a row-major pixel vector, using the current
 * pen, brush and clip. Drawing ends in Plot, which drops pixels off the canvas or outside the
 * clip, so the shapes need no exact bounds of their own. PolyBezier is a chain of LineTo calls,
 * and LineTo starts from the position that MoveTo or the previous line left. Clear and the reading
 * methods bypass Plot and take no notice of the clip.
 */
#include "TableRaster.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zelvo {

namespace {
// Coordinates beyond this are far off any canvas; clamping keeps the integer products
// below in range for values read from damaged tables.
constexpr int64_t kFar = int64_t{1} << 24;

int64_t ClampFar(int64_t v) {
    return std::clamp(v, -kFar, kFar);
}

// a / n rounded half away from zero, n > 0.
int64_t RoundDiv(int64_t a, int64_t n) {
    // Integer division truncates toward zero, so negative values are mirrored to round the same
    // way: 5 / 2 gives 12 / 4 = 3 and -5 / 2 gives -3.
    return a >= 0 ? (2 * a + n) / (2 * n) : -((-2 * a + n) / (2 * n));
}

// The steps i of [0, n) at which start + i * dir lies in [0, size).
std::pair<int64_t, int64_t> StepsInside(int64_t start, int64_t dir, int64_t size, int64_t n) {
    int64_t lo = 0, hi = n;  // half-open
    if (dir > 0) {
        lo = std::max(lo, -start);
        hi = std::min(hi, size - start);
    } else {
        lo = std::max(lo, start - size + 1);
        hi = std::min(hi, start + 1);
    }
    return {lo, hi};
}
}  // namespace

// Negative sizes become 0, which leaves an empty canvas. pixels_ is sized from width_ and height_,
// so those two must stay declared before it.
TableRaster::TableRaster(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), kRasterFace) {}

void TableRaster::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), brush_);
    texts_.clear();
}

void TableRaster::SetPen(uint32_t colour, PenStyle style) {
    pen_ = colour;
    style_ = style;
}

void TableRaster::MoveTo(int x, int y) {
    at_ = {x, y};
}

// Replaces an earlier clip instead of intersecting with it. The corners are not sorted: with x1 >
// x2 or y1 > y2 no pixel passes the test in Plot.
void TableRaster::SetClip(int x1, int y1, int x2, int y2) {
    clipped_ = true;
    clipFrom_ = {x1, y1};
    clipTo_ = {x2, y2};
}

void TableRaster::ClearClip() {
    clipped_ = false;
}

// Takes 64-bit coordinates so that far-off values are compared before they are narrowed to an
// index.
void TableRaster::Plot(int64_t x, int64_t y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    if (clipped_ && (x < clipFrom_.x || y < clipFrom_.y || x > clipTo_.x || y > clipTo_.y)) return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = colour;
}

// Steps along the longer axis and rounds the other coordinate. From (0, 0) to (5, 2), n is 5 and
// the pixels are (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2).
void TableRaster::LineTo(int x, int y) {
    const int64_t x0 = ClampFar(at_.x), y0 = ClampFar(at_.y);
    const int64_t dx = ClampFar(x) - x0, dy = ClampFar(y) - y0;
    // The pen keeps the unclamped target, and it moves even when the line has no length and
    // nothing is drawn.
    at_ = {x, y};
    const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    if (n == 0) return;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    // Only the steps whose major coordinate lies on the canvas are walked.
    const auto [lo, hi] =
        xMajor ? StepsInside(x0, dx > 0 ? 1 : -1, width_, n) : StepsInside(y0, dy > 0 ? 1 : -1, height_, n);
    for (int64_t i = lo; i < hi; ++i) {
        // i counts from the line's true start, not from the canvas edge, so cutting a line off at
        // the edge does not shift its dots.
        if (style_ == PenStyle::Dotted && i % 2 != 0) continue;
        if (xMajor)
            Plot(x0 + (dx > 0 ? i : -i), y0 + RoundDiv(i * dy, n), pen_);
        else
            Plot(x0 + RoundDiv(i * dx, n), y0 + (dy > 0 ? i : -i), pen_);
    }
}

void TableRaster::PolyBezier(const std::array<RasterPoint, 4>& p) {
    // An odd count: no point falls exactly half-way between pixels, so a straight curve
    // along a diagonal stays on it.
    constexpr int64_t kSegments = 127;
    constexpr int64_t kCube = kSegments * kSegments * kSegments;
    auto coord = [](int v) { return std::clamp<int64_t>(v, -(int64_t{1} << 20), int64_t{1} << 20); };
    MoveTo(p[0].x, p[0].y);
    // The weights add up to kCube, so the sums stay below 2^41 and dividing by kCube gives the
    // point. At i = 127 only w3 is left and the curve lands on p[3]. The pixel each segment leaves
    // out is drawn as the start of the next one that has a length.
    for (int64_t i = 1; i <= kSegments; ++i) {
        const int64_t u = kSegments - i;
        const int64_t w0 = u * u * u, w1 = 3 * u * u * i, w2 = 3 * u * i * i, w3 = i * i * i;
        const int64_t x = w0 * coord(p[0].x) + w1 * coord(p[1].x) + w2 * coord(p[2].x) + w3 * coord(p[3].x);
        const int64_t y = w0 * coord(p[0].y) + w1 * coord(p[1].y) + w2 * coord(p[2].y) + w3 * coord(p[3].y);
        LineTo(static_cast<int>(RoundDiv(x, kCube)), static_cast<int>(RoundDiv(y, kCube)));
    }
}

void TableRaster::Ellipse(int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1) return;
    // Centre and radii refer to pixel centres: a box from 0 to 4 covers pixels 0 to 3, with centre
    // 1.5 and radius 2. Its corner pixel gives 0.75² + 0.75² = 1.125 and stays out.
    const double cx = (static_cast<double>(x1) + x2 - 1) / 2.0, cy = (static_cast<double>(y1) + y2 - 1) / 2.0;
    const double rx = (static_cast<double>(x2) - x1) / 2.0, ry = (static_cast<double>(y2) - y1) / 2.0;
    auto inside = [&](int px, int py) {
        if (px < x1 || px >= x2 || py < y1 || py >= y2) return false;
        const double nx = (px - cx) / rx, ny = (py - cy) / ry;
        return nx * nx + ny * ny <= 1.0;
    };
    // Only the part of the box on the canvas is walked.
    for (int py = std::max(y1, 0); py < std::min(y2, height_); ++py) {
        for (int px = std::max(x1, 0); px < std::min(x2, width_); ++px) {
            if (!inside(px, py)) continue;
            // An outline pixel has at least one of its four neighbours outside the ellipse. The
            // neighbours are tested against the shape and not the canvas, so a side cut off by the
            // canvas gets no false outline.
            const bool edge =
                !inside(px - 1, py) || !inside(px + 1, py) || !inside(px, py - 1) || !inside(px, py + 1);
            Plot(px, py, edge ? pen_ : brush_);
        }
    }
}

void TableRaster::SetPixel(int x, int y, uint32_t colour) {
    Plot(x, y, colour);
}

uint32_t TableRaster::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFF;
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

// The row holds width_ pixels. No drawing call resizes pixels_, so the pointer stays valid while
// drawing goes on.
const uint32_t* TableRaster::ScanLine(int y) const {
    if (y < 0 || y >= height_) return nullptr;
    return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
}

void TableRaster::TextOut(int x, int y, std::string text) {
    texts_.push_back({x, y, std::move(text)});
}

}  // namespace zelvo
