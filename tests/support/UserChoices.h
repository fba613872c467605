#pragma once
// Choosing as a user does: a menu item of the main window by its caption, a list entry by a
// click in the opened list (opening it reads the devices afresh, as it does for a user).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QTest>
#include <string>

#include "TZelvoDesktop.h"

namespace zelvo::test {

inline void ChooseMenuItem(const TZelvoDesktop& desk, const QString& caption) {
    QAction* a = desk.MenuItem(caption);
    ASSERT_NE(a, nullptr) << caption.toStdString();
    ASSERT_TRUE(a->isEnabled()) << caption.toStdString();
    a->trigger();
}

// Clicks entry `index` of a list whose popup is open, and waits for the popup to close.
inline void ClickOpenedEntry(QComboBox* list, int index) {
    QAbstractItemView* view = list->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QRect r = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->view()->isVisible(); }, 5000));
}

inline void ChooseInList(QComboBox* list, int index) {
    list->showPopup();
    ClickOpenedEntry(list, index);
}

// The entry named `name`, as the opened list shows it.
inline void ChooseInList(QComboBox* list, const std::string& name) {
    list->showPopup();
    const int index = list->findText(QString::fromStdString(name));
    ASSERT_GE(index, 0) << name;
    ClickOpenedEntry(list, index);
}

}  // namespace zelvo::test
