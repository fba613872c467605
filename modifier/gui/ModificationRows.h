#pragma once
// The right half of the Modifier's editor: one row per modification slot (operation,
// values, source or table) and the module's Active and Mute switches. GUI thread.
#include <QComboBox>
#include <QGroupBox>
#include <QPoint>
#include <QToolButton>
#include <array>
#include <functional>
#include <memory>

#include "AktivKnopf.h"
#include "FieldPlace.h"
#include "JK_TEdit_MausFunktion.h"
#include "ModificationRowRules.h"
#include "ModifierView.h"
#include "ReceiveParameter.h"
#include "ZahlEingabeFeld.h"

class QLabel;

namespace zelvo {

class AReceiveParameter;
class GUIModifier;
class Modifier;
class ModifyNachFilter;
class PlayerEditRemoteButton;
class Table;
class TZelvoDesktop;

// The operation combo of a row (Funktions-Auswahl = choice of function).
class ModifyFunktionsAuswahl : public QComboBox {
public:
    ModifyFunktionsAuswahl(ModifyNachFilter* owner, int slot, int top, int left);
    void OperationChange(int item);
    int Slot;

private:
    ModifyNachFilter* group_;
};

// The source combo of "use instead:" (Use-Parameter-Auswahl = choice of parameter to use).
class UseParAuswahl : public QComboBox {
public:
    UseParAuswahl(ModifyNachFilter* owner, int slot, int top, int left);
    void SourceChange(int item);
    int Slot;

private:
    ModifyNachFilter* group_;
};

// An integer value field of a row (Zahl-Eingabe = number entry), bound to an int of the slot.
class ZahlEingabe : public JK_TEdit_MausFunktion {
public:
    ZahlEingabe(ModifyNachFilter* owner, int32_t* bound, ValueRange range, int slot);
    // A plus-signed field of the int `bound` with its row's limits and width (a real-time
    // control editor's result field).
    ZahlEingabe(QWidget* owner, FieldPlace place, int32_t* bound, const ValueArea& area, int slot);
    void ValueChange();
    // Shows the bound value when the text stands for another number (a controller changed it).
    void ShowBound();
    void CaptureValue() override;
    void ApplyDragDelta(int change) override;

    int MinValue, MaxValue, Slot;
    int32_t* Bound;
    AReceiveParameter* Parameter = nullptr;

protected:
    void FieldExit() override;
    void ShowCopies() override;

private:
    ModifyNachFilter* group_;  // null on a copy: only the row's own field restarts the intervals
    int dragStart_ = 0;
};

// The height of a row's value fields.
inline constexpr int kValueFieldHeight = 21;
// The upper limit of a float value field.
inline constexpr double kFloatFieldMaximum = 1000.0;

// A float value field of a row (Float-Eingabe = float entry): multiply factor or divisor.
class FloatEingabe : public JK_TEdit_MausFunktion {
public:
    FloatEingabe(ModifyNachFilter* owner, double* bound, int slot);
    // A plus-signed field of the double `bound` with its row's width, its limits cut to
    // whole numbers (a real-time control editor's result field).
    FloatEingabe(QWidget* owner, FieldPlace place, double* bound, const ValueArea& area, int slot);
    void ValueChange();
    // Shows the bound value to two significant digits when the text differs from that (a
    // controller changed it), widening the field for a longer text.
    void ShowBound();
    void CaptureValue() override;
    void ApplyDragDelta(int change) override;

    double DragStartValue = 0.0;
    double MinValue = -1000.0;
    double MaxValue = kFloatFieldMaximum;
    AReceiveParameter* Parameter = nullptr;
    int Slot;
    double* Bound;

protected:
    void FieldExit() override;
    void ShowCopies() override;
};

// Shows the raw controller value the parameter received last in its real-time control
// editor, when one is open and a value has come.
void ShowLastRawOf(const AReceiveParameter* p);
// The grid items of the linked tempo clock, by grid index.
const std::array<const char*, 20>& QuantizeGridTexts();

// The "Edit Tab." button (Knopf = button): opens the slot's table in the table editor.
class EditTableKnopf : public QToolButton {
public:
    EditTableKnopf(ModifyNachFilter* owner, int slot, int top, int left);
    void EditTableClick();

