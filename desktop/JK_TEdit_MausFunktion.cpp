#include "JK_TEdit_MausFunktion.h"

#include <QApplication>
#include <QMouseEvent>

#include "NumberDrag.h"

namespace zelvo {

JK_TEdit_MausFunktion::JK_TEdit_MausFunktion(QWidget* owner) : QLineEdit(owner) {
    // Number fields have no context menu; the right button drags like the left one.
    setContextMenuPolicy(Qt::NoContextMenu);
}

JK_TEdit_MausFunktion::~JK_TEdit_MausFunktion() {
    if (cursorOverridden_) QApplication::restoreOverrideCursor();
}

void JK_TEdit_MausFunktion::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    DragStart(p.x(), p.y());
    e->accept();
}

void JK_TEdit_MausFunktion::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    DragMove(p.x(), p.y());
    e->accept();
}

void JK_TEdit_MausFunktion::mouseReleaseEvent(QMouseEvent* e) {
    DragEnd();
    e->accept();
}

void JK_TEdit_MausFunktion::mouseDoubleClickEvent(QMouseEvent* e) {
    FocusForTyping();
    e->accept();
}

void JK_TEdit_MausFunktion::DragStart(int x, int y) {
    dragging_ = true;
    if (!cursorOverridden_) {
        QApplication::setOverrideCursor(Qt::SizeBDiagCursor);
        cursorOverridden_ = true;
    }
    SelectAllText();
    grabX_ = x;
    grabY_ = y;
    if (!text().isEmpty()) CaptureValue();
}

void JK_TEdit_MausFunktion::DragMove(int x, int y) {
    if (!dragging_) return;
    const int d = DragDistance(x - grabX_, grabY_ - y);
    ApplyDragDelta(DragChange(d));
    SelectAllText();
}

void JK_TEdit_MausFunktion::DragEnd() {
    dragging_ = false;
    if (cursorOverridden_) {
        QApplication::restoreOverrideCursor();
        cursorOverridden_ = false;
    }
    grabX_ = 0;
    grabY_ = 0;
}

void JK_TEdit_MausFunktion::FocusForTyping() {
    setFocus(Qt::MouseFocusReason);
}

}  // namespace zelvo
