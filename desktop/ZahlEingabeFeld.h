#pragma once
// An integer number field (Zahl-Eingabe-Feld = number entry field) bound to a caller's
// variable, with inclusive limits. A typed value outside the limits or not a number is
// refused silently. GUI thread only.
#include "FieldPlace.h"
#include "JK_TEdit_MausFunktion.h"

namespace zelvo {

class ZahlEingabeFeld : public JK_TEdit_MausFunktion {
public:
    ZahlEingabeFeld(QWidget* owner, FieldPlace place, int* bound, ValueRange range);

    int* Bound() const { return bound_; }
    // Shows a value held elsewhere in the field and its variable; no edit handler runs.
    void ShowNumber(int value);

protected:
    void TextChanged();

    int* bound_;  // the control's Tag: derived fields of other windows read it
};

}  // namespace zelvo
