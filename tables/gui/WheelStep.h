#pragma once
// One wheel notch moves a scroll list by one step, whatever the wheel's resolution.
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace zelvo {

inline void ScrollOneStep(QScrollArea* area, QWheelEvent* e) {
    QScrollBar* bar = area->verticalScrollBar();
    const int dy = e->angleDelta().y();
    if (dy < 0)
        bar->setValue(bar->value() + bar->singleStep());
    else if (dy > 0)
        bar->setValue(bar->value() - bar->singleStep());
    e->accept();
}

}  // namespace zelvo
