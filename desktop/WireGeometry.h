#pragma once
// The curve of one wire between an output and an input connector: a cubic Bezier whose
// control points bow out so that a wire into an input left of its output loops back.
#include <QPoint>

namespace zelvo {

struct WireCurve {
    QPoint p0, p1, p2, p3;
};

// s, e: the connectors' wire points in drawing-area coordinates. base: for a green wire
// max(out panel height - out top, in panel height - in top) / 2 + 20, for any other
// max(out top, in top) + 20. parallel: wires already drawn between the same connectors.
WireCurve ComputeWireCurve(QPoint s, QPoint e, bool green, int base, int parallel);

}  // namespace zelvo
