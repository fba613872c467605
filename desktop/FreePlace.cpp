#include "FreePlace.h"

#include <algorithm>

namespace zelvo {

namespace {
constexpr int kGap = 5;  // between a placed panel and its neighbours
}  // namespace

QPoint FreePlace(const QRect& wanted, const std::vector<QRect>& taken, const QSize& visible) {
    const QSize size = wanted.size();
    const auto isFree = [&taken, size](QPoint at) {
        const QRect r(at, size);
        return std::none_of(taken.begin(), taken.end(), [&r](const QRect& t) { return t.intersects(r); });
    };
    if (isFree(wanted.topLeft())) return wanted.topLeft();

    // A free place starts at the type's own height or right below a panel.
    std::vector<int> tops{wanted.top()};
    int lowest = wanted.top();
    for (const QRect& t : taken) {
        const int below = t.bottom() + 1 + kGap;
        if (below > wanted.top()) tops.push_back(below);
        lowest = std::max(lowest, below);
    }
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());

    const int step = size.width() + kGap;
    const int columns = std::max(1, visible.width() / std::max(1, step) + 1);
    for (int n = 0; n <= 2 * columns; ++n) {
        // The own column, then right and left of it by turns.
        const int offset = (n + 1) / 2 * (n % 2 == 1 ? step : -step);
        const int left = wanted.left() + offset;
        if (n != 0 && (left < 0 || left + size.width() > visible.width())) continue;
        for (const int top : tops) {
            if (top + size.height() > visible.height()) break;
            if (isFree(QPoint(left, top))) return {left, top};
        }
    }
    return {wanted.left(), lowest};
}

}  // namespace zelvo
