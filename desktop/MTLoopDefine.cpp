#include "MTLoopDefine.h"

#include <QFocusEvent>
#include <algorithm>

namespace zelvo {

namespace {
bool ParseLoop(const QString& t, int& v) {
    if (t == QStringLiteral("OFF")) {
        v = 0;
        return true;
    }
    bool ok = false;
    v = t.toInt(&ok, 10);
    return ok;
}
}  // namespace

MTLoopDefine::MTLoopDefine(QWidget* owner, int left, int top, int* bound, int min, int max)
    : JK_TEdit_MausFunktion(owner), min_(min), max_(max), bound_(bound) {
    move(left, top);
    *bound_ = std::max(min_, std::min(max_, *bound_));
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setText(Shown(*bound_));
    lastAcceptedText_ = text();
    resize(max_ > 999 ? 45 : 40, sizeHint().height());
    setToolTip(QString::number(min_) + kRangeSeparator + QString::number(max_));
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    show();
}

void MTLoopDefine::CaptureValue() {
    int v = 0;
    if (ParseLoop(text(), v)) intBase_ = v;
}

void MTLoopDefine::ApplyDragDelta(int change) {
    const long long sum = static_cast<long long>(intBase_) + change;
    setText(Shown(static_cast<int>(std::max<long long>(min_, std::min<long long>(max_, sum)))));
}

void MTLoopDefine::TextChanged() {
    const QString t = text();
    if (t.isEmpty()) return;
    if (t == QStringLiteral("0") || t == QStringLiteral("o") || t == QStringLiteral("O")) {
        setText(QStringLiteral("OFF"));  // runs this again with "OFF"
        return;
    }
    int v = 0;
    if (ParseLoop(t, v) && v >= min_ && v <= max_) {
        *bound_ = v;
        lastAcceptedText_ = t;
        return;
    }
    setText(lastAcceptedText_);
}

void MTLoopDefine::focusOutEvent(QFocusEvent* e) {
    JK_TEdit_MausFunktion::focusOutEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        setText(lastAcceptedText_);
}

}  // namespace zelvo
