#pragma once
// The Modifier's editor window: the conditions on the left, the modification rows on the
// right and the general settings below. Every control reads the engine Modifier when built
// and writes each accepted change straight into it. GUI thread only.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>
#include <array>
#include <atomic>

#include "FieldPlace.h"
#include "JK_TEdit_MausFunktion.h"
#include "ZahlEingabeFeld.h"

namespace zelvo {

class AReceiveParameter;
class GUIModifier;
class Modifier;
class ModifyNachFilter;
class PlayerEditRemoteButton;
struct EinFilterParameter;

class EinEditFeldIntero;

// The comparison of one filter (Funktionen = functions); a drop-down list, so only its
// items are ever stored.
class FilterFunktionen : public QComboBox {
public:
    FilterFunktionen(QWidget* owner, Modifier* m, int filterIndex, int top, int left);
    void ComparisonChange(int c);

    const int FilterIndex;
    EinEditFeldIntero* LeftField = nullptr;
    EinEditFeldIntero* RightField = nullptr;

private:
    Modifier* mod_;
};

// The status of filter 1 (a drop-down list of the seven status items).
class StatusFilterSelect : public QComboBox {
public:
    StatusFilterSelect(QWidget* owner, Modifier* m, int top, int left);
    void StatusChange(int item);

private:
    Modifier* mod_;
};

// A grid choice of the linked tempo clock; filter flag 1 = filter 9's grid, 0 = the
// soft-quantize grid.
class QuantizeGrids : public QComboBox {
public:
    QuantizeGrids(QWidget* owner, Modifier* m, int top, int left, int filterFlag);
    void GridChange(int item);

private:
    Modifier* mod_;
    int filterFlag_;
};

// The limits of filter `k`'s (2..10) left or right value and the width of its fields.
struct FilterLimitField {
    ValueRange range;
    int width = 0;
};
FilterLimitField FilterLimitFieldOf(int k, bool right);

// The left limit of a filter row (Eingabe-Feld Intero = integer entry field), with its
// range label; `right` binds the row's right limit instead, without a label.
class EinEditFeldIntero : public JK_TEdit_MausFunktion {
public:
    EinEditFeldIntero(QWidget* owner, FieldPlace place, EinFilterParameter& filter, ValueRange range,
                      bool right, int width, bool enabled, const QString& label);
    // A plus-signed field of a filter limit `bound` and its limits (a real-time control
    // editor's result field).
    EinEditFeldIntero(QWidget* owner, FieldPlace place, int32_t& bound, const FilterLimitField& limits);
    void ValueChange();
    // Shows the stored value clamped into the limits; the stored value stays.
    void ShowStored();
    void CaptureValue() override;
    void ApplyDragDelta(int change) override;

    AReceiveParameter* Parameter = nullptr;
    PlayerEditRemoteButton* RemoteButton = nullptr;
    int32_t& Bound;
    QLabel* RangeLabel = nullptr;  // none on a right field

protected:
    void FieldExit() override;
    void ShowCopies() override;
};

// A millisecond field bound to an int counted in 5 ms engine ticks (Ms-Eingabe-Feld =
// ms entry field). Its limits apply to dragging only.
class MsEingabeFeld : public JK_TEdit_MausFunktion {
public:
    MsEingabeFeld(QWidget* owner, FieldPlace place, int32_t& bound, ValueRange range);
    void ValueChange();
    void ShowStored();
    void CaptureValue() override;
    void ApplyDragDelta(int change) override;

private:
    void FitWidth();
    int32_t& bound_;
};

// The condition group (Filter-Feld = filter field): filters 1..10.
class FilterFeld : public QGroupBox {
public:
    FilterFeld(QWidget* owner, Modifier* m, int top, int left);
    // Writes the stored limits into the fields (remote changes).
    void RefreshLimits();

    std::array<FilterFunktionen*, 11> Comparisons{};  // by filter index 1..10
    StatusFilterSelect* Status = nullptr;
    QuantizeGrids* Grid = nullptr;
    std::array<EinEditFeldIntero*, 11> LeftFields{};  // filters 2..10
    std::array<EinEditFeldIntero*, 11> RightFields{};
    Modifier* Mod;
};

// The last Control Change 6 value the module received, which can be typed as well: "None"
// until one arrives.
class LastControl6Feld : public ZahlEingabeFeld {
public:
    // `shown` is the word the field edits; the module's value follows it.
    LastControl6Feld(QWidget* owner, FieldPlace place, int* shown, std::atomic<int32_t>& value);
    // Shows the module's value when it differs; nothing while none has arrived.
    void ShowValue();

private:
    std::atomic<int32_t>& value_;
};

// The editor window of one Modifier.
class TEditModifier : public QWidget {
public:
    explicit TEditModifier(GUIModifier* panel);
    ~TEditModifier() override;

    // Notification 1: the remote values and the last Control Change 6 into the fields.
    void RefreshEditorValues();
    // The engine is gone before the window: its controls let go of its parameters, so
    // that destroying them touches nothing of it.
    void ForgetEngine();

    // What the window scrolls when it is smaller than its widgets; they are built on it.
    QWidget* Page = nullptr;
    FilterFeld* Filters = nullptr;
    // The modification rows ("...THEN MODIFY/TRANSFORM:", Modify nach Filter = modify after
    // the filter).
    ModifyNachFilter* Modifications = nullptr;
    // The soft-quantize grid of modification slot 12, beside that row's caption.
    QuantizeGrids* SoftQuantizeGrid = nullptr;
    Modifier* Mod = nullptr;
    MsEingabeFeld* IntervalReset = nullptr;
    int Control6Shown = -1000000;
    LastControl6Feld* LastControl6 = nullptr;

private:
    void PlaceModificationRows();
};

}  // namespace zelvo
