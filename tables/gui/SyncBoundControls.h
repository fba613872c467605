#pragma once
// The widgets that show a real-time parameter, and keeping the two controls of one shown
// both on its module's panel and in its editor in step: whichever changed, the other takes
// its text, position or state.
// GUI thread only: a change that starts on an engine thread reaches the GUI thread
// through the module's notification first.
#include <QAbstractButton>
#include <QPointer>
#include <QString>

namespace zelvo {

class AReceiveParameter;

// A two-state button bound to a parameter (the player editor's state buttons, the
// Listener's AktivKnopf) implements this, so the panel's button can apply a state it
// was given.
class BoundStateButton {
public:
    virtual ~BoundStateButton() = default;
    // Applies the button's present down state, as its own click does.
    virtual void ApplyBoundState() = 0;
    // The player editor's mode buttons carry a mode number (not 0); they cannot be
    // released from the editor.
    virtual int ModeNumber() const { return 0; }
};

// What a parameter's panel control shows beyond the parameter's own kind, range, pair and
// word: recorded by the control as it becomes the panel control, so that a real-time
// control editor makes its copy from the parameter and this, never from the panel's widget.
struct ControlFace {
    bool plusSign = false;  // a number field: "+" before positive values
    // A switch: its captions while down and up, its width and group index, and its role
    // among its module's switches (the player editor's state-button role).
    QString downCaption;
    QString upCaption;
    int width = 0;
    int groupIndex = 0;
    int role = 0;
};

// The widgets that show a parameter: its control on the module's panel, its control in
// the editor, and the widget whose tooltip describes its assignment, with the panel
// control's face. The desktop keeps them here, by the parameter's id, so the parameter
// points at no window; a widget that has closed reads as null.
struct BoundControls {
    QPointer<QWidget> panel;
    QPointer<QWidget> editor;
    QPointer<QWidget> hint;
    ControlFace face;
};
BoundControls BoundControlsOf(const AReceiveParameter& p);
// A panel control of its own face records it with SetPanelFace.
void SetPanelControl(const AReceiveParameter& p, QWidget* control);
void SetPanelFace(const AReceiveParameter& p, const ControlFace& face);
void SetEditorControl(const AReceiveParameter& p, QWidget* control);
void SetHintControl(const AReceiveParameter& p, QWidget* control);
// Binds a control made for a parameter: it becomes the parameter's panel control while it
// has none, else its editor control (the copy in a real-time control editor). True when it
// became the editor control.
bool BindControl(const AReceiveParameter& p, QWidget* control);
// Lets the desktop's linked number fields (MTLoopDefine) bind and keep in step through
// BindControl and SyncBoundControls.
void InstallLinkedFieldBinding();

// The panel and editor controls are a QLineEdit for the number field kinds, a
// QAbstractSlider for priority bars and a QAbstractButton for the toggles (by the
// parameter's ControlKind).
void SyncBoundControls(AReceiveParameter* p, QWidget* changed);

}  // namespace zelvo
