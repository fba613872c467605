#pragma once
// A floating-point number field (TEdit = text field) bound to a caller's 32-bit float.
// One pixel-step of drag is 0.001. A typed value is stored as typed, even outside the
// limits. GUI thread only.
#include "FieldPlace.h"
#include "JK_TEdit_MausFunktion.h"

namespace zelvo {

class UserDialogs;

class FloatTEdit : public JK_TEdit_MausFunktion {
public:
    FloatTEdit(QWidget* owner, FieldPlace place, float* bound, ValueRange range, int signFlag,
               UserDialogs& dialogs);

    void ApplyDragDelta(int change) override;
    void CaptureValue() override;

    float* Bound() const { return bound_; }

    // The text as a finite number in the locale's format; false otherwise.
    static bool ParseFinite(const QString& text, double& value);

protected:
    void TextChanged();
    void FieldExit() override;

private:
    void RestoreLastAccepted();

    float* bound_;
    int signFlag_;
    UserDialogs& dialogs_;
    bool restoring_ = false;  // the restored text is not checked again
};

}  // namespace zelvo
