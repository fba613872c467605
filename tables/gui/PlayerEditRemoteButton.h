#pragma once
// Real-time control of a parameter, shared by the player editor and the Modifier editor:
// the small button beside every controllable value, which opens the parameter's real-time
// control editor and switches real-time control on and off; the editor's "ON"/"Off"
// switch; and the editor's common part (the boxes beside its table editor). GUI thread only.
#include <QLabel>
#include <QToolButton>
#include <functional>

#include "TTableEditor.h"

namespace zelvo {

class AReceiveParameter;
class PlayerReceiveParameter;
class Table;
class TZelvoDesktop;

// The real-time control button (15 x 20, four glyphs) beside a controllable value.
class PlayerEditRemoteButton : public QToolButton {
public:
    static PlayerEditRemoteButton* CreateUnbound(QWidget* owner, int left, int top, int index);
    static PlayerEditRemoteButton* CreateForPlayerParameter(QWidget* owner, int left, int top, int index,
                                                            PlayerReceiveParameter* parameter);
    static PlayerEditRemoteButton* CreateForModifierParameter(QWidget* owner, int left, int top, int index,
                                                              AReceiveParameter* parameter);
    ~PlayerEditRemoteButton() override;

    void RemoteButtonClick();
    // Parameter name, then "Realt.Ctr. ON"/"Off", "Channel: " and "Controller: " ("All" for 0).
    static QString HintOf(const AReceiveParameter& p);
    void RebuildHint();

    AReceiveParameter* ModifierParameter = nullptr;
    PlayerReceiveParameter* PlayerParameter = nullptr;
    Table* EditedTable = nullptr;
    int GroupIndex = 0;

    // The player side installs how its parameters' editors are made and how its panel's
    // hint follows (this library sits below the Player's windows).
    struct PlayerHooks {
        std::function<TTableEditor*(QWidget* owner, TZelvoDesktop& desktop)> makeEditor;
        std::function<QWidget*(PlayerEditRemoteButton& button)> editorOwner;
        std::function<void(PlayerReceiveParameter& p)> afterClick;
    };
    static PlayerHooks& Player();

private:
    PlayerEditRemoteButton(QWidget* owner, int left, int top, int index);
};

// The "R-Contr. On/Off:" switch of a real-time control editor (Play = player, Rem = remote,
// Assign = assignment, On-Knopf = on button): registers its parameter with its module once.
class PlayRemAssignOnKnopf : public QToolButton {
public:
    PlayRemAssignOnKnopf(QWidget* owner, int modifierIndex);
    void OnOffClick();
    void SyncFromDown();

    AReceiveParameter* Parameter = nullptr;
    int ModifierIndex;
    int ModifierFlag = 0;
};

// The common part of the Player's and the Modifier's real-time control editors: a table
// editor in its second layout with the info, input and result boxes.
class RealTimeControlEditor : public TTableEditor {
public:
    RealTimeControlEditor(QWidget* owner, TZelvoDesktop& desktop);
    ~RealTimeControlEditor() override;

    QLabel* InfoBox = nullptr;
    QLabel* InputBox = nullptr;
    QLabel* InputDisplay = nullptr;  // "---" until a controller arrives
    QLabel* ResultBox = nullptr;
    QLabel* TitleLabel = nullptr;
    QWidget* ResultControl = nullptr;
    PlayRemAssignOnKnopf* OnOffButton = nullptr;
    AReceiveParameter* Parameter = nullptr;
};

}  // namespace zelvo
