/*
 * Ties a panel on the screen to its engine module through the number in tag_, and carries the
 * selection, dragging and saved state that panel types build on. A derived constructor registers
 * its module and creates its connectors before it attaches the meters. In a drag the press records
 * the grab point and marks the pile, the moves shift this panel and its companions by the same
 * distance, and the release clears the marks. A double click changes the selection, which decides
 * what later drags take along.
 */
#include "GUIModul.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "Connectors.h"
#include "FreePlace.h"
#include "GroupPanel.h"
#include "InOutSaveImage.h"
#include "Meter.h"
#include "MidiModul.h"
#include "ModulNameMemo.h"
#include "Random.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

GUIModul::GUIModul(TSchnappschuss* owner)
    : QFrame(owner->PaintBox1()), desktop_(owner->Desktop()), room_(owner) {
    desktop_.ModuleCounter += 1;
    // A provisional number: AddModuleToDesktop replaces it with the engine's index.
    tag_ = desktop_.ModuleCounter;
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    setMouseTracking(true);  // a move over a panel cancels a pending wire
    setFocusPolicy(Qt::ClickFocus);
    SetColor(kWhite);
    resize(100, 100);
    const int left = 5 + static_cast<int>(Random::Below(10));
    const int top = 5 + static_cast<int>(Random::Below(10));
    move(left, top);
    QFont f = font();
    f.setPointSize(12);
    setFont(f);
    NormalColour = colour_;
    show();
}

// The label's destructor writes to GroupLabel, so it must run while this class's fields still
// exist; left to Qt's deletion of child widgets, it would run after they are gone. Clearing the
// drag state and the module's link leaves the desktop no pointer to a dead panel there.
GUIModul::~GUIModul() {
    delete GroupLabel;  // it looks at this panel while it goes
    if (desktop_.DraggedPanel == this) {
        desktop_.DraggedPanel = nullptr;
        desktop_.PanelMoving = false;
    }
    if (MidiModul* m = Module()) desktop_.SetPanelOfModule(m, nullptr);
}

// The second test is needed because a provisional number can equal the index of another panel's
// module; the result is then null instead of a stranger's module.
MidiModul* GUIModul::Module() const {
    MidiModul* m = desktop_.Engine().Module(tag_);
    return m != nullptr && desktop_.PanelOfModule(m) == this ? m : nullptr;
}

// Null when the type code is unknown or its type has no maker; nothing is registered then.
MidiModul* GUIModul::AddNewModule(int32_t typeCode) {
    const ModuleTypeInfo* t = desktop_.Types().Find(typeCode);
    MidiModul* m = t != nullptr && t->makeModule ? t->makeModule(desktop_.Engine()) : nullptr;
    if (m != nullptr) AddModuleToDesktop(m);
    return m;
}

// Module() finds m only once both the link to this panel and tag_ are set, so calls that rely on
// it, such as AttachMeters, come later.
void GUIModul::AddModuleToDesktop(MidiModul* m) {
    m->roomNumber = room_->Tag();
    desktop_.SetPanelOfModule(m, this);
    const int number = desktop_.Engine().AddModule(m);
    // The panel's number and the engine's index agree by construction.
    tag_ = number;
}

void GUIModul::AttachMeters() {
    const MidiModul* m = Module();
    if (m == nullptr) return;
    auto attach = [this, m](Meter* meter, MeterSlot slot) {
        if (meter != nullptr) meter->Attach(desktop_.Meters, m->MeterIdOf(slot));
    };
    if (SignalInput != nullptr) attach(SignalInput->LevelMeter(), kMeterSignalInput);
    if (ControlInput != nullptr) attach(ControlInput->LevelMeter(), kMeterControlInput);
    if (MainOutput != nullptr) attach(MainOutput->LevelMeter(), kMeterMainOutput);
    if (ControlOutput != nullptr) attach(ControlOutput->LevelMeter(), kMeterDataOutput);
    if (AudioOutput != nullptr) attach(AudioOutput->LevelMeter(), kMeterAudioOutput);
}

// isHidden() is true just for panels hidden explicitly, so those of a room not on screen still
// count as obstacles. For example, a panel 100 high wanted at top 155, where one of the same size
// already lies, goes to top 260 (bottom 254, plus 1, plus the gap of 5), if that place is free and
// the visible part is at least 360 high.
void GUIModul::MoveToFreePlace() {
    std::vector<QRect> taken;
    for (const GUIModul* g : desktop_.PanelsOfRoom(room_))
        if (g != this && !g->isHidden()) taken.push_back(g->geometry());
    move(FreePlace(geometry(), taken, room_->VisibleSize()));
    room_->PanelsMoved();
}

