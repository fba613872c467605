#include "TSchnappschuss.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "Connectors.h"
#include "GUIModul.h"
#include "MidiModul.h"
#include "QtUserDialogs.h"
#include "RoomImage.h"
#include "StandardLabel.h"
#include "TColor.h"
#include "TNotizBlock.h"
#include "TZelvoDesktop.h"
#include "WireLooks.h"
#include "ZelvoEngine.h"

namespace zelvo {

RoomArea::RoomArea(TSchnappschuss* room) : QWidget(nullptr), room_(room) {
    setMouseTracking(true);  // a move over the empty room cancels a pending wire
    setAutoFillBackground(false);
}

QSize RoomArea::minimumSizeHint() const {
    // Panels beyond the visible area make the room scroll.
    const QRect r = childrenRect();
    return QSize(std::max(0, r.right() + 1), std::max(0, r.bottom() + 1));
}

void RoomArea::paintEvent(QPaintEvent* e) {
    // Panels paint their own background: what lies under them is not painted here.
    QRegion exposed = e->region();
    for (QObject* o : children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (w != nullptr && w->isVisible() &&
            (w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent)))
            exposed -= w->geometry();
    }
    QPainter p(this);
    room_->FormPaint(p, exposed);
}

void RoomArea::mouseMoveEvent(QMouseEvent* e) {
    room_->PaintBox1MouseMove();
    QWidget::mouseMoveEvent(e);
}

NotizButton::NotizButton(QWidget* owner) : QToolButton(owner) {
    setText(QStringLiteral("INFO"));
    setGeometry(0, 0, 40, 20);
    setFocusPolicy(Qt::NoFocus);
}

TSchnappschuss::TSchnappschuss(TZelvoDesktop& owner) : QMdiSubWindow(nullptr), desktop_(owner) {
    desktop_.RoomCounter += 1;
    tag_ = desktop_.RoomCounter;
    setWindowTitle(QStringLiteral("ROOM ") + QString::number(tag_));
    // No close, minimise or maximise button: rooms live as long as the main window.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont f = font();
    f.setFamily(kPanelFontFamily);
    setFont(f);

    scroll_ = new QScrollArea;
    scroll_->setFrameStyle(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    QPalette pal = scroll_->palette();
    pal.setColor(QPalette::Window, ToQColor(kMaroon));
    scroll_->setPalette(pal);
    scroll_->viewport()->setPalette(pal);
    scroll_->viewport()->setAutoFillBackground(true);
    paintBox_ = new RoomArea(this);
    scroll_->setWidget(paintBox_);
    setWidget(scroll_);

    resize(desktop_.width() - 150 - 25 * tag_, desktop_.height() - 50);

    cornerPanel_ = new QWidget(scroll_);
    cornerPanel_->setGeometry(scroll_->width() - 50, 0, 40, 20);
    noteButton_ = new NotizButton(cornerPanel_);
    connect(noteButton_, &QToolButton::clicked, this, [this] { ShowRoomNote(); });
    ImageAsSaved = RoomImageBytes(RoomImage{});  // a new room holds nothing to save
}

TSchnappschuss::~TSchnappschuss() {
    delete notePad_;  // it writes into this room while it lives
}

void TSchnappschuss::ShowRoomNote() {
    if (notePad_ == nullptr) {
        notePad_ = new TNotizBlockSnap(this);
        notePad_->setWindowTitle(windowTitle() + QStringLiteral(" - INFO"));
        PlaceCentred(*notePad_, &desktop_);
        return;
    }
    BringNotePadToFront(*notePad_);
}

void TSchnappschuss::UpdateNoteButton() {
    ColourNoteButton(*noteButton_, !RoomNote.isEmpty());
}

void TSchnappschuss::ShowExpandedView(int left, int top, int width, const QString& groupName, TColor colour) {
    EndExpandedView();
    GroupExpanded = 1;
    ExpandFrame = new QFrame(paintBox_);
    ExpandFrame->setGeometry(left, top, width, 20);
    ExpandLabel = new StandardLabel(ExpandFrame, QStringLiteral("Exp. ") + groupName, 0, 0, width, 12);
    ExpandLabel->setAutoFillBackground(true);
    QPalette pal = ExpandLabel->palette();
    pal.setColor(QPalette::Window, ToQColor(colour));
    ExpandLabel->setPalette(pal);
    ExpandFrame->show();
}

void TSchnappschuss::EndExpandedView() {
    GroupExpanded = 0;
    delete ExpandFrame;
    ExpandFrame = nullptr;
    ExpandLabel = nullptr;
}

void TSchnappschuss::ScrollToTop() {
    scroll_->verticalScrollBar()->setValue(0);
}

void TSchnappschuss::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    // Anchored to the top and right edges.
    cornerPanel_->move(scroll_->width() - 50, 0);
    cornerPanel_->raise();
}

