#pragma once
// Real-time control of a parameter, shared by the player editor and the Modifier editor:
// the small button beside every controllable value, which opens the parameter's real-time
// control editor and switches real-time control on and off; the editor's "ON"/"Off"
// switch; and the editor's common part (the boxes beside its table editor). GUI thread only.
#include <QLabel>
#include <QToolButton>
#include <optional>

#include "StableId.h"
#include "TColor.h"
#include "TTableEditor.h"

namespace zelvo {

class AReceiveParameter;
class ContrInContrNrAssign;
class ContrInKanalAssign;
class MidiModul;
class PlayerEditRemoteButton;
class RealTimeControlEditor;
class Table;
class TZelvoDesktop;

// What the module family whose parameters a real-time control button shows (the Player's,
// the Modifier's) does for the button and its editor: this library sits below their
// windows. Handed to each button when it is made; it outlives every button and editor.
class RealTimeControlOwner {
public:
    virtual ~RealTimeControlOwner() = default;
    // Builds the editor of the desktop's table-edit request, whose real-time parameter is
    // the button's.
    virtual RealTimeControlEditor* MakeEditor(QWidget* window, TZelvoDesktop& desktop) = 0;
    // The window the editor opened from `button` belongs to.
    virtual QWidget* EditorWindow(PlayerEditRemoteButton& button);
    // The controller value `p` received last, and whether it is new since it was last
    // shown; nullopt for an owner that does not keep it.
    struct Input {
        int raw = 0;
        bool fresh = false;
    };
    virtual std::optional<Input> LastInput(const AReceiveParameter& p) const;
    // True when the room's hint of the parameter's module lists its assignments, so
    // switching real-time control renews it.
    virtual bool HintListsAssignments() const { return false; }
};

// The real-time control button (15 x 20, four glyphs) beside a controllable value.
class PlayerEditRemoteButton : public QToolButton {
public:
    static PlayerEditRemoteButton* CreateUnbound(QWidget* owner, int left, int top, int index);
    static PlayerEditRemoteButton* Create(QWidget* owner, int left, int top, int index,
                                          AReceiveParameter& parameter, RealTimeControlOwner& controls);
    // Destroys the parameter's open editor and lets go of the parameter's controls; real-time
    // control itself stays as it is.
    ~PlayerEditRemoteButton() override;

    void RemoteButtonClick();
    // Parameter name, then "Realt.Ctr. ON"/"Off", "Channel: " and "Controller: " ("All" for 0).
    static QString HintOf(const AReceiveParameter& p);
    void RebuildHint();
    // The bound parameter; null for an unbound button or once forgotten.
    AReceiveParameter* Parameter() const { return parameter_; }
    // The parameter's module goes before the button: the button only toggles from now on.
    void ForgetParameter() { parameter_ = nullptr; }

    Table* EditedTable = nullptr;
    int GroupIndex = 0;

private:
    PlayerEditRemoteButton(QWidget* owner, int left, int top, int index);
    void Bind(AReceiveParameter* p);
    TZelvoDesktop* Desktop() const;

    AReceiveParameter* parameter_ = nullptr;
    RealTimeControlOwner* controls_ = nullptr;
};

// Registers a parameter with its module (remote-on 1) or takes it out (remote-on 0), each
// only when it is not so already, so a parameter is never in a receiver list twice.
// `modifierIndex` >= 0 registers a Modifier parameter by its index.
void SetRealTimeControl(AReceiveParameter& p, bool on, int modifierIndex = -1);

// The "R-Contr. On/Off:" switch of a real-time control editor (Play = player, Rem = remote,
// Assign = assignment, On-Knopf = on button): registers its parameter with its module once.
class PlayRemAssignOnKnopf : public QToolButton {
public:
    PlayRemAssignOnKnopf(QWidget* owner, int modifierIndex);
    // The click: real-time control follows the button, and so do the parameter's
    // real-time control button and its hint.
    void OnOffClick();
    // Caption and registration from the down state, without touching the other button.
    void SyncFromDown();

    AReceiveParameter* Parameter = nullptr;
    int ModifierIndex;
    int ModifierFlag = 0;

private:
    void ShowState();
};

// The common part of the Player's and the Modifier's real-time control editors: a table
// editor in its second layout with the info, input and result boxes.
class RealTimeControlEditor : public TTableEditor {
public:
    // What the two editors do differently.
    struct Look {
        TColor colour = 0x95FFFF;
        int inputBoxOffset = -30;  // from half the window's height
        int resultBoxOffset = 40;
        bool trackLine = false;  // the track's name, for parameters of a track
        bool modifier = false;   // registers by index, fields leave the Player's hint alone
        QString trackName;
    };
    // Builds the window from the desktop's table-edit request (its real-time parameter
    // is the edited one); the result control is the subclass's.
    RealTimeControlEditor(QWidget* owner, TZelvoDesktop& desktop, RealTimeControlOwner& controls,
                          const Look& look);
    ~RealTimeControlEditor() override;

    // The editor open for a parameter, and its input display; null when none.
    static RealTimeControlEditor* OfParameter(const AReceiveParameter& p);
    static QLabel* InputDisplayOf(const AReceiveParameter& p);
    // Shows the raw controller value the parameter received last, once it has received one
    // (as far as its owner keeps it).
    void RefreshInput();
    // RefreshInput of every open editor of the module's parameters (after its remote changes).
    static void RefreshInputsOf(const MidiModul* module);
    // Records the window as the parameter's editor.
    void AttachParameter(AReceiveParameter* p);

    QLabel* InfoBox = nullptr;
    QLabel* InputBox = nullptr;
    QLabel* InputDisplay = nullptr;  // "---" until a controller arrives
    QLabel* ResultBox = nullptr;
    QLabel* TitleLabel = nullptr;
    QLabel* TrackLabel = nullptr;  // none for a parameter without a track
    ContrInKanalAssign* ChannelField = nullptr;
    ContrInContrNrAssign* ControllerField = nullptr;
    QWidget* ResultControl = nullptr;
    PlayRemAssignOnKnopf* OnOffButton = nullptr;
    AReceiveParameter* Parameter = nullptr;

protected:
    // A caption in one of the boxes: the panel face, drawn 3 pixels below `top`.
    static QLabel* BoxLabel(QWidget* box, const QString& text, int left, int top, int height, int width,
                            int pointSize, bool bold = false);
    // Makes the result control the parameter's editor control, as the binding rule does.
    void TakeResultControl(QWidget* control);

private:
    QLabel* WhiteBox(int top, int height);
    void BuildInfoBox(const Look& look);

    StableId parameterId_ = 0;
    RealTimeControlOwner& controls_;
};

}  // namespace zelvo
