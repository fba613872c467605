#pragma once
// One evaluation parameter of the Listener's parameter window with its box (Eine = one,
// EvalParameter = evaluation parameter, Gruppe = group): its value rows, sends, surprise,
// diffusion and comparison settings, its own copy of its value table; and the list that
// holds the boxes. GUI thread only. An original parameter's settings and values are the
// Listener's ParameterSends words, which the slow thread reads and writes as it sends.
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "EvalKnoepfe.h"
#include "EvalLabels.h"
#include "EvalTEdit.h"
#include "Evaluation.h"
#include "ParameterCatalogue.h"
#include "ParameterSends.h"
#include "Relaxed.h"
#include "SharedText.h"
#include "SurpriseMeasure.h"

namespace zelvo {

// The Listener module's engine (Dat: the engine half of a module).
class DatListener;
class Evaluation;
class Table;
class TViewAssignListener;
class EineEvalParameterGruppe;

// One value row of a box (Einzel = single parameter): the real value, the value scaled
// through the table, a meter and the two sends. An original parameter's row shows and
// edits the Listener's own row, which takes the values and sends; a copy's row keeps its
// own and only shows.
struct EinEvalEinzelParameter {
    // `shared`: the Listener's row; null for a copy's row.
    explicit EinEvalEinzelParameter(SendRow* shared);
    EinEvalEinzelParameter(const EinEvalEinzelParameter&) = delete;
    EinEvalEinzelParameter& operator=(const EinEvalEinzelParameter&) = delete;

private:
    SendRow own_;

public:
    SendRow& Row;
    int32_t RealOutputId = -1;
    int32_t ScaledOutputId = -1;
    int32_t IsAverageRow = 0;
    int32_t IsSingleRow = 0;
    int32_t RowIndex = -1;   // 0 maximum, 1 average, 2 minimum, -1 the only row
    int32_t WordOffset = 0;  // from the parameter's value reference
    Relaxed<int32_t>& RealSend;
    Relaxed<int32_t>& RealChannel;
    Relaxed<int32_t>& RealController;
    Relaxed<int32_t>& SignedInterval;
    Relaxed<int32_t>& Scaled;
    Relaxed<int32_t>& ScaledSend;
    Relaxed<int32_t>& ScaledChannel;
    Relaxed<int32_t>& ScaledController;
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t RightEdge = 380;
    EineEvalParameterGruppe* Group = nullptr;
    Relaxed<int32_t>* Value = nullptr;  // the Evaluation word the real value field shows
    Relaxed<double> ShownTenths{0.0};   // what a tenths field is bound to; it only displays
    Relaxed<int32_t> NoValue{-1};       // stands for a word the evaluation does not have

    // Controls.
    EvalLabel* NameLabel = nullptr;
    EvalTEdit* RealField = nullptr;
    EvalTEdit* SignedField = nullptr;
    ContrOnKnopf* RealSendButton = nullptr;
    EvalTEdit* RealChannelField = nullptr;
    EvalTEdit* RealControllerField = nullptr;
    EvalTEdit* ScaledField = nullptr;
    EvalMeter* Meter = nullptr;
    ContrOnKnopf* ScaledSendButton = nullptr;
    EvalTEdit* ScaledChannelField = nullptr;
    EvalTEdit* ScaledControllerField = nullptr;

