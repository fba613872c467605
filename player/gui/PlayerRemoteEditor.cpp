#include "PlayerRemoteEditor.h"

namespace zelvo {

PlayerRemoteEditor::PlayerRemoteEditor(QWidget* owner, TZelvoDesktop& desktop)
    : RealTimeControlEditor(owner, desktop) {}
PlayerRemoteEditor::~PlayerRemoteEditor() = default;

}  // namespace zelvo
