#pragma once
// Keeps the two controls of a parameter that is shown both on its module's panel and in
// its editor in step: whichever changed, the other takes its text, position or state.
// GUI thread only: a change that starts on an engine thread reaches the GUI thread
// through the module's notification first.
#include <QAbstractButton>

namespace zelvo {

class AReceiveParameter;

// Control kinds of AReceiveParameter::controlKind.
enum BoundControlKind : int {
    kBoundNone = 0,
    kBoundText = 1,         // also 3, 6 and 7: text fields
    kBoundStateButton = 2,  // the player editor's state buttons
    kBoundTextField3 = 3,
    kBoundTrackBar = 4,
    kBoundTwoStateButton = 5,
    kBoundTextField6 = 6,
    kBoundTextField7 = 7,
};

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

// The parameter's panelControl and editorControl are QWidget pointers (QLineEdit for the
// text kinds, QAbstractSlider for track bars, QAbstractButton for the button kinds).
void SyncBoundControls(AReceiveParameter* p, QWidget* changed);

}  // namespace zelvo
