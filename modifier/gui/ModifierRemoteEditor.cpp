#include "ModifierRemoteEditor.h"

#include <QPointer>
#include <vector>

#include "AktivKnopf.h"
#include "ModificationRows.h"
#include "Modifier.h"
#include "ModifierRemoteWords.h"
#include "ReceiveParameter.h"
#include "SyncBoundControls.h"
#include "TEditModifier.h"
#include "TZelvoDesktop.h"

namespace zelvo {

namespace {
RealTimeControlEditor::Look ModifierLook() {
    return RealTimeControlEditor::Look{.colour = 0x94DAF8,
                                       .inputBoxOffset = -45,
                                       .resultBoxOffset = 25,
                                       .trackLine = false,
                                       .modifier = true,
                                       .trackName = QString()};
}

// The Modifier's side of the real-time control buttons of its values.
class ModifierControls final : public RealTimeControlOwner {
public:
    RealTimeControlEditor* MakeEditor(QWidget* window, TZelvoDesktop& desktop) override {
        return new ModifierRemoteEditor(window, desktop);
    }
};

// The open Modifier editors, for the Modifier's notice. GUI thread only.
std::vector<QPointer<ModifierRemoteEditor>>& OpenModifierEditors() {
    static std::vector<QPointer<ModifierRemoteEditor>> editors;
    return editors;
}
}  // namespace

ModifierRemoteEditor::ModifierRemoteEditor(QWidget* owner, TZelvoDesktop& desktop)
    : RealTimeControlEditor(owner, desktop, Controls(), ModifierLook()) {
    if (Parameter == nullptr) return;
    Owner = dynamic_cast<Modifier*>(Parameter->owner);
    OpenModifierEditors().emplace_back(this);
    BuildResultControl();
    // The input display shows "---" until the Modifier's notice brings a raw value.
}

ModifierRemoteEditor::~ModifierRemoteEditor() {
    auto& open = OpenModifierEditors();
    std::erase_if(open, [this](const QPointer<ModifierRemoteEditor>& e) { return e.isNull() || e == this; });
    // Only a parameter's references point here; the table's entry goes with the table editor.
    if (Parameter != nullptr && ResultControl != nullptr &&
        BoundControlsOf(*Parameter).editor == ResultControl)
        SetEditorControl(*Parameter, nullptr);
    ResultField = nullptr;
    ResultSwitch = nullptr;
    Owner = nullptr;
}

void ModifierRemoteEditor::BuildResultControl() {
    AReceiveParameter* p = Parameter;
    const int id = p->parameterId;
    const FieldPlace place{.left = 90, .top = 10};
    switch (p->controlKind) {
        case ControlKind::NumberField:
        case ControlKind::FloatField:
        case ControlKind::FilterValueField:
            // A plus-signed field of the parameter's own value, with the limits its row gives.
            if (Owner == nullptr) return;
            Desktop().RemoteEditorBuilding = 1;
            ResultField = MakeNumberCopy(*Owner, p->controlKind, id, place);
            if (ResultField != nullptr) TakeResultControl(ResultField);
            Desktop().RemoteEditorBuilding = 0;  // the field is bound as the editor control
            return;
        case ControlKind::Toggle:
        case ControlKind::ActiveToggle: {
            // A copy of the parameter's switch: it acts on the module through the switch, whose
            // state it takes; the module's own one is narrower.
            const ControlFace face = BoundControlsOf(*p).face;
            const bool active = p->controlKind == ControlKind::ActiveToggle;
            ResultSwitch = new AktivKnopf(ResultBox, &switchCopy_, place.left, place.top,
                                          face.width - (active ? 20 : 0), face.downCaption, face.upCaption);
            ResultSwitch->GroupIndex = face.groupIndex;
            ResultSwitch->Remote = p;
            ResultSwitch->ModifierToggle = active ? 1 : 0;
            TakeResultControl(ResultSwitch);
            SyncBoundControls(p, BoundControlsOf(*p).panel);
            return;
        }
        // No Modifier value is shown in a long-number field or a bar: the Player's copies of
        // those stay with the Player's editor.
        case ControlKind::LongNumberField:
        case ControlKind::PriorityBar:
        case ControlKind::None:
            return;
    }
}

JK_TEdit_MausFunktion* ModifierRemoteEditor::MakeNumberCopy(Modifier& m, ControlKind kind, int id,
                                                            FieldPlace place) {
    // A row's value fields show the limits of the operation the row shows.
    const int slot = id / 10;
    const auto area = [&m, slot] {
        if (slot < 0 || slot >= kModifierSlots) return ValueArea{};
        return ValueAreaOf(slot, Modifier::Get(m.Slots[static_cast<size_t>(slot)].Operation));
    };
    JK_TEdit_MausFunktion* copy = nullptr;
    switch (kind) {
        case ControlKind::NumberField:
            if (int32_t* word = RemoteIntWord(m, id)) {
                auto* f = new ZahlEingabe(ResultBox, place, word, area(), slot);
                f->Parameter = Parameter;
                copy = f;
            }
            break;
        case ControlKind::FloatField:
            if (double* word = RemoteFloatWord(m, id)) {
                auto* f = new FloatEingabe(ResultBox, place, word, area(), slot);
                f->Parameter = Parameter;
                copy = f;
            }
            break;
        case ControlKind::FilterValueField:
            if (int32_t* word = RemoteIntWord(m, id)) {
                auto* f = new EinEditFeldIntero(ResultBox, place, *word,
                                                FilterLimitFieldOf(id % 10 + 2, id >= 170));
                f->Parameter = Parameter;
                copy = f;
            }
            break;
        case ControlKind::None:
        case ControlKind::Toggle:
        case ControlKind::LongNumberField:
        case ControlKind::PriorityBar:
        case ControlKind::ActiveToggle:
            break;  // no number field
    }
    return copy;
}

void ModifierRemoteEditor::ShowLastRaw() {
    if (Owner == nullptr || Parameter == nullptr || InputDisplay == nullptr) return;
    // "---" stays until the first value arrives.
    if (const int raw = Owner->LastRawOf(Parameter->ownIndex); raw >= 0)
        InputDisplay->setText(QString::number(raw));
}

void ModifierRemoteEditor::RefreshInputsOf(const Modifier* module) {
    for (const QPointer<ModifierRemoteEditor>& e : OpenModifierEditors())
        if (ModifierRemoteEditor* editor = e.data(); editor != nullptr && editor->Owner == module)
            editor->ShowLastRaw();
}

RealTimeControlOwner& ModifierRemoteEditor::Controls() {
    static ModifierControls controls;
    return controls;
}

PlayerEditRemoteButton* ModifierRemoteEditor::ButtonFor(QWidget* owner, int left, int top, int index,
                                                        AReceiveParameter& p) {
    auto* b = PlayerEditRemoteButton::Create(owner, left, top, index, p, Controls());
    if (QWidget* panel = BoundControlsOf(p).panel) {
        b->setEnabled(panel->isEnabled());
        b->setVisible(panel->isVisibleTo(panel->parentWidget()));
    }
    return b;
}

}  // namespace zelvo
