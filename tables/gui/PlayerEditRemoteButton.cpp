#include "PlayerEditRemoteButton.h"

#include "ReceiveParameter.h"

namespace zelvo {

PlayerEditRemoteButton::PlayerEditRemoteButton(QWidget* owner, int left, int top, int index)
    : QToolButton(owner), GroupIndex(index + 1) {
    setGeometry(left, top + 1, 15, 20);
    setCheckable(true);
}
PlayerEditRemoteButton::~PlayerEditRemoteButton() = default;
PlayerEditRemoteButton* PlayerEditRemoteButton::CreateUnbound(QWidget* owner, int left, int top, int index) {
    return new PlayerEditRemoteButton(owner, left, top, index);
}
PlayerEditRemoteButton* PlayerEditRemoteButton::CreateForPlayerParameter(QWidget* owner, int left, int top,
                                                                         int index,
                                                                         PlayerReceiveParameter* p) {
    auto* b = new PlayerEditRemoteButton(owner, left, top, index);
    b->PlayerParameter = p;
    return b;
}
PlayerEditRemoteButton* PlayerEditRemoteButton::CreateForModifierParameter(QWidget* owner, int left, int top,
                                                                           int index, AReceiveParameter* p) {
    auto* b = new PlayerEditRemoteButton(owner, left, top, index);
    b->ModifierParameter = p;
    return b;
}
void PlayerEditRemoteButton::RemoteButtonClick() {}
QString PlayerEditRemoteButton::HintOf(const AReceiveParameter& p) {
    return QString::fromStdString(p.name);
}
void PlayerEditRemoteButton::RebuildHint() {}
PlayerEditRemoteButton::PlayerHooks& PlayerEditRemoteButton::Player() {
    static PlayerHooks hooks;
    return hooks;
}

PlayRemAssignOnKnopf::PlayRemAssignOnKnopf(QWidget* owner, int modifierIndex)
    : QToolButton(owner), ModifierIndex(modifierIndex) {}
void PlayRemAssignOnKnopf::OnOffClick() {}
void PlayRemAssignOnKnopf::SyncFromDown() {}

RealTimeControlEditor::RealTimeControlEditor(QWidget* owner, TZelvoDesktop& desktop)
    : TTableEditor(owner, desktop) {}
RealTimeControlEditor::~RealTimeControlEditor() = default;

}  // namespace zelvo
