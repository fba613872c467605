#include "ZahlEingabeFeld.h"

#include <QFocusEvent>
#include <algorithm>
#include <climits>

namespace zelvo {

namespace {
constexpr int kNotANumber = INT_MAX;

int ParseInt(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : kNotANumber;
}
}  // namespace

ZahlEingabeFeld::ZahlEingabeFeld(QWidget* owner, int left, int top, int* bound, int min, int max)
    : JK_TEdit_MausFunktion(owner), min_(min), max_(max), bound_(bound) {
    hide();
    move(left, top);
    *bound_ = std::max(min_, std::min(max_, *bound_));
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setText(QString::number(*bound_));
    lastAcceptedText_ = text();
    ApplyWidthRule();
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    show();
    setToolTip(QString::number(min_) + kRangeSeparator + QString::number(max_));
}

void ZahlEingabeFeld::ApplyWidthRule() {
    int w = 0;
    if (min_ >= 0 && max_ < 100) {
        w = 20;
    } else if (min_ >= 0 && max_ < 1000) {
        w = 33;
    } else {
        w = std::max(33, (static_cast<int>(text().size()) + 1) * 6 + 14);
    }
    resize(w, sizeHint().height());
}

void ZahlEingabeFeld::CaptureValue() {
    // Text that is not a number keeps the old base value.
    bool ok = false;
    const int v = text().toInt(&ok, 10);
    if (ok) intBase_ = v;
}

void ZahlEingabeFeld::ApplyDragDelta(int change) {
    const long long sum = static_cast<long long>(intBase_) + change;
    const long long v = std::max<long long>(min_, std::min<long long>(max_, sum));
    setText(QString::number(v));
}

void ZahlEingabeFeld::TextChanged() {
    const QString t = text();
    if (t.isEmpty()) return;
    const int v = ParseInt(t);
    setCursorPosition(static_cast<int>(t.size()));
    if (v == kNotANumber || v > max_ || v < min_) {
        setText(lastAcceptedText_);
        ApplyWidthRule();
        return;
    }
    *bound_ = v;
    ApplyWidthRule();
    lastAcceptedText_ = t;
}

void ZahlEingabeFeld::FieldExit() {
    setText(lastAcceptedText_);
}

void ZahlEingabeFeld::focusOutEvent(QFocusEvent* e) {
    JK_TEdit_MausFunktion::focusOutEvent(e);
    // Switching to another window is not leaving the field.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) FieldExit();
}

}  // namespace zelvo
