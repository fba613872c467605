#include "PlayerRemoteEditor.h"

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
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
        // The player editor is the Player's only editor view.
        if (p != nullptr && p->Track != nullptr && p->Player != nullptr && p->Player->Editor != nullptr)
            return static_cast<TPlayerEdit*>(p->Player->Editor);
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
    const ControlFace face = BoundControlsOf(*p).face;
    Relaxed<int32_t>* word = p->Word.load(std::memory_order_acquire);
    const ValueRange range{.minimum = p->minimum.load(std::memory_order_relaxed),
                           .maximum = p->maximum.load(std::memory_order_relaxed)};
    switch (p->controlKind) {
        case ControlKind::NumberField: {
            // A pair's field keeps to its partner's word; the twin on the panel moves the
            // partner of a locked pair.
            Relaxed<int32_t>* partner = p->pair.partner.load(std::memory_order_acquire);
            const int kind = partner == nullptr                  ? ChordsTEdit::kPlainValue
                             : p->pair.role == PairRole::Minimum ? ChordsTEdit::kLowerField
                                                                 : ChordsTEdit::kUpperField;
            ResultField = PlayerEditorTEdit::CreateIntForParameter(
                ResultBox, {.left = 90, .top = 10}, word, range, kind, face.plusSign ? 1 : 0, p, Dialogs());
            ResultField->PartnerWord = partner;
            ResultField->Lock = p->pair.lock.load(std::memory_order_acquire);
            TakeResultControl(ResultField);
            return;
        }
        case ControlKind::Toggle:
        case ControlKind::ActiveToggle: {
            ChordsBoundInt flag(word);
            if (!flag.IsSet()) flag = ChordsBoundInt(&activeCopy_);  // the module's flag is no track word
            const int narrower = p->controlKind == ControlKind::ActiveToggle ? 20 : 0;
            ResultSwitch = new PlayerEditButton(ResultBox, static_cast<StateRole>(face.role), 90, 10, flag,
                                                face.groupIndex, face.width - narrower, face.downCaption,
                                                face.upCaption, p);
            ResultSwitch->EditorCopy = 1;
            TakeResultControl(ResultSwitch);
            return;
        }
        case ControlKind::LongNumberField:
            if (word == nullptr) return;
            ResultLongField =
                MTLoopDefine::CreateLinkedIntEdit(ResultBox, p, {.left = 90, .top = 10}, word, range);
            TakeResultControl(ResultLongField);
            return;
        case ControlKind::PriorityBar:
            ResultBar = PriorityBar::CreateForRemoteEditor(ResultBox, p, word, p->PriorityIndex, 90, 2);
            ResultBar->RemoteCopy = true;
            TakeResultControl(ResultBar);
            return;
        // No Player parameter is shown in these: nothing to copy.
        case ControlKind::None:
        case ControlKind::FloatField:
        case ControlKind::FilterValueField:
            return;
    }
}

}  // namespace zelvo
