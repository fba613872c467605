#pragma once
// Editor windows open at the size their layout was drawn for, wholly inside the screen's
// available area, and stay usable when made smaller: their client area scrolls both ways,
// with the scroll bars inside the window. GUI thread only.
#include <QRect>
#include <QScrollArea>

namespace zelvo {

// A window's frame brought inside `area`: cut to the area's size where it is larger, then
// moved as little as needed. `frame` includes the title bar and borders.
QRect FrameInside(const QRect& frame, const QRect& area);
// Brings the window's frame (before a window manager has framed it, the frame of the window
// it belongs to) inside its screen's available area, making it smaller (it scrolls) where
// it does not fit.
void KeepOnScreen(QWidget& window);
// The same each time the window is shown, once the platform has placed it and given it
// its frame.
void KeepOnScreenWhenShown(QWidget& window);

// The client area of an editor whose widgets keep fixed places: a scroll area filling the
// window over a page the editor builds its widgets on. The page is never smaller than the
// window was when this was made nor than what it holds, and fills the window beyond that.
// Shown the first time, the window grows to hold a widget placed beyond its size.
class EditorPage final : public QScrollArea {
public:
    // Fills `window`, which then keeps itself on the screen when shown (KeepOnScreenWhenShown).
    // `drawn`: the directions in which the page keeps the window's present size; in the
    // others only what it holds (a list that follows the window's size).
    static QWidget* Install(QWidget& window, Qt::Orientations drawn = Qt::Horizontal | Qt::Vertical);

    QWidget* Page() const { return widget(); }
    // The page sized again to its widgets and the window.
    void FitPage();

protected:
    bool viewportEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    EditorPage(QWidget& window, QSize drawn, Qt::Orientations kept);
    QSize drawn_;
    Qt::Orientations kept_;
    bool shown_ = false;
};

}  // namespace zelvo