void TSchnappschuss::FormActivate() {
    // The audio input's module number and the Audio to Midi queues follow the room once
    // the audio driver exists; until then there is nothing to flush.
    ZelvoEngine& engine = desktop_.Engine();
    const int32_t left = engine.ActiveRoom();
    if (left != tag_ && desktop_.Root().AsioDriverStarted) engine.LeaveRoom(left);
    engine.SetActiveInModule(0);
    desktop_.ActiveRoom = this;
    engine.SetActiveRoom(tag_);
    for (int n = 1; n <= engine.ModuleCount(); ++n) {
        const MidiModul* m = engine.Module(n);
        if (m != nullptr && m->roomNumber == tag_ && m->IsRoomInput()) {
            engine.SetActiveInModule(n);
            break;
        }
    }
    RedrawAllWires();
}

void TSchnappschuss::RedrawAllWires() {
    if (desktop_.ActiveRoom != nullptr) desktop_.ActiveRoom->paintBox_->update();
    paintBox_->update();
}

void TSchnappschuss::PanelsMoved() {
    paintBox_->updateGeometry();
}

QSize TSchnappschuss::VisibleSize() const {
    return scroll_->viewport()->size();
}

void TSchnappschuss::FormPaint(QPainter& p, const QRegion& exposed) {
    // A room that repaints while another is active shows only its background.
    if (desktop_.ActiveRoom == this) {
        DrawAllWires();
        wires_.Paint(p, exposed, paintBox_->size(), paintBox_->devicePixelRatioF(), kMaroon);
    } else {
        wires_.Drop();
        for (const QRect& r : exposed) p.fillRect(r, ToQColor(kMaroon));
    }
    UpdateNoteButton();

    if (dragStarted_) StartDragLine();
    if (lineDrawn_ && dragPath_.size() > 1) {
        QPen pen(ToQColor(deletePen_ ? kRed : kWhite));
        pen.setWidth(deletePen_ ? 5 : 3);
        p.setPen(pen);
        p.drawPolyline(dragPath_.data(), static_cast<int>(dragPath_.size()));
        moved_ = false;
    }
}

void TSchnappschuss::StartDragLine() {
    // The keys held now decide: Ctrl or Shift pulls the red wire that removes a link.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    deletePen_ = (keys & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
    desktop_.WireDeleteMode = deletePen_;
    lineDrawn_ = true;
    WireDrawingShown = 1;
    dragStarted_ = false;
    dragPath_.assign(1, dragStart_);
}

void TSchnappschuss::BeginWireDrag(int x, int y) {
    dragStarted_ = true;
    dragStart_ = QPoint(x, y);
    paintBox_->repaint();
    // A room that cannot paint now (hidden, not exposed) starts the line all the same.
    if (dragStarted_) StartDragLine();
}

void TSchnappschuss::MoveWireDrag(int x, int y) {
    if (!lineDrawn_) return;
    dragEnd_ = QPoint(x, y);
    moved_ = true;
    dragPath_.push_back(dragEnd_);
    paintBox_->update();
}

void TSchnappschuss::NichtBisZumEingang_alsoLoeschen() {
    lineDrawn_ = false;
    WireDrawingShown = 0;
    dragPath_.clear();
    RedrawAllWires();
}

