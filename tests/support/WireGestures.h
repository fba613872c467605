#pragma once
// Pulling a wire with the mouse as a user does: press on the output connector, move while
// the button is held (the output keeps the pointer wherever it goes), release over the
// target, and the first small move there, without a button, decides.
#include <QTest>

#include "Connectors.h"

namespace zelvo::test {

// A move without a button goes through the platform's cursor to whatever widget lies
// under it; the cursor has to change position for the move to happen at all.
inline void MoveOver(QWidget* w, QPoint at) {
    QTest::mouseMove(w, at);
    QTest::mouseMove(w, at + QPoint(1, 1));
}

inline void PullWire(Ausgang* from, QWidget* over, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const QPoint start = from->rect().center();
    const QPoint end = from->mapFromGlobal(over->mapToGlobal(at));
    QTest::mousePress(from, Qt::LeftButton, keys, start);
    QTest::mouseMove(from, (start + end) / 2);
    QTest::mouseMove(from, end);
    QTest::mouseRelease(from, Qt::LeftButton, keys, end);
    MoveOver(over, at);
}

// Ctrl (or Shift) held at the press pulls the red wire, which removes the link.
inline void DragWire(Ausgang* from, Eingang* to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    PullWire(from, to, QPoint(to->width() / 2, to->height() / 2), keys);
}

}  // namespace zelvo::test
