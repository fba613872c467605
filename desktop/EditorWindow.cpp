#include "EditorWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "QtUserDialogs.h"

namespace zelvo {

QRect FrameInside(const QRect& frame, const QRect& area) {
    QRect placed(frame.topLeft(), frame.size().boundedTo(area.size()));
    placed.moveTopLeft(TopLeftInside(placed, area));
    return placed;
}

namespace {
QMargins FrameOf(const QWidget& w) {
    const QRect f = w.frameGeometry();
    const QRect g = w.geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// The title bar and borders the window has, or will have: a window manager frames a newly
// shown window a moment later, as it framed the window this one belongs to.
QMargins ExpectedFrame(const QWidget& window) {
    const QMargins own = FrameOf(window);
    if (!own.isNull()) return own;
    for (const QWidget* w = window.parentWidget(); w != nullptr; w = w->parentWidget())
        if (w->isWindow() && w->isVisible() && !FrameOf(*w).isNull()) return FrameOf(*w);
    return own;
}
}  // namespace

void KeepOnScreen(QWidget& window) {
    QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QMargins frame = ExpectedFrame(window);
    const QRect framed = window.geometry().marginsAdded(frame);
    const QRect placed = FrameInside(framed, screen->availableGeometry());
    // The client area's place: what the title bar and borders take stays theirs.
    if (placed != framed) window.setGeometry(placed.marginsRemoved(frame));
}

namespace {
// Keeps a window on its screen once it is shown.
class KeepWhenShown final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Show) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (w == nullptr || !w->isWindow()) return false;
        KeepOnScreen(*w);  // before it is mapped where it would reach beyond the screen
        // Again once the showing is done: its opener may place it anew right after.
        QMetaObject::invokeMethod(
            this,
            [window = QPointer<QWidget>(w)] {
                if (QWidget* shown = window.data(); shown != nullptr && shown->isVisible())
                    KeepOnScreen(*shown);
            },
            Qt::QueuedConnection);
        return false;
    }
};
}  // namespace

void KeepOnScreenWhenShown(QWidget& window) {
    window.installEventFilter(new KeepWhenShown(&window));
}

// --- EditorPage ---

EditorPage::EditorPage(QWidget& window, QSize drawn, Qt::Orientations kept)
    : QScrollArea(&window), drawn_(drawn), kept_(kept) {
    setFrameShape(QFrame::NoFrame);
    // The fields keep the focus; the page scrolls by its bars and the wheel.
    setFocusPolicy(Qt::NoFocus);
    // The window's own background shows behind the page.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->resize(drawn);
    setWidget(page);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
}

QWidget* EditorPage::Install(QWidget& window, Qt::Orientations drawn) {
    auto* area = new EditorPage(window, window.size(), drawn);
    KeepOnScreenWhenShown(window);
    return area->Page();
}

void EditorPage::FitPage() {
    QWidget* page = Page();
    const QRect held = page->childrenRect();
    const QSize kept(kept_.testFlag(Qt::Horizontal) ? drawn_.width() : 0,
                     kept_.testFlag(Qt::Vertical) ? drawn_.height() : 0);
    const QSize needed = kept.expandedTo(QSize(held.right() + 1, held.bottom() + 1));
    page->resize(needed.expandedTo(viewport()->size()));
}

bool EditorPage::viewportEvent(QEvent* e) {
    // The viewport, not the area: a scroll bar coming or going changes only the former.
    if (e->type() == QEvent::Resize) FitPage();
    return QScrollArea::viewportEvent(e);
}

void EditorPage::showEvent(QShowEvent* e) {
    QScrollArea::showEvent(e);
    if (!shown_) {
        shown_ = true;
        // A widget placed beyond the drawn size (the real-time control editor's curve ends
        // 25 pixels below it) is shown whole: the window opens that much larger.
        const QRect held = Page()->childrenRect();
        const QSize beyond = QSize(held.right() + 1, held.bottom() + 1) - drawn_;
        if (beyond.width() > 0 || beyond.height() > 0) {
            const QSize grow = beyond.expandedTo(QSize(0, 0));
            window()->resize(window()->size() + grow);
            drawn_ += grow;
        }
    }
    FitPage();
}

}  // namespace zelvo
