/*
 * Builds the assignment panel: a group box holding a scroll area whose content widget carries one
 * row per module parameter. The create functions size the box first, because the frame's
 * constructor takes its own size from it, builds the rows and enters them in the box's list.
 * BuildRows then measures the finished controls to size the content. Module and parameters are
 * reached through the box's guarded panel pointer, so the frame keeps no module pointer of its
 * own.
 */
#include "AssignControllerFeld.h"

#include "WheelStep.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "AssignButtons.h"
#include "ContrAssignFields.h"
#include "MidiModul.h"
#include "ReceiveParameter.h"
#include "Table.h"

namespace zelvo {

namespace {
void FontSize(QWidget* w, int size) {
    QFont f = w->font();
    f.setPointSize(size);
    w->setFont(f);
}
}  // namespace

// --- AssContrScrollFrame ---

AssContrScrollFrame::AssContrScrollFrame(AssignControllerFeld* parent, int heightLimit, int top, int left)
    : QScrollArea(parent), box_(parent), layoutFlag_(0), content_(new QWidget) {
    // The height of 10 is a placeholder until the rows are counted below.
    setGeometry(left, top, parent->width(), 10);
    FontSize(this, 8);
    // The content has no parent yet and inherits no font, so it is set by hand before the rows are
    // built and measured.
    content_->setFont(font());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setTracking(true);
    BuildRows();
    MidiModul* m = Module();
    const int rows = m != nullptr ? static_cast<int>(m->Parameters().size()) : 0;
    // Height by row count, up to the limit less 50: with a limit of 200, 3 rows give 100 and 10
    // rows give 150 instead of 310.
    resize(width(), std::min(heightLimit - 50, rows * 30 + 10));
    // The area takes ownership of the content here. Its size is already set by BuildRows, and the
    // area scrolls over that size.
    setWidget(content_);
}

AssContrScrollFrame::AssContrScrollFrame(AssignControllerFeld* parent, int top, int left)
    : QScrollArea(parent), box_(parent), layoutFlag_(1), content_(new QWidget) {
    setGeometry(left, top, parent->width(), parent->height() - 7);
    FontSize(this, 8);
    content_->setFont(font());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both scroll bars off, rows beyond the frame could not be reached, so BuildRows enlarges
    // the frame to hold them all.
    BuildRows();
    setWidget(content_);
}

GUIModul* AssContrScrollFrame::OwnerPanel() const {
    return box_->OwnerPanel();
}

MidiModul* AssContrScrollFrame::Module() const {
    GUIModul* panel = OwnerPanel();
    return panel != nullptr ? panel->Module() : nullptr;
}

// Without a module no rows are made and the content keeps its size. Rows are placed by ownIndex,
// and their buttons use the same number to index Parameters(), so ownIndex must match the
// parameter's position there.
void AssContrScrollFrame::BuildRows() {
    MidiModul* m = Module();
    if (m == nullptr) return;
    int bottom = 0;
    int right = 0;
    for (const auto& owned : m->Parameters()) {
        AReceiveParameter& p = *owned;
        if (layoutFlag_ == 0)
            FullRow(p, p.ownIndex);
        else
            CompactRow(p, p.ownIndex);
    }
    // Only direct children are measured, as their geometry is relative to the content. QRect's
    // right and bottom name the last pixel inside, hence the + 1.
    for (const QWidget* w : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        bottom = std::max(bottom, w->geometry().bottom() + 1);
        right = std::max(right, w->geometry().right() + 1);
    }
    if (layoutFlag_ == 0) {
        // Leaves room for the vertical bar and both frame borders, and 5 pixels below the last
        // row.
        content_->resize(width() - verticalScrollBar()->sizeHint().width() - 2 * frameWidth(), bottom + 5);
    } else {
        content_->resize(right, std::max(bottom, height() - 2 * frameWidth()));
        // As wide as a row; high enough for every row, whatever the fields' font makes them.
        resize(right + 2 * frameWidth(), std::max(height(), bottom + 2 * frameWidth()));
    }
}

// Rows are 20 pixels apart from y 10, so index 2 sits at 50. The channel field has to come first,
// since the other controls take their place or height from it.
void AssContrScrollFrame::FullRow(AReceiveParameter& p, int index) {
    const int y = index * 20 + 10;
    EineGUIParameterZeile row;
    row.Channel = ContrInKanalAssign::CreateForParameterRow(
        this, index, {.left = AssignControllerFeld::kChannelColumn, .top = y}, &p.channel,
        {.minimum = 0, .maximum = 16});
    row.Controller = ContrInContrNrAssign::CreateForParameterRow(
        this, index, {.left = row.Channel->x() + row.Channel->width(), .top = y}, &p.controller,
        {.minimum = 0, .maximum = 127});
    const int buttonHeight = row.Channel->height() - 3;
    row.TableButton = new TableEditKnopf(this, index);
    row.TableButton->setGeometry(293, y + 1, 60, buttonHeight);
    row.TableButton->setText(QStringLiteral("Table-Edit"));
    // The acquire load makes the table's contents visible along with a pointer published by a
    // release store. The tooltip shows the name as it is when the row is built.
    if (const Table* t = p.table.load(std::memory_order_acquire)) {
        row.TableButton->setToolTip(QString::fromStdString(t->name));
    }
    row.OnButton = new AssignOnKnopf(this, index);
    // Ends one pixel left of the channel field: with that at x 240, the button covers 194 to 238.
    row.OnButton->setGeometry(row.Channel->x() - 1 - 45, y + 1, 45, buttonHeight);
    new AssignLabel(content_, -1, y + 5, AssignControllerFeld::kNameColumn, QString::fromStdString(p.name));
    box_->Rows().push_back(row);
}

// Rows are 24 pixels apart and show no parameter name. The two buttons fill x 0 to 79 and the
// channel field follows at 80; they are placed last because they take its height.
void AssContrScrollFrame::CompactRow(AReceiveParameter& p, int index) {
    const int y = index * 24;
    EineGUIParameterZeile row;
    row.OnButton = new AssignOnKnopf(this, index);
    row.TableButton = new TableEditKnopf(this, index);
    row.TableButton->setText(QStringLiteral("T-Edit"));
    if (const Table* t = p.table.load(std::memory_order_acquire)) {
        row.TableButton->setToolTip(QString::fromStdString(t->name));
    }
    row.Channel = ContrInKanalAssign::CreateForParameterRow(this, index, {.left = 80, .top = y + 3},
                                                            &p.channel, {.minimum = 0, .maximum = 16});
    row.Controller = ContrInContrNrAssign::CreateForParameterRow(
        this, index, {.left = row.Channel->x() + row.Channel->width(), .top = y + 3}, &p.controller,
        {.minimum = 0, .maximum = 127});
    row.OnButton->setGeometry(0, y, 40, row.Channel->height());
    row.TableButton->setGeometry(40, y, 40, row.Channel->height());
    box_->Rows().push_back(row);
}

// Pointing at the list is enough to give it the keyboard focus, which takes it from the widget
// that had it.
void AssContrScrollFrame::enterEvent(QEnterEvent* e) {
    QScrollArea::enterEvent(e);
    setFocus(Qt::MouseFocusReason);
}

// The base class is not called, so this step replaces the scroll area's own wheel handling.
void AssContrScrollFrame::wheelEvent(QWheelEvent* e) {
    ScrollOneStep(this, e);
}

// --- AssignControllerFeld ---

AssignControllerFeld::AssignControllerFeld(QWidget* parent, GUIModul* ownerPanel)
    : QGroupBox(parent), ownerPanel_(ownerPanel) {
    FontSize(this, 10);
}

AssignControllerFeld* AssignControllerFeld::CreateWithHeader(QWidget* parent, int height,
                                                             GUIModul* ownerPanel, int top, int left) {
    auto* box = new AssignControllerFeld(parent, ownerPanel);
    box->setGeometry(left, top, 384, height);
    box->setTitle(QStringLiteral("ASSIGN PARAMETERS FOR REAL TIME CONTROL:"));
    new AssignLabel(box, -1, 25, 23, QStringLiteral("Parameter:"));
    new AssignLabel(box, -1, 25, 195, QStringLiteral("On/Off:"));
    new AssignLabel(box, -1, 25, 240, QStringLiteral("Chan: ContrNr:"));
    new AssignLabel(box, -1, 25, 323, QStringLiteral("Table:"));
    // The frame's constructor fills the box's rows while frame_ is still null, so code run during
    // row building must not use Frame().
    box->frame_ = new AssContrScrollFrame(box, height, 40, 10);
    box->frame_->resize(box->frame_->width() - 10, box->frame_->height());
    // From the starting width of 384 the frame shrinks to 374, and the box ends up 394 wide.
    box->resize(box->frame_->width() + 20, box->height());
    return box;
}

AssignControllerFeld* AssignControllerFeld::CreateWithoutHeader(QWidget* parent, int height,
                                                                GUIModul* ownerPanel, int top, int left) {
    auto* box = new AssignControllerFeld(parent, ownerPanel);
    box->setGeometry(left, top + 2, 455, height);
    box->frame_ = new AssContrScrollFrame(box, 7, 0);
    // The frame starts at y 7 and at first ends level with the box. If the rows stretch it to 150,
    // the box grows to 157; it never gets lower than the given height.
    box->resize(box->frame_->width(), std::max(box->height(), box->frame_->geometry().bottom() + 1));
    return box;
}

}  // namespace zelvo
