#include "ModifierRemoteEditor.h"

#include <QPointer>
#include <vector>

#include "AktivKnopf.h"
#include "ModificationRows.h"
#include "Modifier.h"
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
    switch (p->controlKind) {
        case ControlKind::NumberField:
        case ControlKind::FloatField:
        case ControlKind::FilterValueField: {
            // A plus-signed copy of the parameter's own number field, bound to the same value.
            QWidget* panel = BoundControlsOf(*p).panel.data();
            Desktop().RemoteEditorBuilding = 1;
            if (auto* limit = dynamic_cast<EinEditFeldIntero*>(panel)) {
                auto* copy = new EinEditFeldIntero(ResultBox, {.left = 90, .top = 10}, *limit, 1);
                copy->Parameter = p;
                ResultField = copy;
            } else if (auto* whole = dynamic_cast<ZahlEingabe*>(panel)) {
                auto* copy = new ZahlEingabe(ResultBox, {.left = 90, .top = 10}, *whole);
                copy->Parameter = p;
                ResultField = copy;
            } else if (auto* fraction = dynamic_cast<FloatEingabe*>(panel)) {
                auto* copy = new FloatEingabe(ResultBox, {.left = 90, .top = 10}, *fraction);
                copy->Parameter = p;
                ResultField = copy;
            }
            if (ResultField != nullptr) TakeResultControl(ResultField);
            Desktop().RemoteEditorBuilding = 0;  // the field is bound as the editor control
            break;
        }
        case ControlKind::Toggle:
        case ControlKind::ActiveToggle: {
            // A copy of the parameter's switch with its captions; the module's own one is narrower.
            auto* twin = dynamic_cast<AktivKnopf*>(BoundControlsOf(*p).panel.data());
            if (twin == nullptr) break;
            const int width = twin->width() - (p->controlKind == ControlKind::ActiveToggle ? 20 : 0);
            ResultSwitch =
                new AktivKnopf(ResultBox, twin->Bound(), 90, 10, width, twin->CaptionDown, twin->CaptionUp);
            ResultSwitch->GroupIndex = twin->GroupIndex;
            ResultSwitch->Remote = p;
            // The module's own switch acts on the module, its panel and this copy.
            ResultSwitch->ModifierToggle = p->controlKind == ControlKind::ActiveToggle ? 1 : 0;
            TakeResultControl(ResultSwitch);
            break;
        }
        // NOLINTNEXTLINE(bugprone-branch-clone): named apart from the kinds with no control
        case ControlKind::LongNumberField:
        case ControlKind::PriorityBar:
            // No Modifier value is shown in a long-number field or a bar: the Player's copies
            // of those (MTLoopDefine, PriorityBar) stay with the Player's editor.
            break;
        default:
            break;  // no result control for this kind
    }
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
