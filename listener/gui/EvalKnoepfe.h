#pragma once
// The on/off buttons of the parameter window (Knoepfe = buttons): the send switch, the
// table-edit button, the YES/NO switch and the show/hide buttons. Every one is down exactly
// while its flag is 1. GUI thread only.
#include <QToolButton>
#include <cstdint>
#include <functional>
#include <string>

#include "AktivKnopf.h"
#include "PanelLook.h"
#include "Relaxed.h"
#include "TColor.h"

namespace zelvo {

// One parameter box of the Listener's window (eine = one).
class EineEvalParameterGruppe;
class EvalTEdit;
class Table;
class TZelvoDesktop;

// What a ContrOnKnopf switches (its kind).
enum ContrOnKind : int {
    kSwitchSend = 0,             // a value or diffusion send, or a comparison switch
    kSwitchSurprise = 1,         // "Can Surprise"
    kSwitchAvoidChromatics = 2,  // "Avoid Chromatics"
};

// The send switch (Contr = controller, On, Knopf = button): "ON" red and bold when down,
// "OFF" black and small when up.
class ContrOnKnopf : public QToolButton {
public:
    // With the channel and controller fields of a send (comparison switches pass none).
    ContrOnKnopf(QWidget* parent, EineEvalParameterGruppe* group, EvalTEdit* controllerField,
                 EvalTEdit* channelField, Relaxed<int32_t>* bound, int top, int left);
    // With a kind: "Can Surprise" (1) and "Avoid Chromatics" (2).
    ContrOnKnopf(QWidget* parent, EineEvalParameterGruppe* group, int kind, EvalTEdit* controllerField,
                 EvalTEdit* channelField, Relaxed<int32_t>* bound, int top, int left);

    // Brings the look in line with the flag.
    void ShowState();
    // The click: the look and flag of the new state, then the effect on the parameter.
    void Click();
    // " - Real Value ", " - Scaled Value ", " - Diffusion " by the selector; empty without fields.
    std::string KindText() const;
    // The output's name: short name, caption, a blank and the kind text.
    std::string OutputName() const;

    int Kind = kSwitchSend;
    int OutputNumber = -1;
    int KindTextSelector = 0;  // 1 real value, 2 scaled value, 3 diffusion
    std::string ShortName;
    int GroupIndex = 0;
    EvalTEdit* ChannelField;
    EvalTEdit* ControllerField;
    Relaxed<int32_t>* Bound;
    EineEvalParameterGruppe* Group;
};

// The button that opens a parameter's own value table in the table editor.
class EvalTableEditKnopf : public QToolButton {
public:
    // Top 41 makes the tall "TABLE / EDIT" form at top 43.
    EvalTableEditKnopf(QWidget* box, TZelvoDesktop& desktop, Table* table, int floatDisplay, int top,
                       int left);
    void Click();

    Table* BoundTable;

private:
    TZelvoDesktop& desktop_;
    int floatDisplay_;
};

// A square YES/NO switch; down pushes its partner up.
class EvalSetbutton : public QToolButton {
public:
    EvalSetbutton(QWidget* parent, int size, int groupIndex, Relaxed<int32_t>* bound, int top, int left);
    // Brings caption, look and flag in line with the down state.
    void ShowDown(bool down);
    void Click();

    EvalSetbutton* Partner = nullptr;
    int GroupIndex;
    Relaxed<int32_t>* Bound;
};

// A show/hide button of the parameter list: its caption follows its flag; a click
// re-arranges the list.
class EvalEditKnopf : public QToolButton {
public:
    EvalEditKnopf(QWidget* owner, int initialState, const QString& captionUp, const QString& captionDown,
                  int width, int top, int left, int32_t* bound);
    void Click();
    // Sets the state as a stored image does, without re-arranging.
    void SetState(bool down);

    QString CaptionUp;
    QString CaptionDown;
    int GroupIndex;
    int32_t* Bound;
    std::function<void()> Rearrange;
};

}  // namespace zelvo
