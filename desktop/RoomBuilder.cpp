// Building a checked room image into the active room: the panels with their images, the
// wires among them, their real-time assignments, the note, the front panel, and the
// groups they bring. The engine sees none of the new modules until all are complete.
#include <QMdiArea>
#include <algorithm>

#include "FreePlace.h"
#include "GUIModul.h"
#include "GroupPanel.h"
#include "MidiModul.h"
#include "RoomFile.h"
#include "RoomModules.h"
#include "StoredText.h"
#include "TNotizBlock.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"
#include "WireLooks.h"

namespace zelvo {

namespace {

constexpr int kPasteOffset = 40;
// A checked image never holds a module image that a panel would refuse to read.
static_assert(kMaxModuleImageBytes <= kMaxSeparateImageBytes);

// Group names of the added modules become unique among all modules: a clash gets "+"
// appended, and the other members of the same group follow the new name.
void MakeGroupNamesUnique(const TZelvoDesktop& desk, int first, int last) {
    const int count = desk.Engine().ModuleCount();
    for (int n = first; n <= last; ++n) {
        GUIModul* m = desk.PanelOf(n);
        if (m == nullptr || m->GroupState == 0) continue;
        if (m->GroupName.startsWith('+')) {
            m->GroupName.remove(0, 1);  // renamed with its group's first member
            continue;
        }
        const QString read = m->GroupName;
        for (bool clash = true; clash;) {
            clash = false;
            for (int l = 1; l < n && !clash; ++l) {
                const GUIModul* other = desk.PanelOf(l);
                if (other != nullptr && other->GroupState != 0 && other->GroupName == m->GroupName) {
                    m->GroupName += '+';
                    clash = true;
                }
            }
        }
        for (int h = n + 1; h <= count; ++h) {
            GUIModul* other = desk.PanelOf(h);
            if (other != nullptr && other->GroupState != 0 && other->GroupName == read)
                other->GroupName = QStringLiteral("+") + m->GroupName;
        }
    }
}

// Every labelled group shows its label on the last member that wants one.
void LabelGroups(const TZelvoDesktop& desk) {
    GUIModul* wanted = nullptr;
    const GUIModul* previous = nullptr;
    const auto label = [&wanted] {
        if (wanted != nullptr && wanted->GroupLabel == nullptr) new GroupPanel(wanted);
    };
    for (int n = 1; n <= desk.Engine().ModuleCount(); ++n) {
        GUIModul* m = desk.PanelOf(n);
        if (m == nullptr || (m->Room() == desk.ActiveRoom && m->GroupState == 0)) continue;
        if (previous != nullptr && m->GroupName != previous->GroupName) label();
        if (m->GroupLabelWanted != 0) wanted = m;
        previous = m;
    }
    label();
}

// Added panels keep their places among themselves; where those would cover a panel the
// room had, they move together to a free place, so a paste never hides what is there.
void MoveAddedPanelsToAFreePlace(TSchnappschuss& room, const std::vector<GUIModul*>& added) {
    QRect together;
    for (const GUIModul* g : added) together |= g->geometry();
    std::vector<QRect> taken;
    for (const GUIModul* g : room.Desktop().PanelsOfRoom(&room))
        if (std::find(added.begin(), added.end(), g) == added.end() && !g->isHidden())
            taken.push_back(g->geometry());
    const QPoint shift = FreePlace(together, taken, room.VisibleSize()) - together.topLeft();
    if (shift.isNull()) return;
    for (GUIModul* g : added)
        g->move(RoomCoordinate(int64_t{g->x()} + shift.x()), RoomCoordinate(int64_t{g->y()} + shift.y()));
}

// A room grows to show the panels read into it, but no further than the main window
// shows it: beyond that its own scroll bars reach them.
void GrowRoomFor(TSchnappschuss& room, int width, int height) {
    const QWidget* viewport = room.mdiArea() != nullptr ? room.mdiArea()->viewport() : nullptr;
    const QRect frame = room.frameGeometry();
    const QSize decoration = frame.size() - room.size();
    int roomWidth = std::max(room.width(), width);
    int roomHeight = std::max(room.height(), height);
    if (viewport != nullptr) {
        const int fitsWidth = viewport->width() - std::max(0, frame.left()) - decoration.width();
        const int fitsHeight = viewport->height() - std::max(0, frame.top()) - decoration.height();
        roomWidth = std::max(room.width(), std::min(roomWidth, fitsWidth));
        roomHeight = std::max(room.height(), std::min(roomHeight, fitsHeight));
    }
    if (roomWidth != room.width() || roomHeight != room.height()) room.resize(roomWidth, roomHeight);
}

}  // namespace

void MergeRoomNote(QString& note, const std::string& read, const std::string& roomName) {
    const QString c = ShownText(read);
    const QString heading =
        QStringLiteral("INFO for '") + QString::fromStdString(roomName) + QStringLiteral("':\r\n\r\n");
    if (!c.startsWith(QStringLiteral("INFO"))) {
        if (!note.isEmpty()) note += QStringLiteral("\r\n\r\n - - - - - - - - - - - - - - - - - \r\n\r\n");
        note += heading;
    }
    note += c;
}

bool TZelvoDesktop::BuildRoom(const RoomImage& image, const std::string& roomName, bool pasting) {
    TSchnappschuss* room = ActiveRoom;
    for (const RoomModuleImage& m : image.modules) {
        const ModuleTypeInfo* t = types_.Find(m.type);
        const std::string question =
            t != nullptr && t->questionBeforeAdding ? t->questionBeforeAdding(Engine()) : std::string();
        if (question.empty()) continue;
        const DialogAnswer a = dialogs_.MessageBox(question, t->questionTitle, DialogButtons::YesNoCancel);
        if (a == DialogAnswer::Yes) OpenInNewRoom = 1;
        if (a != DialogAnswer::No) return false;
    }
    DeselectAll();
    const bool nonEmpty = !PanelsOfRoom(room).empty();
    if (nonEmpty &&
        dialogs_.MessageBox("Added Modules are selected.\nYou can De-Select with Ctr-A",
                            "Adding Modules to Room", DialogButtons::OkCancel) != DialogAnswer::Ok)
        return false;

    ZelvoEngine& engine = Engine();
    engine.HoldPublishing();
    const int first = engine.ModuleCount() + 1;
    std::vector<GUIModul*> panels;
    std::vector<MidiModul*> built;
    panels.reserve(image.modules.size());
    built.reserve(image.modules.size());
    int maxLeft = 0;
    int maxTop = 0;
    for (const RoomModuleImage& m : image.modules) {
        GUIModul* g = CreateModulePanel(m.type, room);  // the image was checked: every type has a panel
        panels.push_back(g);
        built.push_back(g->Module());
        if (nonEmpty) {
            g->Selected = 1;
            g->SetColor(SelectedColour);
            g->ShowNameHint(false);
        }
        if (!m.image.empty()) {
            ByteReader extra(m.extra);
            g->ReadSpiegel(m.image, &extra);
        }
        if (pasting || nonEmpty)
            g->move(RoomCoordinate(int64_t{g->x()} + kPasteOffset),
                    RoomCoordinate(int64_t{g->y()} + kPasteOffset));
    }
    MoveAddedPanelsToAFreePlace(*room, panels);
    for (const GUIModul* g : panels) {
        maxLeft = std::max(maxLeft, g->x());
        maxTop = std::max(maxTop, g->y());
    }
    for (const RoomModuleImage& m : image.modules)
        ConnectWireBlocks(m.wires, built, [this](WireResult r) { SayWhyWireRefused(dialogs_, r); });
    for (const RoomModuleImage& m : image.modules) ApplyParameters(m.parameters, built);
    engine.ReleasePublishing();

    if (!image.note.empty()) {
        MergeRoomNote(room->RoomNote, image.note, roomName);
        if (TNotizBlockSnap* pad = room->NotePad()) pad->ShowOwnerText();
    }
    if (image.front != 0) {
        GUIModul* f = panels[static_cast<size_t>(image.front) - 1];
        if (f->GroupState == 0) {
            f->Front = 1;
            f->raise();
        }
    }
    if (!pasting) room->setWindowTitle(QString::fromStdString(RoomCaptionOf(roomName)));
    MakeGroupNamesUnique(*this, first, engine.ModuleCount());
    LabelGroups(*this);
    GrowRoomFor(*room, maxLeft + 100, maxTop + 200);
    room->PanelsMoved();
    room->RedrawAllWires();
    return true;
}

}  // namespace zelvo
