/*
 * Triggers the desktop's own menu actions and crops pictures out of a grab of the primary screen,
 * so callers let windows paint first.
 */
#include "ScreenshotSupport.h"

#include <QAction>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "TZelvoDesktop.h"

namespace zelvo::test {

bool Choose(TZelvoDesktop& desktop, const char* caption) {
    QAction* a = desktop.MenuItem(QString::fromLatin1(caption));
    if (a == nullptr || !a->isEnabled()) return false;
    a->trigger();
    return true;
}

bool SaveWindows(const QString& path, std::initializer_list<QWidget*> windows) {
    QRect area;
    // Uniting with the initially null rectangle yields the other one, so the box starts at the
    // first visible window, frame included.
    for (QWidget* w : windows)
        if (w != nullptr && w->isVisible()) area = area.united(w->frameGeometry());
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    return !area.isEmpty() && shot.copy(area).save(path);
}

}  // namespace zelvo::test
