/*
 * Computes the four control points of a wire from output s to input e, bending it by their
 * distance and shifting the middle points 15 pixels down per parallel wire.
 */
#include "WireGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace zelvo {

WireCurve ComputeWireCurve(QPoint s, QPoint e, bool green, int base, int parallel) {
    const int dx = s.x() - e.x();
    const int dy = s.y() - e.y();
    // Rounded toward zero to a multiple of 5 and capped: dy = -37 gives 35, dy = 200 gives 80.
    int h = std::min(std::abs(5 * (dy / 5)), 80);
    int a = 0;
    int c = 0;
    if (dx > 0) {  // the input lies left of the output: loop back
        h = std::max(h, std::min(80, dx)) + std::min(dx, 20);
        a = 2 * std::min(dx, base);
        c = (green && s.y() <= e.y()) || (!green && s.y() >= e.y()) ? dy / 2 : 0;
        c = std::min(dx, c);
        if (std::abs(dy) > 100) {
            a = 0;
            c = -c;
        }
        if (green) a = -a;
    }
    const int k = 15 * parallel;
    WireCurve w;
    w.p0 = QPoint(s.x() + 5, s.y());
    w.p1 = QPoint(s.x() + h, s.y() - a + k);
    w.p2 = QPoint(e.x() - h, e.y() - a - c + k);
    w.p3 = e;
    if (dx > -100 && (std::abs(dx) >= 100 || std::abs(dy) >= 50)) {
        w.p1.rx() += 100;
        w.p2.rx() -= 100;
    }
    return w;
}

}  // namespace zelvo
