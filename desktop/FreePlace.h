#pragma once
// Where new panels go in a room so that they hide no panel that is there: the In module's
// outputs, which a user wires first, least of all. GUI thread only.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace zelvo {

// The top left corner for `wanted` (a panel, or the bounding box of several) that overlaps
// none of `taken`: its own place when that is free; else the first free place down its
// column, then in the columns beside it, nearest first, within the `visible` part of the
// room; else below every panel, in its own column.
QPoint FreePlace(const QRect& wanted, const std::vector<QRect>& taken, const QSize& visible);

}  // namespace zelvo
