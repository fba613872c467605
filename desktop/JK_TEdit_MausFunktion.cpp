#include "JK_TEdit_MausFunktion.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLocale>
#include <QMouseEvent>
#include <algorithm>

#include "NumberDrag.h"

namespace zelvo {

JK_TEdit_MausFunktion::JK_TEdit_MausFunktion(QWidget* owner, int min, int max)
    : QLineEdit(owner), min_(min), max_(max) {
    // Number fields have no context menu; the right button drags like the left one.
    setContextMenuPolicy(Qt::NoContextMenu);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
}

JK_TEdit_MausFunktion::~JK_TEdit_MausFunktion() {
    if (cursorOverridden_) QApplication::restoreOverrideCursor();
}

QString JK_TEdit_MausFunktion::RangeText(int from, int to) {
    return QString::number(from) + QStringLiteral(" ... ") + QString::number(to);
}

QString JK_TEdit_MausFunktion::SignedText(const QString& text) const {
    if (PlusSign == 0 || text.startsWith('+') || text.startsWith('-')) return text;
    bool ok = false;
    const double v = QLocale().toDouble(text, &ok);
    return ok && v > 0.0 ? QStringLiteral("+") + text : text;
}

int JK_TEdit_MausFunktion::Clamped(long long v) const {
    return static_cast<int>(std::clamp<long long>(v, min_, max_));
}

void JK_TEdit_MausFunktion::ShowText(const QString& text) {
    const bool outer = showing_;
    showing_ = true;
    setText(text);
    showing_ = outer;
}

void JK_TEdit_MausFunktion::TypeText(const QString& text) {
    if (text == this->text())
        emit textChanged(text);
    else
        setText(text);
}

void JK_TEdit_MausFunktion::Show(const QString& text) {
    const bool outer = showing_;
    showing_ = true;
    setText(text);
    lastAcceptedText_ = text;
    ShowCopies();
    showing_ = outer;
}

bool JK_TEdit_MausFunktion::ValueOfText(const QString& text, int& value) const {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok) value = v;
    return ok;
}

void JK_TEdit_MausFunktion::CaptureValue() {
    ValueOfText(text(), intBase_);
}

void JK_TEdit_MausFunktion::ApplyDragDelta(int change) {
    setText(QString::number(Clamped(static_cast<long long>(intBase_) + change)));
}

bool JK_TEdit_MausFunktion::AcceptTyped(int& value) {
    const QString t = text();
    int v = 0;
    const bool parsed = ValueOfText(t, v);
    setCursorPosition(static_cast<int>(t.size()));
    if (!parsed || !InRange(v)) {
        setText(lastAcceptedText_);
        ApplyWidthRule();
        return false;
    }
    ApplyWidthRule();
    lastAcceptedText_ = t;
    value = v;
    return true;
}

void JK_TEdit_MausFunktion::ApplyWidthRule() {
    int w = 0;
    if (min_ >= 0 && max_ < 100)
        w = 20;
    else if (min_ >= 0 && max_ < 1000)
        w = 33;
    else
        w = std::max(33, (static_cast<int>(text().size()) + 1) * 6 + 14);
    resize(w, sizeHint().height());
}

void JK_TEdit_MausFunktion::FieldExit() {
    setText(lastAcceptedText_);
}

void JK_TEdit_MausFunktion::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) FieldExit();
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