    // The Evaluation's value now, -1 when there is none.
    int32_t RealValue() const { return Value != nullptr ? Value->Load() : -1; }
    // A copy's row takes the real value and scales it through the table. The texts follow
    // with ShowTexts where the box is in view.
    void Recompute();
    // The scaled value of a real value v.
    int32_t ScaledOf(int32_t v) const;
    // Shows v in the real value field by the display rules.
    void ShowReal(int32_t v);
    // The real and scaled value fields and the meter show the row's values.
    void ShowTexts();
};

// The box of a parameter (Feld = field): a group box in the list.
class EinEvalParameterFeld : public QGroupBox {
public:
    EinEvalParameterFeld(QWidget* list, EineEvalParameterGruppe* group, int width, int height, TColor colour,
                         const QString& caption);
    EineEvalParameterGruppe* Group;
    int Number = 0;  // place in the current arrangement, from 1; 1000 = not shown
    TColor Colour;
};

// A heading bar between boxes (Sortier = sorting).
class EvalPanelSortier : public QLabel {
public:
    EvalPanelSortier(QWidget* list, const QString& name, int top, int width);
    QString Name;
};

// The scrolling list of boxes.
class EvalParScroller : public QScrollArea {
public:
    EvalParScroller(QWidget* window, int top, int left, int height);
    // The widget that holds the boxes and headings.
    QWidget* Inner() const { return inner_; }
    int ScrollPosition() const;
    void SetScrollPosition(int y);
    // The boxes and headings fill this many pixels; the scroll range follows at once, shown
    // or not.
    void SetContentHeight(int height);
    int Count = 0;                               // boxes shown in the current arrangement
    std::function<void(int position)> Scrolled;  // the wheel moved the list

    static constexpr int kWidth = 897;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    QWidget* inner_;
};

// The send settings of one value row as the save image keeps them.
struct EvalRowSettings {
    int32_t RealSend = 0, RealChannel = 1, RealController = 1;
    int32_t ScaledSend = 0, ScaledChannel = 1, ScaledController = 1;
};

// The settings of one parameter as the save image keeps them; rows Min, Max, Average (a
// single-value parameter uses the first).
struct EvalParameterSettings {
    std::array<EvalRowSettings, 3> Rows{};
    int32_t CanSurprise = 0;
    double SurpriseFactor = 1.0;
    int32_t DiffusionSend = 0, DiffusionChannel = 1, DiffusionController = 1;
    int32_t CompareWithAux = 0, CompareWithLast = 0;
};

// One parameter of the window.
class EineEvalParameterGruppe {
public:
    // `tableCopyIndex` -1 builds a table copy of its own; from 0 up the group uses that copy.
    EineEvalParameterGruppe(TViewAssignListener& window, const std::string& extraName,
                            const ParameterDescriptor& descriptor, int slot, int tableCopyIndex);
    ~EineEvalParameterGruppe();
    EineEvalParameterGruppe(const EineEvalParameterGruppe&) = delete;
    EineEvalParameterGruppe& operator=(const EineEvalParameterGruppe&) = delete;

    // Descriptor.
    std::string Name;
    int DisplayKind;
    int EvalKind;
    int ParameterType;
    int EventType;
    EvalValueRef Value;
    int Min;
    int Max;
    EvalValueRef LiveValue;
    ParameterDescriptor Descriptor() const;

    // Identity.
    int Slot;
    int TableNumber;
    std::string Caption;
    int IsSpecial;
    int32_t SerialId;
    int TableCopyIndex = -1;

    // Rows.
    EinEvalEinzelParameter* MinRow = nullptr;
    EinEvalEinzelParameter* MaxRow = nullptr;
    EinEvalEinzelParameter* AverageRow = nullptr;

private:
    SurpriseRecord ownSurprise_;  // a copy's; an original's lives with the Listener
    SurpriseRecord& surprise_;
    SendParameter ownSends_;  // a copy's; an original's lives with the Listener
    SendParameter& sends_;

public:
    Relaxed<int32_t>& CanSurprise;
    Relaxed<double>& SurpriseFactor;

    Relaxed<int32_t>& Diffusion;
    Relaxed<int32_t>& DiffusionSend;
    Relaxed<int32_t>& DiffusionChannel;
    Relaxed<int32_t>& DiffusionController;

