#include "PlayerRemoteEditor.h"

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinSpurFeld.h"
#include "MTLoopDefine.h"
#include "PlayerEditWidgets.h"
#include "ReceiveParameter.h"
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
    // The track's name as it stands now (its parameters keep the name it had when made).
    if (const PlayerReceiveParameter* p = RequestedParameter(desktop); p != nullptr && p->Track != nullptr)
        look.trackName = QString::fromStdString(p->Track->Name);
    return look;
}
}  // namespace

PlayerRemoteEditor::PlayerRemoteEditor(QWidget* owner, TZelvoDesktop& desktop)
    : RealTimeControlEditor(owner, desktop, PlayerLook(desktop)) {
    PlayerParameter = dynamic_cast<PlayerReceiveParameter*>(Parameter);
    if (PlayerParameter == nullptr) return;
    if (DatPlayer* player = PlayerParameter->Player) {
        // Remote changes are posted to the GUI thread while an editor shows them.
        player->RemoteEditorsOpen = player->RemoteEditorsOpen.Load() + 1;
        player->RemoteEditorsRefresh = [player] { RealTimeControlEditor::RefreshInputsOf(player); };
    }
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
        case kBoundText: {
            auto* twin = dynamic_cast<ChordsTEdit*>(panel);
            ResultField = twin != nullptr ? PlayerEditorTEdit::CreateIntForParameter(
                                                ResultBox, twin->BoundInt(), twin->Min(), twin->Max(),
                                                twin->Kind, twin->PlusSign, 90, 10, p, Dialogs())
                                          : PlayerEditorTEdit::CreateIntForParameter(
                                                ResultBox, ChordsBoundInt(word), minimum, maximum,
                                                ChordsTEdit::kPlainValue, 0, 90, 10, p, Dialogs());
            if (twin != nullptr) {
                ResultField->Partner = twin->Partner;
                ResultField->Lock = twin->Lock;
            }
            TakeResultControl(ResultField);
            break;
        }
        case kBoundStateButton:
        case kBoundTwoStateButton: {
            const bool active = p->controlKind == kBoundTwoStateButton;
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
            ResultSwitch = new PlayerEditButton(ResultBox, 90, 10, flag, group, width, down, up, p);
            ResultSwitch->EditorCopy = 1;
            TakeResultControl(ResultSwitch);
            break;
        }
        case kBoundTextField3: {
            auto* twin = dynamic_cast<MTLoopDefine*>(panel);
            if (word == nullptr) break;
            ResultLongField =
                MTLoopDefine::CreateLinkedIntEdit(ResultBox, p, twin != nullptr ? twin->Max() : maximum,
                                                  twin != nullptr ? twin->Min() : minimum, word, 10, 90);
            TakeResultControl(ResultLongField);
            break;
        }
        case kBoundTrackBar:
            ResultBar = PriorityBar::CreateForRemoteEditor(ResultBox, p, word, p->PriorityIndex, 90, 2);
            ResultBar->RemoteCopy = true;
            TakeResultControl(ResultBar);
            break;
        default:
            break;  // no result control for this kind
    }
}

void PlayerRemoteEditor::InstallEditorHooks() {
    PlayerEditRemoteButton::EditorHooks& hooks = PlayerEditRemoteButton::Player();
    hooks.makeEditor = [](QWidget* owner, TZelvoDesktop& desktop) -> RealTimeControlEditor* {
        return new PlayerRemoteEditor(owner, desktop);
    };
    // A track's editor belongs to the player editor, which closes it when it closes.
    hooks.editorOwner = [](PlayerEditRemoteButton& button) -> QWidget* {
        const PlayerReceiveParameter* p = button.PlayerParameter;
        if (p != nullptr && p->Track != nullptr) {
            if (auto* panel = static_cast<EinSpurFeld*>(p->Track->Panel))
                if (auto* window = dynamic_cast<TPlayerEdit*>(panel->window())) return window;
            if (auto* window = dynamic_cast<TPlayerEdit*>(button.window())) return window;
        }
        return button.parentWidget();
    };
}

}  // namespace zelvo
