#pragma once
// The real-time control editor of a Player parameter (a track's, a chord voice's or
// "Global Active"): the common boxes with a copy of the parameter's control as its result.
// GUI thread only.
#include "PlayerEditRemoteButton.h"
#include "Relaxed.h"

namespace zelvo {

class PlayerReceiveParameter;
class MTLoopDefine;
class PlayerEditButton;
class PlayerEditorTEdit;
class PriorityBar;

// The real-time control editor of a Player parameter.
class PlayerRemoteEditor : public RealTimeControlEditor {
public:
    // Built from the desktop's table-edit request, whose real-time parameter it edits.
    PlayerRemoteEditor(QWidget* owner, TZelvoDesktop& desktop);
    ~PlayerRemoteEditor() override;

    // The Player's side of its parameters' real-time control buttons: they build this
    // editor and place it in the player editor's window.
    static RealTimeControlOwner& Controls();
    // The button beside a Player parameter; an unbound one without a parameter.
    static PlayerEditRemoteButton* ButtonFor(QWidget* owner, int left, int top, int index,
                                             PlayerReceiveParameter* parameter);

    PlayerEditorTEdit* ResultField = nullptr;
    PlayerEditButton* ResultSwitch = nullptr;
    MTLoopDefine* ResultLongField = nullptr;
    PriorityBar* ResultBar = nullptr;
    PlayerReceiveParameter* PlayerParameter = nullptr;

private:
    void BuildResultControl();

    Relaxed<int32_t> activeCopy_{0};  // the flag of the "Global Active" switch's copy
};

}  // namespace zelvo
