#include "WireLayer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {

// A wire as the room always drew it: a square pen of the wire's width moved along the
// curve, flattened into short straight steps, without smoothing. Drawn straight into the
// picture's pixels: the library's stroker spends three times as long on 500 wires.
class CurvePen {
public:
    CurvePen(QImage& image, QRgb colour, int width, qreal pixelRatio)
        : bits_(reinterpret_cast<QRgb*>(image.bits())),
          stride_(static_cast<int>(image.bytesPerLine() / 4)),
          w_(image.width()),
          h_(image.height()),
          colour_(colour),
          ratio_(pixelRatio) {
        const int size = std::max(1, static_cast<int>(std::lround(width * pixelRatio)));
        from_ = -(size - 1) / 2;
        to_ = size / 2;
    }

    void Curve(const WireCurve& c) {
        const auto x = [](QPoint p) { return static_cast<double>(p.x()); };
        const auto y = [](QPoint p) { return static_cast<double>(p.y()); };
        const double length = std::hypot(x(c.p1) - x(c.p0), y(c.p1) - y(c.p0)) +
                              std::hypot(x(c.p2) - x(c.p1), y(c.p2) - y(c.p1)) +
                              std::hypot(x(c.p3) - x(c.p2), y(c.p3) - y(c.p2));
        const int steps = std::clamp(static_cast<int>(length / 8.0), 4, 400);
        QPoint previous = Device(x(c.p0), y(c.p0));
        for (int i = 1; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double u = 1.0 - t;
            const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
            const QPoint next = Device(a * x(c.p0) + b * x(c.p1) + d * x(c.p2) + e * x(c.p3),
                                       a * y(c.p0) + b * y(c.p1) + d * y(c.p2) + e * y(c.p3));
            Line(previous, next);
            previous = next;
        }
    }

private:
    QPoint Device(double x, double y) const {
        // Far outside the picture a point is only clipped; keep the arithmetic in range.
        const auto clamp = [](double v) {
            return static_cast<int>(std::clamp(std::floor(v), -1.0e6, 1.0e6));
        };
        return QPoint(clamp(x * ratio_), clamp(y * ratio_));
    }

    void Line(QPoint from, QPoint to) {
        int x0 = from.x(), y0 = from.y();
        const int x1 = to.x(), y1 = to.y();
        // A step wholly beside the picture leaves no mark.
        if (std::max(x0, x1) + to_ < 0 || std::min(x0, x1) + from_ >= w_ || std::max(y0, y1) + to_ < 0 ||
            std::min(y0, y1) + from_ >= h_)
            return;
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Stamp(x0, y0);
            if (x0 == x1 && y0 == y1) return;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

    void Stamp(int x, int y) {
        const int left = std::max(x + from_, 0), right = std::min(x + to_, w_ - 1);
        const int top = std::max(y + from_, 0), bottom = std::min(y + to_, h_ - 1);
        if (left > right) return;
        for (int row = top; row <= bottom; ++row)
            std::fill(bits_ + ptrdiff_t{row} * stride_ + left, bits_ + ptrdiff_t{row} * stride_ + right + 1,
                      colour_);
    }

    QRgb* bits_;
    int stride_, w_, h_;
    QRgb colour_;
    qreal ratio_;
    int from_ = 0, to_ = 0;
};

}  // namespace

void WireLayer::Paint(QPainter& p, const QRegion& exposed, QSize size, qreal pixelRatio, TColor background) {
    const QSize pixels(static_cast<int>(std::ceil(size.width() * pixelRatio)),
                       static_cast<int>(std::ceil(size.height() * pixelRatio)));
    if (image_.size() != pixels || image_.devicePixelRatio() != pixelRatio || background != background_ ||
        !(next_ == drawn_))
        Render(pixels, pixelRatio, background);
    // Rectangle by rectangle: a copy under one clip rectangle is a plain copy, while one
    // copy under the whole region, with a hole for every panel, is blended span by span.
    for (const QRect& r : exposed) {
        p.setClipRect(r);
        p.drawImage(QRectF(r), image_,
                    QRectF(QPointF(r.topLeft()) * pixelRatio, QSizeF(r.size()) * pixelRatio));
    }
    p.setClipping(false);
}

void WireLayer::Render(QSize pixels, qreal pixelRatio, TColor background) {
    if (image_.size() != pixels) image_ = QImage(pixels, QImage::Format_RGB32);
    image_.setDevicePixelRatio(pixelRatio);
    image_.fill(ToQColor(background));
    for (const Shape& shape : next_)
        CurvePen(image_, ToQColor(shape.colour).rgb(), shape.width, pixelRatio).Curve(shape.curve);
    drawn_ = next_;
    background_ = background;
    ++renders_;
}

void WireLayer::Drop() {
    image_ = QImage();
    drawn_.clear();
    next_.clear();
}

}  // namespace zelvo
