#pragma once
// The number field of the parameter boxes and the settings (TEdit = text field): an integer
// or a floating-point value bound to a word of the caller's, typed or dragged. GUI thread
// only.
#include <cstdint>
#include <functional>

#include "FieldPlace.h"
#include "JK_TEdit_MausFunktion.h"
#include "Relaxed.h"

namespace zelvo {

// One parameter box of the Listener's window (eine = one).
class EineEvalParameterGruppe;
class UserDialogs;

// A number field of the Listener's window.
class EvalTEdit : public JK_TEdit_MausFunktion {
public:
    // Integer field bound to `bound`; `group` is the parameter box it belongs to, or null.
    EvalTEdit(QWidget* parent, FieldPlace place, Relaxed<int32_t>* bound, ValueRange range,
              EineEvalParameterGruppe* group, UserDialogs& dialogs);
    // Floating-point field bound to `bound`.
    EvalTEdit(QWidget* parent, FieldPlace place, Relaxed<double>* bound, ValueRange range,
              EineEvalParameterGruppe* group, UserDialogs& dialogs);

    void CaptureValue() override;
    void ApplyDragDelta(int change) override;

    bool IsFloat() const { return boundDouble_ != nullptr; }
    Relaxed<int32_t>* BoundInt() const { return boundInt_; }
    Relaxed<double>* BoundDouble() const { return boundDouble_; }
    EineEvalParameterGruppe* Group() const { return group_; }
    int WidthAtConstruction() const { return widthAtConstruction_; }

    int32_t LastShownValue = 0;
    int32_t OutputNumber = -1;  // the parameter output its channel or controller describes
    // Runs after a typed value was stored (the settings editors' own effects).
    std::function<void()> AfterStore;

    // The general format of a float, with the quirk that 1 reads "1,0" whatever the locale.
    static QString GeneralText(double v);
    // A float text truncated to an int, saturated to the int32 range; false when unreadable.
    static bool TruncatedInt(const QString& text, int32_t& value);

protected:
    void FieldExit() override;

private:
    void Init(FieldPlace place);
    void TextChanged();
    void Refuse();
    void AfterTyping();

    EineEvalParameterGruppe* group_;
    Relaxed<int32_t>* boundInt_ = nullptr;
    Relaxed<double>* boundDouble_ = nullptr;
    UserDialogs& dialogs_;
    int widthAtConstruction_ = 0;
};

}  // namespace zelvo
