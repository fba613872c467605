/*
 * Edits one number of a parameter's real-time assignment and writes it straight into the atomic
 * the field was given. A text change is checked, stored and then followed by renewed hints, all in
 * the same call. A field finds its parameter either through a row of the assignment frame or
 * through a direct pointer, and the factories at the end choose the way by passing null for the
 * other. The order inside the store step matters, because the receiver list a parameter belongs to
 * follows from its channel.
 */
#include "ContrAssignFields.h"

#include <QApplication>
#include <algorithm>

#include "AssignControllerFeld.h"
#include "GUIModul.h"
#include "MidiModul.h"
#include "ReceiveParameter.h"
#include "SyncBoundControls.h"
#include "TZelvoDesktop.h"

namespace zelvo {

namespace {
const QString kAll = QStringLiteral("All");

// Display only: the stored number stays 0 while the field and the hint show "All".
QString ValueText(int v) {
    return v == 0 ? kAll : QString::number(v);
}
}  // namespace

void UpdateRoomHintOf(QWidget* panel) {
    // A null panel is accepted, since dynamic_cast of a null pointer gives null.
    if (auto* owner = dynamic_cast<RoomHintOwner*>(panel)) owner->UpdateHintInRoomAnsicht();
}

// Searches all the lists instead of only the one for the parameter's channel, so the answer does
// not depend on the channel value being current.
bool IsRegistered(MidiModul& module, const AReceiveParameter* p) {
    for (int c = 0; c < kReceiverLists; ++c) {
        const RemoteReceiverTable::List& list = module.Receivers().ListOf(c);
        if (std::find(list.begin(), list.end(), p) != list.end()) return true;
    }
    return false;
}

ContrAssignFeld::ContrAssignFeld(QWidget* parent, AssContrScrollFrame* frame, int rowIndex,
                                 AReceiveParameter* parameter, FieldPlace place, std::atomic<int32_t>* bound,
                                 ValueRange range, bool channel)
    : JK_TEdit_MausFunktion(parent, range.minimum, range.maximum),
      frame_(frame),
      rowIndex_(rowIndex),
      parameter_(parameter),
      bound_(bound),
      channel_(channel) {
    move(place.left, place.top);
    // An out-of-range stored value is pulled into the range and written back, so the parameter and
    // the shown text start out equal.
    const int v = Clamped(bound_->load(std::memory_order_relaxed));
    bound_->store(v, std::memory_order_relaxed);
    setText(ValueText(v));
    lastAcceptedText_ = text();
    ApplyWidthRule();
    // For a channel 0 to 16 the range reads from 1, as 0 is already named by "All"; for a
    // controller 0 to 127 it reads from 0.
    setToolTip(QStringLiteral("All,  ") + RangeText(channel_ ? min_ + 1 : min_, max_));
    // Connected last, so the setText above does not run TextChanged and store or move anything
    // during construction.
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

MidiModul* ContrAssignFeld::Module() const {
    if (frame_ != nullptr) return frame_->OwnerPanel() != nullptr ? frame_->OwnerPanel()->Module() : nullptr;
    return parameter_ != nullptr ? parameter_->owner : nullptr;
}

// Null when the row index is outside the module's parameters; Store then still writes the number
// but moves nothing.
AReceiveParameter* ContrAssignFeld::EditedParameter() const {
    if (parameter_ != nullptr) return parameter_;
    MidiModul* m = Module();
    if (m == nullptr || rowIndex_ < 0 || static_cast<size_t>(rowIndex_) >= m->Parameters().size())
        return nullptr;
    return m->Parameters()[static_cast<size_t>(rowIndex_)].get();
}

// "All" is no number, so it is translated here before the base class parses the rest.
bool ContrAssignFeld::ValueOfText(const QString& text, int& value) const {
    if (text == kAll) {
        value = 0;
        return true;
    }
    return JK_TEdit_MausFunktion::ValueOfText(text, value);
}

void ContrAssignFeld::TextChanged() {
    const QString t = text();
    // An emptied field is a step towards a new entry, so the last stored value stays in force.
    if (t.isEmpty()) return;
    if (t == QStringLiteral("a") || t == QStringLiteral("A") || t == QStringLiteral("0")) {
        setText(kAll);  // runs this again with "All"
        return;
    }
    int v = 0;
    // A refused text leaves the parameter, the lists and the hints untouched.
    if (!AcceptTyped(v)) return;
    Store(v);
    if (parameter_ != nullptr)
        UpdateParameterHint();
    else if (frame_ != nullptr)
        UpdateRoomHintOf(frame_->OwnerPanel());
}

// `move` is worked out before the removal, because afterwards IsRegistered would answer false.
// Example: a registered parameter going from channel 3 to 5 is removed while the channel still
// reads 3, gets 5, and is added again; an unregistered one only gets the new number.
void ContrAssignFeld::Store(int v) {
    MidiModul* m = Module();
    AReceiveParameter* p = EditedParameter();
    // A registered parameter leaves the list of its old channel before the channel changes.
    const bool move = channel_ && m != nullptr && p != nullptr && IsRegistered(*m, p);
    if (move) {
        if (parameter_ != nullptr)
            m->RemoveReceiver(p);
        else
            m->RemoveReceiverAt(rowIndex_);
    }
    bound_->store(v, std::memory_order_relaxed);
    if (move) {
        if (parameter_ != nullptr)
            m->AddReceiver(p);
        else
            m->AddReceiverAt(rowIndex_);
    }
}

namespace {
// The owner's panel, found through the main window, which keeps the map from module to
// panel; the field alone (in a real-time control editor) knows no main window.
GUIModul* PanelOfParameterOwner(const AReceiveParameter& p) {
    // A main window without a panel for this module is passed over and the search goes on.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* desktop = dynamic_cast<TZelvoDesktop*>(w))
            if (GUIModul* g = desktop->PanelOfModule(p.owner)) return g;
    return nullptr;
}
}  // namespace

// Needs the single-parameter variant, as it dereferences parameter_; TextChanged checks that
// before the call.
void ContrAssignFeld::UpdateParameterHint() {
    AReceiveParameter& p = *parameter_;
    if (QWidget* hint = BoundControlsOf(p).hint) {
        const int channel = p.channel.load(std::memory_order_relaxed);
        hint->setToolTip(
            QString::fromStdString(p.name) + QStringLiteral("\n - - - \n") + QStringLiteral("Remote ") +
            (p.on.load(std::memory_order_relaxed) == 1 ? QStringLiteral("ON") : QStringLiteral("Off")) +
            QStringLiteral("\n") + QStringLiteral("Channel: ") + ValueText(channel) + QStringLiteral("\n") +
            QStringLiteral("Controller: ") + QString::number(p.controller.load(std::memory_order_relaxed)));
    }
    // Skipped for fields whose NotAPlayerParameter is set, so those renew the parameter's own hint
    // only.
    if (NotAPlayerParameter == 0 && p.owner != nullptr) UpdateRoomHintOf(PanelOfParameterOwner(p));
}

ContrInKanalAssign* ContrInKanalAssign::CreateForParameterRow(AssContrScrollFrame* parent, int rowIndex,
                                                              FieldPlace place, std::atomic<int32_t>* bound,
                                                              ValueRange range) {
    // The field is a child of the frame's content widget, which owns it; the null parameter makes
    // the row index count.
    return new ContrInKanalAssign(parent->Content(), parent, rowIndex, nullptr, place, bound, range, true);
}

ContrInKanalAssign* ContrInKanalAssign::CreateForRemoteEditor(QWidget* parent, AReceiveParameter* parameter,
                                                              FieldPlace place, std::atomic<int32_t>* bound,
                                                              ValueRange range) {
    return new ContrInKanalAssign(parent, nullptr, -1, parameter, place, bound, range, true);
}

ContrInContrNrAssign* ContrInContrNrAssign::CreateForParameterRow(AssContrScrollFrame* parent, int rowIndex,
                                                                  FieldPlace place,
                                                                  std::atomic<int32_t>* bound,
                                                                  ValueRange range) {
    // The last argument false marks a controller number: changing it never takes the parameter out
    // of its receiver list.
    return new ContrInContrNrAssign(parent->Content(), parent, rowIndex, nullptr, place, bound, range, false);
}

ContrInContrNrAssign* ContrInContrNrAssign::CreateForRemoteEditor(QWidget* parent,
                                                                  AReceiveParameter* parameter,
                                                                  FieldPlace place,
                                                                  std::atomic<int32_t>* bound,
                                                                  ValueRange range) {
    return new ContrInContrNrAssign(parent, nullptr, -1, parameter, place, bound, range, false);
}

}  // namespace zelvo
