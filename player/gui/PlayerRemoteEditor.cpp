#include "PlayerRemoteEditor.h"

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinSpurFeld.h"
#include "MTLoopDefine.h"
#include "PlayerEditWidgets.h"
#include "PlayerReceiveParameter.h"
#include "StoredText.h"
#include "SyncBoundControls.h"
#include "TPlayerEdit.h"
#include "TZelvoDesktop.h"

namespace zelvo {

namespace {
PlayerReceiveParameter* RequestedParameter(TZelvoDesktop& desktop) {
    return dynamic_cast<PlayerReceiveParameter*>(desktop.Engine().TableEditRequest.RemoteParameter);
}

RealTimeControlEditor::Look PlayerLook(TZelvoDesktop& desktop) {
    RealTimeControlEditor::Look look;
    const PlayerReceiveParameter* p = RequestedParameter(desktop);
    look.trackLine = p != nullptr && p->TrackNumber.Load() >= 0;
    if (!look.trackLine) return look;
    // The track's name as it stands now (its parameters keep the name it had when made).
    look.trackName = ShownText(p->Track != nullptr ? p->Track->Name : p->ExtraText);
    return look;
}

// The Player's side of the real-time control buttons of its parameters.
class PlayerControls final : public RealTimeControlOwner {
public:
    RealTimeControlEditor* MakeEditor(QWidget* window, TZelvoDesktop& desktop) override {
        return new PlayerRemoteEditor(window, desktop);
    }
    // A track's editor belongs to the player editor, which closes it when it closes.
    QWidget* EditorWindow(PlayerEditRemoteButton& button) override {
        const auto* p = dynamic_cast<const PlayerReceiveParameter*>(button.Parameter());
        if (p != nullptr && p->Track != nullptr) {
            if (auto* panel = static_cast<EinSpurFeld*>(p->Track->Panel))
                if (auto* window = dynamic_cast<TPlayerEdit*>(panel->window())) return window;
            if (auto* window = dynamic_cast<TPlayerEdit*>(button.window())) return window;
        }
        return button.parentWidget();
    }
    std::optional<Input> LastInput(const AReceiveParameter& base) const override {
        const auto* p = dynamic_cast<const PlayerReceiveParameter*>(&base);
        if (p == nullptr) return std::nullopt;
        return Input{.raw = p->LastRaw.Load(), .fresh = p->Changed.Load() != 0};
    }
    // The Player panel's hint lists the assignments of its tracks.
    bool HintListsAssignments() const override { return true; }
};
}  // namespace

RealTimeControlOwner& PlayerRemoteEditor::Controls() {
    static PlayerControls controls;
    return controls;
}

PlayerEditRemoteButton* PlayerRemoteEditor::ButtonFor(QWidget* owner, int left, int top, int index,
                                                      PlayerReceiveParameter* parameter) {
    if (parameter == nullptr) return PlayerEditRemoteButton::CreateUnbound(owner, left, top, index);
    return PlayerEditRemoteButton::Create(owner, left, top, index, *parameter, Controls());
}

PlayerRemoteEditor::PlayerRemoteEditor(QWidget* owner, TZelvoDesktop& desktop)
    : RealTimeControlEditor(owner, desktop, Controls(), PlayerLook(desktop)) {
    PlayerParameter = dynamic_cast<PlayerReceiveParameter*>(Parameter);
    if (PlayerParameter == nullptr) return;
    // Remote changes are posted to the GUI thread while an editor shows them.
    if (DatPlayer* player = PlayerParameter->Player)
        player->RemoteEditorsOpen = player->RemoteEditorsOpen.Load() + 1;
    BuildResultControl();
}

PlayerRemoteEditor::~PlayerRemoteEditor() {
    if (PlayerParameter != nullptr && PlayerParameter->Player != nullptr)
        PlayerParameter->Player->RemoteEditorsOpen = PlayerParameter->Player->RemoteEditorsOpen.Load() - 1;
    ResultField = nullptr;
    ResultSwitch = nullptr;
    ResultLongField = nullptr;
    ResultBar = nullptr;
    PlayerParameter = nullptr;
}

void PlayerRemoteEditor::BuildResultControl() {
    PlayerReceiveParameter* p = PlayerParameter;
    QWidget* panel = BoundControlsOf(*p).panel;
    Relaxed<int32_t>* word = p->Word.load(std::memory_order_acquire);
    const int minimum = p->minimum.load(std::memory_order_relaxed);
    const int maximum = p->maximum.load(std::memory_order_relaxed);
    switch (p->controlKind) {
        case ControlKind::NumberField: {
            auto* twin = dynamic_cast<ChordsTEdit*>(panel);
            ResultField = twin != nullptr ? PlayerEditorTEdit::CreateIntForParameter(
                                                ResultBox, {.left = 90, .top = 10}, twin->BoundInt(),
                                                {.minimum = twin->Min(), .maximum = twin->Max()}, twin->Kind,
                                                twin->PlusSign, p, Dialogs())
                                          : PlayerEditorTEdit::CreateIntForParameter(
                                                ResultBox, {.left = 90, .top = 10}, ChordsBoundInt(word),
                                                {.minimum = minimum, .maximum = maximum},
                                                ChordsTEdit::kPlainValue, 0, p, Dialogs());
            if (twin != nullptr) {
                ResultField->Partner = twin->Partner;
                ResultField->Lock = twin->Lock;
            }
            TakeResultControl(ResultField);
            break;
        }
        case ControlKind::Toggle:
        case ControlKind::ActiveToggle: {
            const bool active = p->controlKind == ControlKind::ActiveToggle;
            auto* twin = dynamic_cast<PlayerEditButton*>(panel);
            ChordsBoundInt flag = twin != nullptr ? twin->Bound : ChordsBoundInt(word);
            if (!flag.IsSet()) {
                // The module's active flag is no track word: the copy keeps its own.
                activeCopy_ = panel != nullptr && qobject_cast<QAbstractButton*>(panel) != nullptr &&
                                      static_cast<QAbstractButton*>(panel)->isChecked()
                                  ? 1
                                  : 0;
                flag = ChordsBoundInt(&activeCopy_);
            }
            const QString down = twin != nullptr ? twin->DownCaption : QStringLiteral("Active");
            const QString up = twin != nullptr ? twin->UpCaption : QStringLiteral("Muted");
            const int group = twin != nullptr ? twin->GroupIndex : 0;
            const int width = (panel != nullptr ? panel->width() : 78) - (active ? 20 : 0);
            const StateRole role = twin != nullptr ? twin->Role : StateRole::Switch;
            ResultSwitch = new PlayerEditButton(ResultBox, role, 90, 10, flag, group, width, down, up, p);
            ResultSwitch->EditorCopy = 1;
            TakeResultControl(ResultSwitch);
            break;
        }
        case ControlKind::LongNumberField: {
            auto* twin = dynamic_cast<MTLoopDefine*>(panel);
            if (word == nullptr) break;
            ResultLongField =
                MTLoopDefine::CreateLinkedIntEdit(ResultBox, p, {.left = 90, .top = 10}, word,
                                                  {.minimum = twin != nullptr ? twin->Min() : minimum,
                                                   .maximum = twin != nullptr ? twin->Max() : maximum});
            TakeResultControl(ResultLongField);
            break;
        }
        case ControlKind::PriorityBar:
            ResultBar = PriorityBar::CreateForRemoteEditor(ResultBox, p, word, p->PriorityIndex, 90, 2);
            ResultBar->RemoteCopy = true;
            TakeResultControl(ResultBar);
            break;
        default:
            break;  // no result control for this kind
    }
}

}  // namespace zelvo
