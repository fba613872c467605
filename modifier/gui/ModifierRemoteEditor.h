#pragma once
// The real-time control editor of a Modifier parameter: the common boxes in the Modifier's
// colour, registration by the parameter's index, and a copy of the parameter's number field
// or switch as its result. GUI thread only.
#include <atomic>
#include <cstdint>

#include "FieldPlace.h"
#include "PlayerEditRemoteButton.h"
#include "ReceiveParameter.h"

namespace zelvo {

class AktivKnopf;
class JK_TEdit_MausFunktion;
class Modifier;

// The real-time control editor of a Modifier parameter.
class ModifierRemoteEditor : public RealTimeControlEditor {
public:
    // Built from the desktop's table-edit request, whose real-time parameter it edits.
    ModifierRemoteEditor(QWidget* owner, TZelvoDesktop& desktop);
    ~ModifierRemoteEditor() override;

    // The Modifier's side of its values' real-time control buttons: they build this editor.
    static RealTimeControlOwner& Controls();
    // The button beside a Modifier value; it shows and hides with the value's panel control.
    static PlayerEditRemoteButton* ButtonFor(QWidget* owner, int left, int top, int index,
                                             AReceiveParameter& parameter);
    // Shows the raw controller values the Modifier received last in every open editor of
    // its parameters (the Modifier's notice 1, on the GUI thread).
    static void RefreshInputsOf(const Modifier* module);

    JK_TEdit_MausFunktion* ResultField = nullptr;  // the copy of a number field
    AktivKnopf* ResultSwitch = nullptr;
    Modifier* Owner = nullptr;

private:
    void BuildResultControl();
    // The result field of a number parameter of `kind`, by its remote id; null when the id
    // drives no value of that kind.
    JK_TEdit_MausFunktion* MakeNumberCopy(Modifier& m, ControlKind kind, int id, FieldPlace place);
    void ShowLastRaw();

    std::atomic<int32_t> switchCopy_{0};  // the flag of a switch's copy
};

}  // namespace zelvo
