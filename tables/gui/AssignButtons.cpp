/*
 * Links the buttons of an assignment row to the module's parameter with the same index. Both
 * buttons keep only the frame and the index and look up module and parameter anew for each use, so
 * a module that has gone away yields null instead of a stale pointer. AssignOnKnopf switches the
 * parameter's flag and its entry among the receivers together, while TableEditKnopf fills the
 * engine's edit request and opens the editor.
 */
#include "AssignButtons.h"

#include "AssignControllerFeld.h"
#include "ContrAssignFields.h"
#include "GUIModul.h"
#include "MidiModul.h"
#include "ReceiveParameter.h"
#include "TColor.h"
#include "TTableEditor.h"
#include "TZelvoDesktop.h"
#include "Table.h"

namespace zelvo {

namespace {
void PanelFont(QWidget* w) {
    QFont f = w->font();
    f.setFamily(kPanelFontFamily);
    f.setPointSize(8);
    w->setFont(f);
}
}  // namespace

AssignLabel::AssignLabel(QWidget* parent, int width, int top, int left, const QString& text)
    : QLabel(text, parent) {
    move(left, top);
    adjustSize();
    // Only the width is forced; the height found by adjustSize stays.
    if (width != -1) resize(width, height());
}

// --- AssignOnKnopf ---

AssignOnKnopf::AssignOnKnopf(AssContrScrollFrame* parent, int index)
    : QToolButton(parent->Content()), frame_(parent), index_(index) {
    PanelFont(this);
    setCheckable(true);  // each button toggles on its own
    const AReceiveParameter* p = Parameter();
    // setChecked does not emit clicked, so showing the stored state registers nothing.
    setChecked(p != nullptr && p->on.load(std::memory_order_relaxed) == 1);
    ShowState();
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

// The index must be the parameter's position in Parameters(). Returns null without a module or
// when the index is out of range.
AReceiveParameter* AssignOnKnopf::Parameter() const {
    MidiModul* m = frame_->Module();
    if (m == nullptr || index_ < 0 || static_cast<size_t>(index_) >= m->Parameters().size()) return nullptr;
    return m->Parameters()[static_cast<size_t>(index_)].get();
}

void AssignOnKnopf::ShowState() {
    const bool down = isChecked();
    setText(down ? QStringLiteral("ON") : QStringLiteral("Off"));
    QFont f = font();
    f.setBold(down);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, down ? ToQColor(kRed) : ToQColor(kBlack));
    setPalette(pal);
}

// Qt has already toggled the button when clicked arrives, so isChecked is the new state here.
void AssignOnKnopf::Click() {
    ShowState();
    MidiModul* m = frame_->Module();
    AReceiveParameter* p = Parameter();
    if (m == nullptr || p == nullptr) return;
    if (isChecked()) {
        p->on.store(1, std::memory_order_relaxed);
        m->AddReceiverAt(index_);
    } else {
        p->on.store(0, std::memory_order_relaxed);
        m->RemoveReceiverAt(index_);
    }
    // Runs after both branches, once the receivers have changed.
    UpdateRoomHintOf(frame_->OwnerPanel());
}

// --- TableEditKnopf ---

TableEditKnopf::TableEditKnopf(AssContrScrollFrame* parent, int index)
    : QToolButton(parent->Content()), frame_(parent), index_(index) {
    PanelFont(this);
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

Table* TableEditKnopf::BoundTable() const {
    MidiModul* m = frame_->Module();
    return m != nullptr ? m->ParameterTable(index_) : nullptr;
}

void TableEditKnopf::Click() {
    Table* table = BoundTable();
    GUIModul* panel = frame_->OwnerPanel();
    MidiModul* m = frame_->Module();
    if (table == nullptr || panel == nullptr || m == nullptr) return;
    const AReceiveParameter* p = index_ >= 0 && static_cast<size_t>(index_) < m->Parameters().size()
                                     ? m->Parameters()[static_cast<size_t>(index_)].get()
                                     : nullptr;
    // OpenRequested is handed only the frame and the desktop; the table and its display mode
    // travel in this request. All three fields must therefore be set before the call, or values
    // from an earlier click would remain.
    TableEditRequest& request = panel->Desktop().Engine().TableEditRequest;
    request.Direction = 0;
    // A parameter with a float target opens with true values, any other with scaled ones.
    request.FloatDisplay = p != nullptr && p->floatTarget != nullptr ? 1 : 0;
    request.Table = table;
    TTableEditor::OpenRequested(frame_, panel->Desktop());
}

}  // namespace zelvo
