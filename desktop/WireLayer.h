#pragma once
// The wires of a room, drawn once into a picture of the drawing area and shown from it
// until they change: most repaints of a room (an expose, the line of a wire being pulled,
// a meter beside it) leave the wires as they were. GUI thread only.
#include <QImage>
#include <QRegion>
#include <vector>

#include "TColor.h"
#include "WireGeometry.h"

class QPainter;

namespace zelvo {

class WireLayer {
public:
    struct Shape {
        WireCurve curve;
        TColor colour = kWhite;
        int width = 3;
        bool operator==(const Shape& o) const {
            return curve.p0 == o.curve.p0 && curve.p1 == o.curve.p1 && curve.p2 == o.curve.p2 &&
                   curve.p3 == o.curve.p3 && colour == o.colour && width == o.width;
        }
    };

    // Collects the wires of one paint, in drawing order.
    void Begin() { next_.clear(); }
    void Add(const WireCurve& curve, TColor colour, int width) { next_.push_back({curve, colour, width}); }
    // Paints the exposed part of the background and the collected wires; the picture is
    // drawn again only when the wires, the area's size or the background changed.
    void Paint(QPainter& p, const QRegion& exposed, QSize size, qreal pixelRatio, TColor background);
    // Frees the picture (a room that is no longer active shows no wires).
    void Drop();

    // What the picture shows, and how often it was drawn again; for tests and benchmarks.
    const std::vector<Shape>& Drawn() const { return drawn_; }
    int Renders() const { return renders_; }

private:
    void Render(QSize pixels, qreal pixelRatio, TColor background);

    std::vector<Shape> next_;
    std::vector<Shape> drawn_;
    QImage image_;
    TColor background_ = 0;
    int renders_ = 0;
};

}  // namespace zelvo