// NormalColour is left alone: a new resting colour must be stored there too, or the next
// deselection brings the old one back.
void GUIModul::SetColor(TColor c) {
    colour_ = c;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    setPalette(pal);
    if (NameMemo != nullptr) NameMemo->TakeColour(ToQColor(c));
}

void GUIModul::SetCaption(const QString& text) {
    caption_ = text;
    update();
}

void GUIModul::ShowNameHint(bool on) {
    if (NameMemo != nullptr) NameMemo->SetHintShown(on);
}

void GUIModul::ShowLabelHint(bool on) {
    if (GroupLabel != nullptr) GroupLabel->NameMemo()->SetHintShown(on);
}

void GUIModul::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    if (caption_.isEmpty()) return;
    QPainter p(this);
    p.setPen(Qt::black);
    p.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

// Toggles the selection. A selected panel takes the first branch and returns; a piled one
// (GroupState 1) takes its whole pile along both ways, while an expanded one (GroupState 2) also
// offers to leave its group when deselected.
void GUIModul::ModulSelect(Qt::KeyboardModifiers keys) {
    const std::vector<GUIModul*> panels = desktop_.PanelsOfRoom(desktop_.ActiveRoom);
    // Focus passes through another panel so that a field being edited loses it.
    for (GUIModul* g : panels) {
        if (g != this) {
            g->setFocus(Qt::OtherFocusReason);
            setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    for (GUIModul* g : panels) g->Front = g == this ? 1 : 0;
    Front = 1;
    if (Selected != 0) {
        ShowNameHint(true);
        if (GroupState == 1) {
            for (GUIModul* g : desktop_.PileOf(this)) {
                g->SetColor(g->NormalColour);
                g->Selected = 0;
            }
            // The next move with a grab is dropped and clears the grab, so the rest of that
            // gesture moves nothing.
            SkipNextMove = 1;
        } else if (GroupState == 2) {
            SkipNextMove = 1;
            if (desktop_.Dialogs().MessageBox(
                    "Discard this Module from Group?\n\nModule will not be deleted!", "",
                    DialogButtons::YesNo) == DialogAnswer::Yes) {
                desktop_.LeaveGroup(this, false);
                auto& saved = desktop_.SavedPositions;
                // Only a panel with an entry is shifted: a saved left 100, top 40 becomes 125, 65.
                if (static_cast<size_t>(tag_) < saved.size()) {
                    saved[static_cast<size_t>(tag_)].left += 25;
                    saved[static_cast<size_t>(tag_)].top += 25;
                }
                desktop_.EraseGroupIfAlone(room_);
            }
        }
        SetColor(NormalColour);
        Selected = 0;
        return;
    }
    // With Ctrl the other panels stay selected. This runs before the pile is selected below; the
    // other way round it would deselect the pile's members again.
    if ((keys & Qt::ControlModifier) == 0) {
        for (GUIModul* g : panels) {
            if (g != this && g->Selected != 0) {
                g->SetColor(g->NormalColour);
                g->Selected = 0;
            }
        }
    }
    ShowNameHint(GroupState != 0);
    if (GroupState == 1) {
        for (GUIModul* g : desktop_.PileOf(this)) {
            g->SetColor(SelectedColour);
            g->Selected = 1;
        }
    }
    SetColor(SelectedColour);
    Selected = 1;
}

void GUIModul::RumschiebenMouseDown(QWidget* /*sender*/, Qt::MouseButton /*button*/,
                                    Qt::KeyboardModifiers /*keys*/, int x, int y) {
    raise();
    for (GUIModul* g : desktop_.PanelsOfRoom(desktop_.ActiveRoom)) g->Front = g == this ? 1 : 0;
    Front = 1;
    desktop_.PanelMoving = true;
    desktop_.DraggedPanel = this;
    // The marks last until the release, so the moves need not look the pile up again.
    for (GUIModul* g : desktop_.PileOf(this))
        if (g->GroupState != 0) g->MovesWithPile = 1;
    grabX_ = x;
    grabY_ = y;
    ShowNameHint(false);
    ShowLabelHint(false);
}

void GUIModul::RumschiebenMouseMove(QWidget* /*sender*/, Qt::KeyboardModifiers keys, int x, int y) {
    if ((keys & Qt::ControlModifier) != 0) ShowNameHint(false);
    desktop_.CancelPendingWire();
    // Mouse tracking also delivers moves with no button down; the zero left by the release stops
    // them here, after they have cancelled a pending wire.
    if (grabX_ == 0) return;  // a grab at x = 0 counts as no move
    room_->RedrawAllWires();
    if (SkipNextMove == 1) {
        SkipNextMove = 0;
        grabX_ = 0;
        grabY_ = 0;
        return;
    }
    // The grab point stays fixed during the drag because x and y are relative to a widget that
    // moves along. Grabbed at (30, 20), a move to (34, 18) shifts the panel by (4, -2), and the
    // pointer is then at (30, 20) in it again.
    const int dx = x - grabX_;
    const int dy = y - grabY_;
    move(this->x() + dx, this->y() + dy);
    if (GroupState != 0 || Selected != 0) {
        for (GUIModul* g : desktop_.PanelsOfRoom(desktop_.ActiveRoom)) {
            if (g == this) continue;
            // One condition for both reasons, so a panel that is both in the pile and selected
            // moves once, not twice.
            if (g->MovesWithPile != 0 || (Selected != 0 && g->Selected != 0))
                g->move(g->x() + dx, g->y() + dy);
        }
    }
    room_->PanelsMoved();
}

void GUIModul::RumschiebenMouseUp(QWidget* /*sender*/, Qt::MouseButton /*button*/,
                                  Qt::KeyboardModifiers /*keys*/, int /*x*/, int /*y*/) {
    desktop_.PanelMoving = false;
    desktop_.DraggedPanel = nullptr;
    // grabX_ alone tells whether a grab is on; the next press overwrites grabY_.
    grabX_ = 0;
    for (GUIModul* g : desktop_.PanelsOfRoom(desktop_.ActiveRoom)) g->MovesWithPile = 0;
    MovesWithPile = 0;
    // A selected panel outside a group keeps its hint hidden, as ModulSelect left it.
    if (!(Selected != 0 && GroupState == 0)) ShowNameHint(true);
    ShowLabelHint(true);
    room_->RedrawAllWires();
}

void GUIModul::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    RumschiebenMouseDown(this, e->button(), e->modifiers(), p.x(), p.y());
    e->accept();
}

void GUIModul::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    RumschiebenMouseMove(this, e->modifiers(), p.x(), p.y());
    e->accept();
}

