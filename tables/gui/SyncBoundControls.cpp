#include "SyncBoundControls.h"

#include <QAbstractSlider>
#include <QLineEdit>
#include <algorithm>
#include <unordered_map>

#include "JK_TEdit_MausFunktion.h"
#include "MTLoopDefine.h"
#include "ReceiveParameter.h"

namespace zelvo {

namespace {
std::unordered_map<StableId, BoundControls>& ControlMap() {
    static std::unordered_map<StableId, BoundControls> map;
    return map;
}

// The parameter's entry, made when missing.
BoundControls& EntryOf(const AReceiveParameter& p) {
    auto& map = ControlMap();
    // Entries whose widgets have all closed go; their parameters may be gone as well. An
    // editor binds thousands at once: the map is swept only when it has doubled, so that
    // binding stays linear (a closed entry reads as no controls until then).
    static size_t sweepAt = 64;
    if (map.size() >= sweepAt) {
        std::erase_if(map, [](const auto& entry) {
            const BoundControls& c = entry.second;
            return c.panel.isNull() && c.editor.isNull() && c.hint.isNull();
        });
        sweepAt = std::max<size_t>(64, 2 * map.size());
    }
    return map[p.Id()];
}

void SetControl(const AReceiveParameter& p, QPointer<QWidget> BoundControls::*role, QWidget* control) {
    if (control == nullptr && !ControlMap().contains(p.Id())) return;
    BoundControls& entry = EntryOf(p);
    entry.*role = control;
    // A new panel control shows itself as it records.
    if (role == &BoundControls::panel) entry.face = ControlFace{};
}

// The other control takes a text as the changed one got it: shown when it was shown, so
// that nothing is stored, and as typed when the user typed it.
void TakeText(QLineEdit* to, const QLineEdit* from) {
    auto* field = dynamic_cast<JK_TEdit_MausFunktion*>(to);
    const auto* shown = dynamic_cast<const JK_TEdit_MausFunktion*>(from);
    if (field != nullptr && shown != nullptr && shown->Showing())
        field->Show(from->text());
    else
        to->setText(from->text());
}

void SyncTexts(QWidget* panel, QWidget* editor, QWidget* changed) {
    auto* a = qobject_cast<QLineEdit*>(panel);
    auto* b = qobject_cast<QLineEdit*>(editor);
    auto* from = qobject_cast<QLineEdit*>(changed);
    if (a == nullptr || b == nullptr || from == nullptr || a->text() == b->text()) return;
    if (changed == editor)
        TakeText(a, b);
    else
        TakeText(b, from);
}

void SyncTrackBars(QWidget* panel, QWidget* editor, QWidget* changed) {
    auto* a = qobject_cast<QAbstractSlider*>(panel);
    auto* b = qobject_cast<QAbstractSlider*>(editor);
    if (a == nullptr || b == nullptr || a->value() == b->value()) return;
    if (changed == editor)
        a->setValue(b->value());
    else
        b->setValue(a->value());
}

// Caption, font colour and font style of `from` onto `to`.
void TakeLook(QAbstractButton* to, const QAbstractButton* from) {
    to->setText(from->text());
    QPalette pal = to->palette();
    pal.setColor(QPalette::ButtonText, from->palette().color(QPalette::ButtonText));
    to->setPalette(pal);
    QFont f = to->font();
    f.setBold(from->font().bold());
    f.setItalic(from->font().italic());
    f.setUnderline(from->font().underline());
    f.setStrikeOut(from->font().strikeOut());
    to->setFont(f);
}

void SyncButtons(QWidget* panel, QWidget* editor, QWidget* changed, bool modeRule) {
    auto* a = qobject_cast<QAbstractButton*>(panel);
    auto* b = qobject_cast<QAbstractButton*>(editor);
    if (a == nullptr || b == nullptr || a->isChecked() == b->isChecked()) return;
    if (changed != editor) {
        b->setChecked(a->isChecked());
        TakeLook(b, a);
        return;
    }
    auto* panelButton = dynamic_cast<BoundStateButton*>(a);
    // A mode stays chosen until another mode is chosen.
    if (modeRule && panelButton != nullptr && panelButton->ModeNumber() != 0 && !b->isChecked()) {
        b->setChecked(true);
        return;
    }
    a->setChecked(b->isChecked());
    if (panelButton != nullptr) panelButton->ApplyBoundState();
    TakeLook(b, a);
}
}  // namespace

BoundControls BoundControlsOf(const AReceiveParameter& p) {
    const auto it = ControlMap().find(p.Id());
    return it != ControlMap().end() ? it->second : BoundControls{};
}

void SetPanelControl(const AReceiveParameter& p, QWidget* control) {
    SetControl(p, &BoundControls::panel, control);
}

void SetPanelFace(const AReceiveParameter& p, const ControlFace& face) {
    EntryOf(p).face = face;
}

void SetEditorControl(const AReceiveParameter& p, QWidget* control) {
    SetControl(p, &BoundControls::editor, control);
}

void SetHintControl(const AReceiveParameter& p, QWidget* control) {
    SetControl(p, &BoundControls::hint, control);
}

bool BindControl(const AReceiveParameter& p, QWidget* control) {
    if (BoundControlsOf(p).panel.isNull()) {
        SetPanelControl(p, control);
        return false;
    }
    SetEditorControl(p, control);
    return true;
}

void InstallLinkedFieldBinding() {
    MTLoopDefine::Binding.bind = [](AReceiveParameter& p, QWidget* control) { BindControl(p, control); };
    MTLoopDefine::Binding.sync = SyncBoundControls;
}

void SyncBoundControls(AReceiveParameter* p, QWidget* changed) {
    if (p == nullptr) return;
    const BoundControls controls = BoundControlsOf(*p);
    QWidget* panel = controls.panel;
    QWidget* editor = controls.editor;
    if (panel == nullptr || editor == nullptr) return;
    switch (p->controlKind) {
        case ControlKind::NumberField:
        case ControlKind::LongNumberField:
        case ControlKind::FloatField:
        case ControlKind::FilterValueField:
            SyncTexts(panel, editor, changed);
            break;
        case ControlKind::Toggle:
            SyncButtons(panel, editor, changed, true);
            break;
        case ControlKind::ActiveToggle:
            SyncButtons(panel, editor, changed, false);
            break;
        case ControlKind::PriorityBar:
            SyncTrackBars(panel, editor, changed);
            break;
        case ControlKind::None:
            break;  // no controls of their own to keep in step
    }
}

}  // namespace zelvo
