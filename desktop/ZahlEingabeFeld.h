#pragma once
// An integer number field (Zahl-Eingabe-Feld = number entry field) bound to a caller's
// variable, with inclusive limits. A typed value outside the limits or not a number is
// refused silently. GUI thread only.
#include "JK_TEdit_MausFunktion.h"

namespace zelvo {

class ZahlEingabeFeld : public JK_TEdit_MausFunktion {
public:
    ZahlEingabeFeld(QWidget* owner, int left, int top, int* bound, int min, int max);

    void ApplyDragDelta(int change) override;
    void CaptureValue() override;

    int Min() const { return min_; }
    int Max() const { return max_; }
    int* Bound() const { return bound_; }
    const QString& LastAcceptedText() const { return lastAcceptedText_; }

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void TextChanged();
    void FieldExit();
    void ApplyWidthRule();

    int min_;
    int max_;
    int* bound_;  // the control's Tag: derived fields of other windows read it
    QString lastAcceptedText_;
};

}  // namespace zelvo
