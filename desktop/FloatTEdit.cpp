/*
 * Edits a float through a text line, writing each accepted text straight into the caller's
 * variable through the bound pointer, which must therefore outlive the field's use. Typing and
 * dragging meet in TextChanged, the one place that stores a value after construction. The last
 * accepted text is kept beside it, so a refused entry or an unfinished one can be put back.
 */
#include "FloatTEdit.h"

#include <QLocale>
#include <QMargins>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "NumberFormat.h"
#include "UserDialogs.h"

namespace zelvo {

namespace {
QString FourDecimals(double v) {
    return FixedDecimalsText(v, 4);
}
}  // namespace

bool FloatTEdit::ParseFinite(const QString& text, double& value) {
    bool ok = false;
    // The float test matters too: 1e39 is finite as a double but not as the float it is stored in.
    const double d = QLocale().toDouble(text.trimmed(), &ok);
    // A non-finite value would break every comparison made with it later.
    if (!ok || !std::isfinite(d) || !std::isfinite(static_cast<float>(d))) return false;
    value = d;
    return true;
}

FloatTEdit::FloatTEdit(QWidget* owner, FieldPlace place, float* bound, ValueRange range, int signFlag,
                       UserDialogs& dialogs)
    : JK_TEdit_MausFunktion(owner, range.minimum, range.maximum),
      bound_(bound),
      signFlag_(signFlag),
      dialogs_(dialogs) {
    move(place.left, place.top);
    // All bits set marks a value not yet set. That pattern is a NaN, which equals nothing, so the
    // bits are compared; clamping it would yield the maximum.
    uint32_t bits = 0;
    std::memcpy(&bits, bound_, sizeof bits);
    const bool unset = bits == 0xFFFFFFFFu;
    if (!unset) {
        *bound_ = std::max(static_cast<float>(min_), std::min(static_cast<float>(max_), *bound_));
    }
    lastAcceptedText_ = GeneralNumberText(static_cast<double>(*bound_));
    QString t = unset ? QStringLiteral(" - ") : FourDecimals(static_cast<double>(*bound_));
    if (signFlag_ == 1 && !unset && *bound_ > 0.0f) t.prepend('+');
    setText(t);
    // At last the field takes its parent's font, the settings dialog's size 10, and is 45
    // pixels wide, or as wide as that font needs to show its first text whole.
    setFont(QFont());
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const QMargins m = textMargins();
    const int whole = fontMetrics().horizontalAdvance(t) + 2 * (frame + 2) + m.left() + m.right();
    resize(std::max(45, whole), sizeHint().height());
    // Connected after the first setText, so showing " - " for an unset value neither raises the
    // message box nor writes to the variable.
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    setToolTip(RangeText(min_, max_));
    show();
}

void FloatTEdit::CaptureValue() {
    // A lone sign is not a number: the base value stays.
    double v = 0.0;
    if (ParseFinite(text(), v)) floatBase_ = v;
}

// Each unit of change is a thousandth, counted from the base taken by CaptureValue: base 1.5 and
// change 250 give "1.7500". setText then stores it through TextChanged.
void FloatTEdit::ApplyDragDelta(int change) {
    const float v =
        static_cast<float>(static_cast<long double>(change) * 0.001L + static_cast<long double>(floatBase_));
    const float clamped = std::max(static_cast<float>(min_), std::min(static_cast<float>(max_), v));
    setText(FourDecimals(static_cast<double>(clamped)));
}

void FloatTEdit::RestoreLastAccepted() {
    restoring_ = true;
    setText(lastAcceptedText_);
    restoring_ = false;
}

void FloatTEdit::TextChanged() {
    if (restoring_) return;
    const QString t = text();
    // Unfinished input passes silently and the variable keeps its value; a "-" is refused at once
    // where the minimum is not negative.
    if (t.isEmpty() || t == QStringLiteral("+") || (t == QStringLiteral("-") && min_ < 0)) return;
    setCursorPosition(static_cast<int>(t.size()));
    double f = 0.0;
    if (!ParseFinite(t, f)) {
        dialogs_.MessageBox("This is for numbers", "", DialogButtons::Ok);
        RestoreLastAccepted();
        return;
    }
    *bound_ = static_cast<float>(f);
    lastAcceptedText_ = t;
}

void FloatTEdit::FieldExit() {
    const QString t = text();
    if (signFlag_ == 1 && !t.startsWith('+') && !t.startsWith('-')) lastAcceptedText_.prepend('+');
    RestoreLastAccepted();
}

}  // namespace zelvo