void TSchnappschuss::PaintBox1MouseMove() {
    desktop_.CancelPendingWire();
}

bool TSchnappschuss::WireVisible(const GUIModul* from, const GUIModul* to) const {
    if (desktop_.ShowCompleteWiring != 0) return true;
    if (GroupExpanded == 1) {
        if (from->GroupState != 2 && to->GroupState != 2) return false;
    } else if (from->GroupState == 1 && to->GroupState == 1 && from->GroupName == to->GroupName) {
        return false;
    }
    if (desktop_.PanelMoving) {
        auto moving = [this](const GUIModul* g) {
            return g->MovesWithPile != 0 || g == desktop_.DraggedPanel;
        };
        if (!moving(from) && !moving(to)) return false;
    }
    return true;
}

void TSchnappschuss::DrawWire(const Ausgang* out, const Eingang* in) {
    if (out == nullptr || in == nullptr || out->Panel()->Room() != this) return;
    const GUIModul* from = out->Panel();
    const GUIModul* to = in->Panel();
    if (!WireVisible(from, to)) return;
    const QPoint s = out->mapTo(paintBox_, out->WirePoint());
    const QPoint e = in->mapTo(paintBox_, in->WirePoint());
    const WirePen pen = WirePenFor(out->OutputKind(), in->InputNumber());
    const int base = pen.Green() ? std::max(from->height() - out->y(), to->height() - in->y()) / 2 + 20
                                 : std::max(out->y(), in->y()) + 20;
    int parallel = 0;
    for (int i = 0; i < WirePairCount; ++i) {
        if (WirePairs[static_cast<size_t>(i)].output == out && WirePairs[static_cast<size_t>(i)].input == in)
            ++parallel;
    }
    wires_.Add(ComputeWireCurve(s, e, pen.Green(), base, parallel), pen.colour, pen.width);
    // A full list still draws; the pair is just not remembered.
    if (WirePairCount < kMaxWirePairs) WirePairs[static_cast<size_t>(WirePairCount++)] = {out, in};
}

namespace {
// The room draws a module's lists in this order.
constexpr std::array kDrawnListOrder = {
    WireListId::Main, WireListId::Indexed, WireListId::Individual,      WireListId::Data,
    WireListId::Sync, WireListId::Audio,   WireListId::ListenerToPlayer};

// The input connector a wire of `kind` ends at on its target's panel.
const Eingang* TargetConnector(const TZelvoDesktop& desktop, const AusgangSystem& wire, int32_t kind) {
    const GUIModul* panel = desktop.PanelOfModule(wire.target);
    const WireKind* k = FindWireKind(kind);
    if (panel == nullptr || k == nullptr) return nullptr;
    switch (k->carries) {
        case WireCarries::Sync:
            return panel->ControlInput;
        case WireCarries::ListenerToPlayer:
            return panel->ListenerInput;
        case WireCarries::Audio:
            return panel->SignalInput;
        case WireCarries::Events:
        case WireCarries::AudioNotes:
        case WireCarries::Nothing:
            break;
    }
    if (wire.input != kInputSignal) return panel->ControlInput;
    return panel->SignalInput;
}
}  // namespace

void TSchnappschuss::DrawAllWires() {
    WirePairCount = 0;
    wires_.Begin();
    const ZelvoEngine& engine = desktop_.Engine();
    for (int n = 1; n <= engine.ModuleCount(); ++n) {
        const MidiModul* m = engine.Module(n);
        const GUIModul* panel = m != nullptr && m->roomNumber == tag_ ? desktop_.PanelOfModule(m) : nullptr;
        if (panel == nullptr) continue;
        m->ForEachOutputList(
            [&](WireListId id, int slot, int32_t kind, const WireList& list) {
                const Ausgang* out = panel->OutputConnectorOf(id, slot);
                for (const AusgangSystem& w : list) DrawWire(out, TargetConnector(desktop_, w, kind));
            },
            kDrawnListOrder);
    }
}

}  // namespace zelvo
