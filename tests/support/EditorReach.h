#pragma once
// An editor window as a user with a small screen meets it: made smaller than its widgets,
// every widget can still be scrolled into view with scroll bars that lie inside the window,
// and a window opened partly off the screen comes back inside the screen's free area.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <vector>

namespace zelvo::test {

namespace reach_detail {

// The scroll area whose content holds w (the nearest one), or null when none does.
inline QAbstractScrollArea* AreaHolding(const QWidget* w, const QWidget* window) {
    for (const QWidget* c = w->parentWidget(); c != nullptr && c != window; c = c->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(c->parentWidget());
        if (area != nullptr && c == area->viewport()) return area;
    }
    return nullptr;
}

// w's geometry as far as its parents up to `ancestor` leave it, in `ancestor`'s coordinates.
inline QRect ClippedIn(const QWidget* w, const QWidget* ancestor) {
    QRect r = w->geometry();
    for (const QWidget* p = w->parentWidget(); p != nullptr && p != ancestor; p = p->parentWidget())
        r = (r & p->rect()).translated(p->pos());
    return r;
}

inline QRect InWindow(const QWidget* w, const QWidget* window) {
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

inline QString Describe(const QWidget* w) {
    const QRect g = w->geometry();
    return QString::fromLatin1(w->metaObject()->className()) +
           QStringLiteral(" at %1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// The scroll areas not inside another one: the ones that move the window's own content.
inline std::vector<QAbstractScrollArea*> OuterAreas(QWidget& window) {
    std::vector<QAbstractScrollArea*> outer;
    for (auto* a : window.findChildren<QAbstractScrollArea*>())
        if (a->isVisibleTo(&window) && AreaHolding(a, &window) == nullptr) outer.push_back(a);
    return outer;
}

}  // namespace reach_detail

// Every shown widget of the window lies where the scroll area holding it can bring it (the
// window itself when none holds it); every shown scroll bar of the window's own scroll
// areas lies inside the window.
inline void ExpectEveryWidgetReachable(QWidget& window) {
    using namespace reach_detail;
    const QRect client = window.rect();
    for (QAbstractScrollArea* a : OuterAreas(window))
        for (QScrollBar* bar : {a->horizontalScrollBar(), a->verticalScrollBar()})
            if (bar->isVisibleTo(&window)) {
                EXPECT_TRUE(client.contains(InWindow(bar, &window)))
                    << "scroll bar of " << Describe(a).toStdString() << " reaches beyond the window "
                    << window.width() << "x" << window.height();
            }
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || w->isWindow()) continue;
        QAbstractScrollArea* area = AreaHolding(w, &window);
        if (area == nullptr) {
            if (qobject_cast<QScrollBar*>(w) != nullptr) continue;  // checked above
            const QRect r = ClippedIn(w, &window);
            EXPECT_TRUE(r.isEmpty() || client.contains(r))
                << Describe(w).toStdString() << " lies beyond the window " << window.width() << "x"
                << window.height();
            continue;
        }
        // Its place in the scrolled content against what the scroll bars can show.
        // What its parents leave of it, where the content scrolls.
        QWidget* content = area->viewport();
        const QRect r =
            ClippedIn(w, content)
                .translated(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
        if (r.isEmpty()) continue;
        const QRect reach(0, 0, area->horizontalScrollBar()->maximum() + content->width(),
                          area->verticalScrollBar()->maximum() + content->height());
        EXPECT_TRUE(reach.contains(r))
            << Describe(w).toStdString() << " in " << Describe(w->parentWidget()).toStdString()
            << " lies beyond what " << Describe(area).toStdString() << " scrolls to";
    }
}

// Each of `widgets` can be scrolled into view by the scroll area holding it: shown whole
// when it fits in the area, else down to its bottom right corner.
inline void ExpectEachShownOnceScrolledTo(QWidget& window, const std::vector<QWidget*>& widgets) {
    using namespace reach_detail;
    for (QWidget* w : widgets) {
        ASSERT_NE(w, nullptr);
        QRect shown = window.rect();
        auto* area = qobject_cast<QScrollArea*>(AreaHolding(w, &window));
        QRect wanted = InWindow(w, &window);
        if (area != nullptr) {
            const QSize view = area->viewport()->size();
            // The whole rectangle (a line edit's own wish would be its cursor only).
            const QRect r(w->mapTo(area->widget(), QPoint(0, 0)), w->size());
            if (w->width() <= view.width() && w->height() <= view.height())
                area->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
            else
                area->ensureVisible(r.right(), r.bottom(), 1, 1);
            QCoreApplication::processEvents();
            shown &= InWindow(area->viewport(), &window);
            wanted = InWindow(w, &window);
            if (w->width() > view.width() || w->height() > view.height())
                wanted = QRect(wanted.bottomRight(), QSize(1, 1));
        }
        EXPECT_TRUE(shown.contains(wanted))
            << Describe(w).toStdString() << " is not shown once scrolled to: at " << wanted.x() << ","
            << wanted.y() << " of " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
            << shown.height();
    }
}

// Resized to `size`, every widget can be reached and each of `farthest` scrolled into view.
inline void ExpectReachableAt(QWidget& window, QSize size, const std::vector<QWidget*>& farthest) {
    window.resize(size);
    QCoreApplication::processEvents();
    ASSERT_EQ(window.size(), size);
    ExpectEveryWidgetReachable(window);
    ExpectEachShownOnceScrolledTo(window, farthest);
}

// Opened on a screen large enough, the window has the size its layout was drawn for, and
// nothing scrolls but a list meant to (`scrollsDown`: a list longer than the window).
inline void ExpectOpensAtItsSize(QWidget& window, QSize drawn, bool scrollsDown = false) {
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), drawn);
    for (QAbstractScrollArea* a : reach_detail::OuterAreas(window)) {
        EXPECT_EQ(a->horizontalScrollBar()->maximum(), 0) << reach_detail::Describe(a).toStdString();
        if (!scrollsDown) {
            EXPECT_EQ(a->verticalScrollBar()->maximum(), 0) << reach_detail::Describe(a).toStdString();
        }
    }
    ExpectEveryWidgetReachable(window);
}

// A window asked to open below and right of the screen's free area opens inside it.
inline void ExpectOpensInsideTheScreen(QWidget& window) {
    const QRect area = window.screen()->availableGeometry();
    const QPoint outside[] = {area.bottomLeft() + QPoint(0, 15), area.topRight() + QPoint(-50, 0),
                              area.bottomRight() - QPoint(100, 100)};
    for (const QPoint at : outside) {
        window.hide();
        window.move(at);
        window.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << "asked at " << at.x() << "," << at.y() << ": " << frame.x() << "," << frame.y() << " "
            << frame.width() << "x" << frame.height();
    }
}

}  // namespace zelvo::test
