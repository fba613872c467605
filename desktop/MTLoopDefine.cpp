#include "MTLoopDefine.h"

namespace zelvo {

MTLoopDefine::MTLoopDefine(QWidget* owner, int left, int top, int* bound, int min, int max)
    : JK_TEdit_MausFunktion(owner, min, max), bound_(bound) {
    move(left, top);
    *bound_ = Clamped(*bound_);
    setText(Shown(*bound_));
    lastAcceptedText_ = text();
    resize(max_ > 999 ? 45 : 40, sizeHint().height());
    setToolTip(RangeText(min_, max_));
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    show();
}

MTLoopDefine* MTLoopDefine::CreateIntEdit(QWidget* owner, int max, int min, int* bound, int top, int left) {
    auto* field = new MTLoopDefine(owner, left, top, bound, min, max);
    QFont f = owner->font();
    f.setPointSize(8);
    field->setFont(f);
    field->setToolTip(QStringLiteral("OFF,  ") + RangeText(min + 1, max));
    return field;
}

bool MTLoopDefine::ValueOfText(const QString& text, int& value) const {
    if (text == QStringLiteral("OFF")) {
        value = 0;
        return true;
    }
    return JK_TEdit_MausFunktion::ValueOfText(text, value);
}

void MTLoopDefine::ApplyDragDelta(int change) {
    setText(Shown(Clamped(static_cast<long long>(intBase_) + change)));
}

void MTLoopDefine::TextChanged() {
    const QString t = text();
    if (t.isEmpty()) return;
    if (t == QStringLiteral("0") || t == QStringLiteral("o") || t == QStringLiteral("O")) {
        setText(QStringLiteral("OFF"));  // runs this again with "OFF"
        return;
    }
    int v = 0;
    if (ValueOfText(t, v) && InRange(v)) {
        *bound_ = v;
        lastAcceptedText_ = t;
        return;
    }
    setText(lastAcceptedText_);
}

}  // namespace zelvo
