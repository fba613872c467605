/*
 * Builds the label over its owner's middle and hands its mouse events to the owner's gesture
 * methods, keeping no drag state itself.
 */
#include "GroupPanel.h"

#include <QMouseEvent>

#include "GUIModul.h"
#include "ModulNameMemo.h"
#include "TColor.h"

namespace zelvo {

GroupPanel::GroupPanel(GUIModul* owner) : QFrame(owner), owner_(owner) {
    GroupName = owner->GroupName;
    // An owner of 100 by 100 gets a label of 70 by 70. The size is taken once, so the owner needs
    // its final size first.
    setGeometry(14, 15, owner->width() - 30, owner->height() - 30);
    QFont f = font();
    f.setPointSize(12);
    setFont(f);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(kLabelColour));
    setPalette(pal);
    memo_ = new ModulNameMemo(this, nullptr, 0, 0, height(), width());
    memo_->TakeColour(ToQColor(kLabelColour));
    owner->GroupLabel = this;
    show();
    raise();
}

GroupPanel::~GroupPanel() {
    // A label that has already been replaced must not clear its successor's pointer.
    if (owner_->GroupLabel == this) owner_->GroupLabel = nullptr;
}

void GroupPanel::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    owner_->RumschiebenMouseDown(this, e->button(), e->modifiers(), p.x(), p.y());
    e->accept();
}

// Label coordinates serve as well as the panel's, since press and move use the same ones and just
// their difference counts.
void GroupPanel::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    owner_->RumschiebenMouseMove(this, e->modifiers(), p.x(), p.y());
    e->accept();
}

void GroupPanel::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    owner_->RumschiebenMouseUp(this, e->button(), e->modifiers(), p.x(), p.y());
    e->accept();
}

void GroupPanel::mouseDoubleClickEvent(QMouseEvent* e) {
    owner_->ModulSelect(e->modifiers());
    e->accept();
}

}  // namespace zelvo