    Relaxed<int32_t>& CompareWithAux;
    Relaxed<int32_t>& CompareWithLast;
    EineEvalParameterGruppe* AuxPartner = nullptr;
    EineEvalParameterGruppe* LastPartner = nullptr;
    EineEvalParameterGruppe* MainOfAux = nullptr;
    EineEvalParameterGruppe* MainOfLast = nullptr;
    Relaxed<int32_t>* ComparedScaled = nullptr;
    EinEvalEinzelParameter* ComparedRow = nullptr;
    Relaxed<int32_t>& AuxTriggered;  // the Listener's take-over marks; a copy's stay 0
    Relaxed<int32_t>& LastTriggered;
    std::string CompareText;

    int32_t IsCopy = 0;
    EineEvalParameterGruppe* CopyPartner = nullptr;
    int CopyIndex = -1;
    int32_t Syncing = 0;

    // Box and controls.
    EinEvalParameterFeld* Field = nullptr;
    ContrOnKnopf* SurpriseButton = nullptr;
    EvalTEdit* SurpriseFactorField = nullptr;
    EvalTEdit* DiffusionField = nullptr;
    ContrOnKnopf* DiffusionSendButton = nullptr;
    EvalTEdit* DiffusionChannelField = nullptr;
    EvalTEdit* DiffusionControllerField = nullptr;
    EvalPanel* ComparePanel = nullptr;
    EvalLabel* CompareLabel = nullptr;
    ContrOnKnopf* AuxButton = nullptr;
    ContrOnKnopf* LastButton = nullptr;
    QLabel* AuxMark = nullptr;
    QLabel* LastMark = nullptr;
    TColor AuxMarkColour = kWhite;
    TColor LastMarkColour = kWhite;
    ContrOnKnopf* AvoidChromaticsButton = nullptr;
    EvalTEdit* DiscardPitchField = nullptr;
    EvalTableEditKnopf* TableButton = nullptr;
    QLabel* TextLabel = nullptr;             // display kind 5
    std::array<QLabel*, 12> ScaleMarkers{};  // display kind 6
    std::array<int32_t, 12> WhiteKey{};      // display kind 6

    // The group's table copy; null for the text and scale parameters.
    Table* OwnTable() const;
    // Shows the diffusion, max(0, scaled Max - scaled Min); a copy works it out itself.
    void UpdateDiffusionValue();
    // The marks show the Listener's take-over state; the copy's follow.
    void ShowMarks();
    bool AnySendOn() const;
    bool HasDiffusion() const { return DiffusionField != nullptr; }
    // One of the 108 catalogue parameters, whose settings and values are the Listener's.
    bool IsOriginal() const { return Slot < kEvalParameterSlots; }
    // The rows present, in the order maximum, average, minimum (or the only row).
    std::array<EinEvalEinzelParameter*, 3> Rows() const { return {MaxRow, AverageRow, MinRow}; }
    // The text the value refers to (display kind 5); null otherwise.
    const SharedText<kSharedTextSize>* Text() const;

    void PaintAuxMark(TColor c);
    void PaintLastMark(TColor c);

    // A switch of the box was clicked: its effect on the parameter, outputs and copy.
    void SwitchClicked(ContrOnKnopf& button);
    // A channel or controller text of output `n` was typed.
    void OutputTextChanged(int32_t n, const std::string& text, bool isChannel);
    // A field of the box took a typed text: the copy partner follows.
    void FieldTyped();

    // The save image's view of the settings; applying them sets fields and buttons as a
    // user would, switching sends on (outputs, copy) where they are on.
    EvalParameterSettings Settings() const;
    void ApplySettings(const EvalParameterSettings& s);

    TViewAssignListener& Window;
    DatListener& Listener;

private:
    std::unique_ptr<EinEvalEinzelParameter> BuildRow(int rowIndex, int wordOffset);
    void BuildAverageMaxMin();
    void BuildSingle();
    void BuildText();
    void BuildScale();
    void BuildComparePanel();
    void TakeTable(int tableCopyIndex);

    std::array<std::unique_ptr<EinEvalEinzelParameter>, 3> rows_;
    int boxHeight_ = 58;
};

}  // namespace zelvo
