#include "EvalKnoepfe.h"

#include "EineEvalParameterGruppe.h"
#include "EvalLabels.h"
#include "EvalTEdit.h"
#include "ParameterSends.h"
#include "TTableEditor.h"
#include "TZelvoDesktop.h"
#include "Table.h"
#include "ZelvoEngine.h"

namespace zelvo {

// --- ContrOnKnopf ---

ContrOnKnopf::ContrOnKnopf(QWidget* parent, EineEvalParameterGruppe* group, EvalTEdit* controllerField,
                           EvalTEdit* channelField, Relaxed<int32_t>* bound, int top, int left)
    : ContrOnKnopf(parent, group, kSwitchSend, controllerField, channelField, bound, top, left) {}

ContrOnKnopf::ContrOnKnopf(QWidget* parent, EineEvalParameterGruppe* group, int kind,
                           EvalTEdit* controllerField, EvalTEdit* channelField, Relaxed<int32_t>* bound,
                           int top, int left)
    : QToolButton(parent),
      Kind(kind),
      ChannelField(channelField),
      ControllerField(controllerField),
      Bound(bound),
      Group(group) {
    setCheckable(true);
    setGeometry(left, top, 30, kSpeedButtonHeight);
    GroupIndex = NextGroupIndex(parent);
    ShowState();
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void ContrOnKnopf::ShowState() {
    const bool down = Bound->Load() == 1;
    setChecked(down);
    if (down)
        ShowButtonLook(this, QStringLiteral("ON"), kRed, 8, true);
    else
        ShowButtonLook(this, QStringLiteral("OFF"), kBlack, 6, false);
}

void ContrOnKnopf::Click() {
    Bound->Store(isChecked() ? 1 : 0);
    ShowState();
    if (Group != nullptr) Group->SwitchClicked(*this);
}

std::string ContrOnKnopf::KindText() const {
    if (ChannelField == nullptr) return {};
    switch (KindTextSelector) {
        case 1:
            return std::string(SendKindText(SendKind::Real));
        case 2:
            return std::string(SendKindText(SendKind::Scaled));
        case 3:
            return std::string(SendKindText(SendKind::Diffusion));
        default:
            return {};
    }
}

std::string ContrOnKnopf::OutputName() const {
    return ShortName + (Group != nullptr ? Group->Caption : std::string()) + " " + KindText();
}

// --- EvalTableEditKnopf ---

EvalTableEditKnopf::EvalTableEditKnopf(QWidget* box, TZelvoDesktop& desktop, Table* table, int floatDisplay,
                                       int top, int left)
    : QToolButton(box), BoundTable(table), desktop_(desktop), floatDisplay_(floatDisplay) {
    int height = kSpeedButtonHeight;
    QString caption = QStringLiteral("T-EDIT");
    if (top == 41) {
        top = 43;
        height = 45;
        caption = QStringLiteral("TABLE\n EDIT");
    }
    setText(caption);
    setFont(EvalFont(6));
    setGeometry(left - 1, top, 33, height);
    if (table != nullptr) setToolTip(QString::fromStdString(table->name));
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void EvalTableEditKnopf::Click() {
    if (BoundTable == nullptr) return;
    zelvo::TableEditRequest& r = desktop_.Engine().TableEditRequest;
    r.Direction = 1;  // a true value gives its scaled value
    r.FloatDisplay = floatDisplay_;
    r.Table = BoundTable;
    // One editor per table: an open one is shown again.
    TTableEditor::OpenRequested(this, desktop_);
}

// --- EvalSetbutton ---

EvalSetbutton::EvalSetbutton(QWidget* parent, int size, int groupIndex, Relaxed<int32_t>* bound, int top,
                             int left)
    : QToolButton(parent), GroupIndex(groupIndex), Bound(bound) {
    setCheckable(true);
    setGeometry(left, top - 2, size, size);
    ShowDown(bound->Load() == 1);
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void EvalSetbutton::ShowDown(bool down) {
    setChecked(down);
    Bound->Store(down ? 1 : 0);
    if (down)
        ShowButtonLook(this, QStringLiteral("YES"), kRed, 6, true);
    else
        ShowButtonLook(this, QStringLiteral("NO"), kBlack, 6, false);
}

void EvalSetbutton::Click() {
    const bool down = isChecked();
    ShowDown(down);
    if (down && Partner != nullptr && Partner->isChecked()) Partner->ShowDown(false);
}

// --- EvalEditKnopf ---

EvalEditKnopf::EvalEditKnopf(QWidget* owner, int initialState, const QString& captionUp,
                             const QString& captionDown, int width, int top, int left, int32_t* bound)
    : QToolButton(owner), CaptionUp(captionUp), CaptionDown(captionDown), Bound(bound) {
    setCheckable(true);
    setFont(EvalFont(8));
    setGeometry(left, top, width, kSpeedButtonHeight);
    GroupIndex = NextGroupIndex(owner);
    SetState(initialState != 0);
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void EvalEditKnopf::SetState(bool down) {
    setChecked(down);
    setText(down ? CaptionDown : CaptionUp);
    *Bound = down ? 1 : 0;
}

void EvalEditKnopf::Click() {
    SetState(isChecked());
    if (Rearrange) Rearrange();
}

}  // namespace zelvo
