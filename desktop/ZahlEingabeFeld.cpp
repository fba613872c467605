/*
 * Keeps a number field's text and the caller's int in step: typed text reaches the variable only
 * once accepted.
 */
#include "ZahlEingabeFeld.h"

namespace zelvo {

ZahlEingabeFeld::ZahlEingabeFeld(QWidget* owner, FieldPlace place, int* bound, ValueRange range)
    : JK_TEdit_MausFunktion(owner, range.minimum, range.maximum), bound_(bound) {
    hide();
    move(place.left, place.top);
    *bound_ = Clamped(*bound_);
    setText(QString::number(*bound_));
    lastAcceptedText_ = text();
    ApplyWidthRule();
    // Registered after the initial setText, so filling the field does not run TextChanged.
    OnEdit([this] { TextChanged(); });
    show();
    setToolTip(RangeText(min_, max_));
}

void ZahlEingabeFeld::ShowNumber(int value) {
    *bound_ = value;
    Show(QString::number(value));
    ApplyWidthRule();
}

void ZahlEingabeFeld::TextChanged() {
    // An emptied field leaves the variable at its last number.
    if (text().isEmpty()) return;
    int v = 0;
    if (AcceptTyped(v)) *bound_ = v;
}

}  // namespace zelvo