void GUIModul::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    RumschiebenMouseUp(this, e->button(), e->modifiers(), p.x(), p.y());
    e->accept();
}

void GUIModul::mouseDoubleClickEvent(QMouseEvent* e) {
    ModulSelect(e->modifiers());
    e->accept();
}

// On false the panel is unchanged by the stored bytes and `extra` is unread. A panel whose current
// image is empty skips LoadFromSpiegel but still reads its extra data.
bool GUIModul::ReadSpiegel(std::span<const uint8_t> stored, ByteReader* extra) {
    SpiegelDescriptor current = SaveToSpiegel();
    if (current.Separate()) {
        if (stored.size() > kMaxSeparateImageBytes) return false;
        LoadFromSpiegel(stored);
        return true;
    }
    if (!current.image.empty()) {
        // Tolerant: an older, shorter image leaves the rest at the new panel's values; a
        // longer one is cut.
        const size_t n = std::min(stored.size(), current.image.size());
        // With 56 current bytes, 40 stored ones replace the first 40 and the last 16 stay; of 60
        // stored ones the last 4 are dropped.
        std::copy_n(stored.begin(), n, current.image.begin());
        // Set just for the call below, since the fitted image no longer shows its stored length;
        // GUIOutModul cuts off the filled-in bytes by it.
        storedSpiegelSize_ = stored.size();
        LoadFromSpiegel(current.image);
        storedSpiegelSize_ = SIZE_MAX;
    }
    if (extra != nullptr) WeiterLesen(*extra);
    return true;
}

// `slot` matters for the Indexed and Individual lists alone. Callers must expect null, also for a
// standard connector the panel type lacks.
Ausgang* GUIModul::OutputConnectorOf(WireListId id, int slot) const {
    switch (id) {
        case WireListId::Main:
            return MainOutput;
        case WireListId::Data:
            return ControlOutput;
        case WireListId::Sync:
            return SyncOutput;
        case WireListId::ListenerToPlayer:
            return PlayerOutput;
        case WireListId::Audio:
            return AudioOutput;
        case WireListId::Indexed:
            return IndexedOutputConnector(slot);
        case WireListId::Individual:
            return TrackOutputConnector(slot);
        case WireListId::None:
            break;
    }
    return nullptr;
}

SpiegelDescriptor GUIModul::PlaceOnlySpiegel() const {
    ThruSaveImage s;
    s.top = StoredPanelPosition(y());
    s.left = StoredPanelPosition(x());
    SpiegelDescriptor d;
    d.image = s.Write();
    return d;
}

// The image holds top before left, while move() takes left first.
void GUIModul::LoadPlaceOnlySpiegel(std::span<const uint8_t> image) {
    const ThruSaveImage s = ThruSaveImage::Read(image);
    move(s.left, s.top);
}

}  // namespace zelvo
