/*
 * Keeps a button's checked state, its int flag, its caption and its colour in step. The checked
 * state leads: ApplyState stores it in the flag, redraws the look and then lets SyncBoundControls
 * update the other control of the same parameter. The flag is read only at construction, so a
 * later change to it shows up only once the checked state is set and applied. The flag must
 * outlive the button.
 */
#include "AktivKnopf.h"

#include <QMetaObject>
#include <QThread>
#include <QVariant>

#include "PanelLook.h"
#include "TColor.h"

namespace zelvo {

namespace {
constexpr int kMutedGroup = 3;  // every "Muted" button shares it
constexpr char kCounterProperty[] = "zelvoGroupIndexCounter";
}  // namespace

int NextGroupIndex(QWidget* w) {
    QWidget* top = w != nullptr ? w->window() : nullptr;
    if (top == nullptr) return 0;
    // An unset property reads as 0, so a window's first button gets 1.
    const int next = top->property(kCounterProperty).toInt() + 1;
    top->setProperty(kCounterProperty, next);
    return next;
}

AktivKnopf::AktivKnopf(QWidget* owner, std::atomic<int32_t>* bound, int left, int top, int width,
                       const QString& captionDown, const QString& captionUp, SwitchGroup group)
    : QToolButton(owner), CaptionDown(captionDown), CaptionUp(captionUp), bound_(bound) {
    setCheckable(true);
    setGeometry(left, top, width, kSpeedButtonHeight);
    GroupIndex = group == SwitchGroup::ModuleActive ? kMutedGroup : NextGroupIndex(owner);
    // Only the value 1 starts the button down; any other value shows it up.
    const bool down = bound_->load(std::memory_order_relaxed) == 1;
    setChecked(down);
    ShowLook(down);
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void AktivKnopf::ShowLook(bool down) {
    setText(down ? CaptionDown : CaptionUp);
    setFont(PanelFont(8, down));
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, ToQColor(down ? kRed : kBlack));
    setPalette(p);
}

void AktivKnopf::ApplyState() {
    // The engine reaches this through its notifications; anything else is carried over.
    if (QThread::currentThread() != thread()) {
        // The checked state is read when the queued call runs, not when it is posted. With this as
        // context, Qt drops the call if the button is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { ApplyState(); }, Qt::QueuedConnection);
        return;
    }
    ShowDownState();
    if (Remote != nullptr) SyncBoundControls(Remote, this);
}

void AktivKnopf::ShowDownState() {
    const bool down = isChecked();
    bound_->store(down ? 1 : 0, std::memory_order_relaxed);
    ShowLook(down);
}

void AktivKnopf::Click() {
    // Twin first: the module's switch takes this state and acts on the module.
    if (ModifierToggle != 0 && Remote != nullptr) SyncBoundControls(Remote, this);
    ApplyState();
    if (RefreshOwnerButton) RefreshOwnerButton();
}

void AktivKnopf::BecomePanelControl(AReceiveParameter& p) {
    Remote = &p;
    SetPanelControl(p, this);
    SetPanelFace(
        p,
        ControlFace{
            .downCaption = CaptionDown, .upCaption = CaptionUp, .width = width(), .groupIndex = GroupIndex});
}

}  // namespace zelvo