    Table* EditedTable = nullptr;  // none: the button is disabled
    int Link = 0;                  // 1 on the table-transform button: the editor switches the direction
    int32_t* Direction;            // int 0 of the slot's reserve ints
    int Slot;

private:
    ModifyNachFilter* group_;
};

// The module's Active or Mute switch in the editor (Mod = Modifier, Aktiv = active, Knopf =
// button): the panel's button of the same flag and the switch's copy follow it.
class ModAktivMuteKnopf : public AktivKnopf {
public:
    // `kind` 0 is the Active switch, 1 the Mute switch.
    ModAktivMuteKnopf(ModifyNachFilter* owner, int kind, const QString& captionDown, const QString& captionUp,
                      int width, int top, int left, std::atomic<int32_t>* bound);
    // Caption, flag and font from the down state; then the copy follows.
    void ShowState() { ApplyState(); }
    // The click: as ShowState, but the panel's button follows before the copy does.
    void ToggleClick();
    // The copy in a real-time control editor set this switch's down state.
    void ApplyBoundState() override { ToggleClick(); }

    const int Kind;

private:
    ModifyNachFilter* group_;
};

// One modification row (Mod-Parameter = modification slot): its widgets, by value area.
class ModParameter {
public:
    ModParameter(ModifyNachFilter* group, int left, int slot, int top);
    void BuildOperationCombo(ModifyNachFilter* group, int left, int top, int slot);
    void BuildValueFields(ModifyNachFilter* group, int left, int top, int slot, int operation);
    void ClearValueFields();

    int Slot;
    int Top;
    ModifyFunktionsAuswahl* OperationCombo = nullptr;
    QLabel* Caption = nullptr;
    QLabel* RangeLabel = nullptr;
    QLabel* RangeBetweenLabel = nullptr;  // "<Range>"
    QComboBox* StatusCombo = nullptr;     // slot 0
    // The ten value fields by remote variable (Set .. Reverse Center); floats at 3 and 4.
    std::array<ZahlEingabe*, 10> IntFields{};
    std::array<FloatEingabe*, 10> FloatFields{};
    EditTableKnopf* TransformButton = nullptr;  // "table transf."
    EditTableKnopf* ScaledTableButton = nullptr;
    UseParAuswahl* SourceCombo = nullptr;
    ZahlEingabeFeld* ChannelField = nullptr;
    int ChannelShown = 1;  // what the channel field shows, passed on to the slot
    int OperationShown = -1;
    PlayerEditRemoteButton* RemoteButton1 = nullptr;
    PlayerEditRemoteButton* RemoteButton2 = nullptr;

private:
    // The field's real-time parameter, bound to it with its button; null when it has none.
    AReceiveParameter* BindField(ModifyNachFilter* group, QWidget* field, int var, ControlKind kind,
                                 int buttonLeft, int top, PlayerEditRemoteButton*& button);
};

// The modification group (Modify nach Filter = modify after filtering), captioned
// "...THEN MODIFY/TRANSFORM:". Built with its window as owner; `panel` may be null in tests.
class ModifyNachFilter : public QGroupBox, public ModifierSwitchesView {
public:
    ModifyNachFilter(QWidget* owner, GUIModifier* panel, Modifier& mod, TZelvoDesktop& desktop, int top = 10,
                     int left = 460);
    ~ModifyNachFilter() override;

    ModParameter& Row(int slot) { return *rows_[static_cast<size_t>(slot)]; }
    Modifier& Mod;
    GUIModifier* Panel;
    TZelvoDesktop& Desktop;
    ModAktivMuteKnopf* ActiveSwitch = nullptr;
    ModAktivMuteKnopf* MuteSwitch = nullptr;
    PlayerEditRemoteButton* ActiveRemote = nullptr;
    PlayerEditRemoteButton* MuteRemote = nullptr;
    // Whether a running tempo clock is wired in; the soft-quantize row needs one.
    std::function<bool()> HasLinkedClock;

    // Where the window places slot 12's soft-quantize grid combo (50 x 15): right after the
    // row's caption.
    QPoint GridComboPlace() const;

    // The module's parameter with remote id `id`, or null.
    AReceiveParameter* ParameterOfId(int id, int* position = nullptr) const;
    void Message(const char* text);
    // The field row `slot` shows now for remote variable `var` (0..9), or null: the window's
    // refresh finds the values here.
    QWidget* FieldOf(int slot, int var) const;
    // Shows the engine's values in every field that shows another (a controller changed
    // them); each such text change runs the field's change, which its copies follow.
    void ShowEngineValues();
    // Brings the Active and Mute switches in line with the module's flags.
    void ShowSwitchStates();
    // The module's Active (kind 0) or Mute (kind 1) flag changed to `down` elsewhere.
    void ShowSwitch(int kind, bool down) override;
    // The group index the next switch takes: each switch toggles alone.
    int SwitchGroups = 0;
    // The restart of the interval references after a slot-4 edit.
    void RestartIntervals();
    // The module went first: no field, switch or copy refers to its parameters any more.
    void ForgetEngine();

private:
    std::array<std::unique_ptr<ModParameter>, 16> rows_;
    bool engineGone_ = false;  // ForgetEngine: Mod is no longer there to tell
};

}  // namespace zelvo
