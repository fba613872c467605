#pragma once
// The two-state button bound to an int flag (Aktiv = active, Knopf = button): down writes
// 1, up writes 0. The Listener window's listening switch and the player editor's
// "Active"/"Muted" switch. GUI thread; ApplyState called from another thread is carried
// over to the GUI thread.
#include <QToolButton>
#include <atomic>
#include <cstdint>
#include <functional>

#include "SyncBoundControls.h"

namespace zelvo {

// A real-time parameter that receives controller values.
class AReceiveParameter;

// Speed buttons are 2 pixels lower than the library's default height.
inline constexpr int kSpeedButtonHeight = 25 - 2;

// The next group index of the window holding `w`: every button draws its own.
int NextGroupIndex(QWidget* w);

// The group index of a switch: every module's Active/Muted switch shares group 3, any
// other draws its own.
enum class SwitchGroup { Own, ModuleActive };

// A two-state button bound to an int flag.
class AktivKnopf : public QToolButton, public BoundStateButton {
public:
    AktivKnopf(QWidget* owner, std::atomic<int32_t>* bound, int left, int top, int width,
               const QString& captionDown, const QString& captionUp, SwitchGroup group = SwitchGroup::Own);

    // The switch becomes the panel control of `p`, with its captions, width and group as
    // its face, and keeps its twin in step.
    void BecomePanelControl(AReceiveParameter& p);

    // Brings caption, flag and look in line with the down state; then the bound
    // parameter's other control follows.
    void ApplyState();
    // The click: as ApplyState, then the owner's button of the same flag is refreshed.
    void Click();
    void ApplyBoundState() override { ApplyState(); }

    QString CaptionDown;
    QString CaptionUp;
    AReceiveParameter* Remote = nullptr;  // none at construction
    int GroupIndex = 0;
    // 1 for the copy of a module's Active or Mute switch in a real-time control editor: a
    // click lets the module's own switch act first, so the module's panel follows too.
    int ModifierToggle = 0;
    // Refreshes the owner's button that shows the same flag (the Listener panel's Active
    // button, the player's); called by Click when set.
    std::function<void()> RefreshOwnerButton;

    std::atomic<int32_t>* Bound() const { return bound_; }

protected:
    // The flag and the look from the down state; the other control is left alone.
    void ShowDownState();

private:
    void ShowLook(bool down);
    std::atomic<int32_t>* bound_;
};

}  // namespace zelvo
