#pragma once
// The real-time control editor of a Player parameter (a track's, a chord voice's or
// "Global Active"): the common boxes with a copy of the parameter's control as its result.
// GUI thread only.
#include "PlayerEditRemoteButton.h"

namespace zelvo {

class PlayerReceiveParameter;
class MTLoopDefine;
class PlayerEditButton;
class PlayerEditorTEdit;
class PriorityBar;

class PlayerRemoteEditor : public RealTimeControlEditor {
public:
    PlayerRemoteEditor(QWidget* owner, TZelvoDesktop& desktop);
    ~PlayerRemoteEditor() override;

    PlayerEditorTEdit* ResultField = nullptr;
    PlayerEditButton* ResultSwitch = nullptr;
    MTLoopDefine* ResultLongField = nullptr;
    PriorityBar* ResultBar = nullptr;
    PlayerReceiveParameter* PlayerParameter = nullptr;
};

}  // namespace zelvo
