/*
 * Drives the main window from first paint to close. The first paint of the window or of its MDI
 * viewport queues FormPaint, which makes the first room and reports startup problems. Panels are
 * found through a map keyed by module id, so engine modules need no pointer to a widget.
 * Notifications posted by the engine arrive in event() and go on to a module, the meters or a
 * message box. Closing offers to save changed rooms first, and the destructor shuts the engine
 * down before rooms and panels are deleted.
 */
#include "TZelvoDesktop.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMetaObject>
#include <QPaintEvent>
#include <algorithm>

#include "GUIModul.h"
#include "HintTimes.h"
#include "Meter.h"
#include "QtGuiNotifier.h"
#include "StopSignals.h"
#include "TColor.h"
#include "THardwareSettings.h"
#include "TSchnappschuss.h"
#include "UserDialogs.h"

namespace zelvo {

TZelvoDesktop::TZelvoDesktop(EngineRoot& root, const ModuleTypeRegistry& types, UserDialogs& dialogs)
    : QMainWindow(nullptr), root_(root), types_(types), dialogs_(dialogs) {
    MapPanelFont();  // before any panel or room resolves its font
    SetHintTimes();
    StartupProblem = root_.StartupProblem;
    RoomsFolder = root_.Folders().RoomsAndTracks();

    setWindowTitle(kCaption);
    resize(1000, 700);
    area_ = new QMdiArea(this);
    area_->setBackground(ToQColor(kDesktopColour));
    setCentralWidget(area_);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(kDesktopColour));
    setPalette(pal);
    BuildMenus();
    // The null entry makes a room's index equal its Tag, so loops over Rooms have to test for
    // null.
    Rooms.push_back(nullptr);
    connect(area_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* w) {
        // Deactivating the last room (the whole window losing focus) keeps the active room.
        if (auto* room = dynamic_cast<TSchnappschuss*>(w)) room->FormActivate();
    });
    // The MDI area covers the window, so the viewport's first paint is watched as well as the
    // window's own; firstPaintQueued_ lets just one of them queue FormPaint.
    area_->viewport()->installEventFilter(this);
}

TZelvoDesktop::~TZelvoDesktop() {
    delete HardwareSettings;  // it looks at this window while it goes
    root_.Shutdown();
    // Rooms and panels go while the engine they look at still exists.
    ActiveRoom = nullptr;
    // The room windows are children of the MDI area and go with it, so the pointers in Rooms are
    // dead from here until the clear below.
    delete area_;
    area_ = nullptr;
    Rooms.clear();
}

TSchnappschuss* TZelvoDesktop::NewRoom() {
    auto* room = new TSchnappschuss(*this);
    area_->addSubWindow(room);
    Rooms.push_back(room);
    // Cascaded from the top left so that every room keeps a strip of itself in view, and
    // kept inside the frame (the area's own placement hid rooms entirely under later ones).
    const QSize frame = room->frameGeometry().size();
    const QSize area = area_->viewport()->size();
    // The first room sits at 0 and the third at 50. With an area 1000 wide and a frame 980 wide,
    // the third is held at x = 20. The inner max keeps the upper bound from falling below 0, which
    // std::clamp requires when the frame is larger than the area.
    const int step = 25 * (room->Tag() - 1);
    room->move(std::clamp(step, 0, std::max(0, area.width() - frame.width())),
               std::clamp(step, 0, std::max(0, area.height() - frame.height())));
    room->show();
    area_->setActiveSubWindow(room);
    return room;
}

// Runs from the event queue, so a room may already have been made by the time it is called; then
// it does nothing.
void TZelvoDesktop::FormPaint() {
    if (RoomCounter != 0) return;
    NewRoom();
    int problem = StartupProblem;
    // Without any MIDI system there is no input to choose: say instead what is missing.
    const std::string noMidi = Root().Midi().MissingSystem();
    if (!noMidi.empty() && (problem & MidiDevicesControl::kProblemMidiInput) != 0) {
        dialogs_.MessageBox(noMidi, "Message", DialogButtons::Ok);
        problem &= ~MidiDevicesControl::kProblemMidiInput;
    }
    const char* text = nullptr;
    // With the MIDI bit taken out above, 3 has become 1 and asks for the audio device alone, while
    // 2 has become 0 and ends here without a second box.
    switch (problem) {
        case 1:
            text = "Select your Audio Device\nExtras > Global Audio and Midi Settings";
            break;
        case 2:
            text = "Select your Midi-In Device\nExtras > Global Audio and Midi Settings";
            break;
        case 3:
            text = "Select your Audio and Midi-In Devices\nExtras > Global Audio and Midi Settings";
            break;
        default:
            return;
    }
    // A stop asked for while the box above was up opens nothing more.
    if (StopSignals::Requested()) return;
    HardwareSettings1Click();
    dialogs_.MessageBox(text, "Message", DialogButtons::Ok);
    if (StartupProblem == 3) StartupProblem = 0;
}

void TZelvoDesktop::paintEvent(QPaintEvent* e) {
    QMainWindow::paintEvent(e);
    if (RoomCounter == 0 && !firstPaintQueued_) {
        firstPaintQueued_ = true;
        // Windows and message boxes are made after the paint, not inside it.
        QMetaObject::invokeMethod(
            this, [this] { FormPaint(); }, Qt::QueuedConnection);
    }
}

