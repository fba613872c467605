#pragma once
// The hourglass while an operation runs without giving the event loop a turn; the
// default cursor comes back however the operation ends. GUI thread only.
#include <QApplication>

namespace zelvo {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace zelvo