std::vector<GUIModul*> TZelvoDesktop::PanelsOfRoom(const TSchnappschuss* room) const {
    std::vector<GUIModul*> out;
    if (room == nullptr) return out;
    // Module numbers start at 1 and the last one is included. A number without a module, or a
    // module without a panel, is passed over, so the result can be shorter than the room's module
    // count.
    for (int n = 1; n <= Engine().ModuleCount(); ++n) {
        const MidiModul* m = Engine().Module(n);
        if (m == nullptr || m->roomNumber != room->Tag()) continue;
        if (GUIModul* g = PanelOfModule(m)) out.push_back(g);
    }
    return out;
}

GUIModul* TZelvoDesktop::PanelOf(int number) const {
    return PanelOfModule(Engine().Module(number));
}

GUIModul* TZelvoDesktop::PanelOfModule(const MidiModul* m) const {
    if (m == nullptr) return nullptr;
    const auto it = panels_.find(m->Id());
    return it != panels_.end() ? it->second : nullptr;
}

// A null panel removes the entry, so a later lookup gives null and not a deleted panel.
void TZelvoDesktop::SetPanelOfModule(const MidiModul* m, GUIModul* panel) {
    if (m == nullptr) return;
    if (panel != nullptr)
        panels_[m->Id()] = panel;
    else
        panels_.erase(m->Id());
}

void TZelvoDesktop::HandleNotification(const Notification& n) {
    // Module 0 marks a notification meant for the window itself.
    if (n.module != 0) {
        Engine().DeliverNotification(n);  // dropped when the module is gone
        return;
    }
    switch (n.code) {
        case kRefreshMeters:
            UpdateMeters();
            break;
        case kAlertScheduleFull:
            dialogs_.MessageBox("Fahrplan voll - FLUSH", "Message", DialogButtons::Ok);
            break;
        case kAlertControlScheduleFull:
            dialogs_.MessageBox("ControllerPB-Fahrplan voll - FLUSH", "Message", DialogButtons::Ok);
            break;
        case kAlertWiringLoop:
            dialogs_.MessageBox("Wiring loop - event dropped", "Message", DialogButtons::Ok);
            break;
        default:
            break;
    }
}

void TZelvoDesktop::UpdateMeters() {
    // Read once, so that all meters of this pass are checked against the same time.
    const int32_t now = Engine().Now();
    // The first callback tells the queue whether a meter is finished: true when its widget or
    // request is gone, or when CheckMe returns -1. The second clears the request's queued flag,
    // looking the module up again by id because it may no longer exist.
    Engine().MeterQueue.UpdateMeters(
        [this, now](MeterId id) {
            Meter* meter = Meters.Find(id);
            MidiModul* m = Engine().FindById(ModuleOfMeter(id));
            MeterRequest* r = m != nullptr ? m->FindMeter(SlotOfMeter(id)) : nullptr;
            if (meter == nullptr || r == nullptr) return true;  // gone: leaves the queue
            return meter->CheckMe(now, *r) == -1;
        },
        [this](MeterId id) {
            MidiModul* m = Engine().FindById(ModuleOfMeter(id));
            if (MeterRequest* r = m != nullptr ? m->FindMeter(SlotOfMeter(id)) : nullptr)
                r->queued.store(false, std::memory_order_release);
        });
    Engine().Reclaim();
}

bool TZelvoDesktop::event(QEvent* e) {
    bool handled = false;
    if (e->type() == NotificationEvent::EventType()) {
        HandleNotification(static_cast<NotificationEvent*>(e)->notification);
        handled = true;
    } else {
        handled = QMainWindow::event(e);
    }
    // A panel that deletes itself is still running its own code, so it is parked in PendingFree
    // and freed once the current event has been handled. The pointer is cleared before the delete,
    // so an event handled during the deletion cannot free the panel twice.
    if (PendingFree != nullptr) {
        GUIModul* g = PendingFree;
        PendingFree = nullptr;
        delete g;
    }
    return handled;
}

bool TZelvoDesktop::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Paint && area_ != nullptr && watched == area_->viewport() && RoomCounter == 0 &&
        !firstPaintQueued_) {
        firstPaintQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { FormPaint(); }, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, e);
}

void TZelvoDesktop::closeEvent(QCloseEvent* e) {
    if (!SaveChangedRoomsBeforeClosing()) {
        e->ignore();  // the program goes on
        return;
    }
    QMainWindow::closeEvent(e);
}

bool TZelvoDesktop::SaveChangedRoomsBeforeClosing() {
    std::vector<TSchnappschuss*> changed;
    for (TSchnappschuss* room : Rooms)
        if (room != nullptr && RoomChanged(room)) changed.push_back(room);
    if (changed.empty()) return true;
    std::string text = "These Rooms were changed since they were opened or saved:\n";
    for (const TSchnappschuss* room : changed) {
        text += '\n';
        text += room->windowTitle().toStdString();
    }
    text += "\n\nSave them before closing?";
    // Only Discard closes without saving; an answer other than Save or Discard keeps the window
    // open.
    const DialogAnswer answer = dialogs_.MessageBox(text, "Unsaved Rooms", DialogButtons::SaveDiscardCancel);
    if (answer == DialogAnswer::Discard) return true;
    if (answer != DialogAnswer::Save) return false;
    for (TSchnappschuss* room : changed) {
        // The save writes the active room; its dialog proposes the room's own file.
        area_->setActiveSubWindow(room);
        // Qt emits no activation signal for a subwindow that is already active, so the room is
        // activated directly when the call above did not make it ActiveRoom.
        if (ActiveRoom != room) room->FormActivate();
        LastRoomFileName = room->FileName;
        WriteRoom(0);
        if (RoomChanged(room)) return false;  // cancelled or failed: the window stays open
    }
    return true;
}

}  // namespace zelvo
