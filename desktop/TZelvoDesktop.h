#pragma once
// The main window: an MDI frame holding the room windows of the engine it is given. It
// builds the menus, takes the Ctrl shortcuts typed into it and its rooms, creates rooms and
// module panels of the registered module types, asks before changed rooms are closed
// unsaved, and carries the engine's posted notifications to the modules on the GUI thread.
// GUI thread only.
#include <QMainWindow>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "EngineRoot.h"
#include "MeterRegistry.h"
#include "ModuleTypeRegistry.h"
#include "RoomImage.h"
#include "ZelvoEngine.h"

class QMdiArea;
class QAction;
class QMenu;

namespace zelvo {

class THardwareSettings;
class UserDialogs;
class TSchnappschuss;
class GUIModul;
class Ausgang;
struct Notification;

class TZelvoDesktop : public QMainWindow {
public:
    static inline const QString kCaption = QStringLiteral("Zelvo\u00B2   Version 1.81");

    // The engine root and the type registry outlive the window; the window shuts the
    // engine down when it closes, before its panels go.
    TZelvoDesktop(EngineRoot& root, const ModuleTypeRegistry& types, UserDialogs& dialogs);
    ~TZelvoDesktop() override;

    ZelvoEngine& Engine() { return root_.Engine(); }
    const ZelvoEngine& Engine() const { return root_.Engine(); }
    EngineRoot& Root() { return root_; }
    UserDialogs& Dialogs() { return dialogs_; }
    const ModuleTypeRegistry& Types() const { return types_; }
    QMdiArea* Area() const { return area_; }

    // --- the engine's fields, as the windows know them ---
    std::vector<MidiModul*>& Modules() { return Engine().Modules; }
    int ModuleTypeCount(int32_t type) const { return Engine().ModuleTypeCount(type); }
    int ActiveInModule() const { return Engine().ActiveInModule(); }

    // The panel of an engine module; null when it has none. The engine keeps no pointer
    // to a widget, so the window keeps this map.
    GUIModul* PanelOfModule(const MidiModul* m) const;
    void SetPanelOfModule(const MidiModul* m, GUIModul* panel);

    // --- window fields ---
    std::vector<TSchnappschuss*> Rooms;  // entry 0 stays empty: a room's index is its Tag
    TSchnappschuss* ActiveRoom = nullptr;
    int RoomCounter = 0;
    int ModuleCounter = 0;
    int ShowCompleteWiring = 0;
    int SettingsDialogOpen = 0;
    int TypingInNotePad = 0;
    int StartupProblem = 0;  // 1 audio driver missing, 2 MIDI input missing, 3 both
    int OpenInNewRoom = 0;
    int PasteRequested = 0;
    bool PanelMoving = false;
    const GUIModul* DraggedPanel = nullptr;
    // The wire being pulled. Its output and panel may be deleted while it is pending, so
    // both are guarded pointers and the panel's module is named by its id.
    int WirePending = 0;
    QPointer<Ausgang> PendingOutput;
    QPointer<GUIModul> PendingOutputPanel;
    ModuleId PendingOutputModule = 0;
    // The pulled wire is red (Ctrl or Shift held as it started): the input it reaches loses
    // that link instead of gaining one.
    bool WireDeleteMode = false;
    GUIModul* PendingFree = nullptr;  // a panel that deleted itself, freed after the next message
    // 1 while a real-time control editor makes a number field; the field clears it when it
    // binds as its parameter's editor control.
    int RemoteEditorBuilding = 0;
    MeterRegistry Meters;

    // --- the room file and the module clipboard ---
    std::vector<uint8_t> CopyBuffer;
    int CopyMode = 0;
    size_t CopyPosition = 0;  // the clipboard image's length; 0 = nothing copied
    int PasteMode = 0;
    std::string LastRoomFileName;
    std::filesystem::path RoomsFolder;
    // The clipboard grows no further than this; a copy that needs more is refused.
    size_t CopyBufferLimit = kMaxRoomFileBytes;

    // --- module groups ---
    struct SavedPosition {
        int top = 0;
        int left = 0;
    };
    std::vector<SavedPosition> SavedPositions;  // by module number, grown on demand
    int GroupLabelCounter = 0;

    // --- settings ---
    THardwareSettings* HardwareSettings = nullptr;  // the open settings dialog, set by it

    // --- menu commands ---
    void OpenRoom1Click();
    void SaveRoomAs1Click();
    void SaveselectedModules1Click();
    void NewRoom1Click();
    void CopySelected1Click();
    void Paste1Click();
    void MakeGroupofSelectedModules1Click();
    void ExpandselectedGroup1Click();
    void RestoreViewbeforelastExpand1Click();
    void SelectAll1Click() { ToggleSelectAll(); }
    void ShowcompleteWiring1Click();
    void HardwareSettings1Click();
    // A "Modules" menu item: a new module of the type in the active room, unless the type
    // refuses one now (its message is shown then).
    void NewModuleClick(int32_t typeCode);

    void ToggleSelectAll();
    void DeselectAll();
    void CancelPendingWire() {
        // A red wire that ends nowhere must not leave the next wire made in delete mode.
        if (WirePending != 0) WireDeleteMode = false;
        WirePending = 0;
    }

    // The room file's reader and writer (mode 0 room, 1 selected modules, 2 clipboard).
    void ReadRoom();
    void WriteRoom(int mode);
    // The image goes to the clipboard (CopyMode) or into the file image; false when the
    // clipboard cannot grow.
    bool WriteRoomBytes(std::span<const uint8_t> bytes);
    bool GrowCopyBuffer(std::vector<uint8_t>& buffer, size_t size) const;
    // The image of a room's modules (all, or the selected ones).
    RoomImage CollectRoomImage(const TSchnappschuss* room, bool selectedOnly) const;
    // Whether the room holds what no file holds: changed since it was saved, or since it was
    // made or opened empty.
    bool RoomChanged(const TSchnappschuss* room) const;
    // Adds a checked image's modules to the active room; false when a question's answer
    // stops it (nothing added then). roomName is empty when pasting.
    bool BuildRoom(const RoomImage& image, const std::string& roomName, bool pasting);

    // The group commands.
    void MakeGroup();
    void ExpandGroup();
    void RestoreView();
    // Walks the pile of `panel` (itself excluded), highest module number first.
    std::vector<GUIModul*> PileOf(const GUIModul* panel) const;
    // Takes a panel out of its group (double click on an expanded member, deleting one).
    void LeaveGroup(GUIModul* panel, bool clearHint);
    // Ends the expanded view of a room when fewer than two members are left.
    void EraseGroupIfAlone(TSchnappschuss* room);
    void SetSelected(GUIModul* g, bool on);

    // The module factory: a new panel of the type code on the room, or null for a code
    // that is not registered with a panel.
    GUIModul* CreateModulePanel(int typeCode, TSchnappschuss* room);

    TSchnappschuss* NewRoom();
    // The panels of a room, in module number order.
    std::vector<GUIModul*> PanelsOfRoom(const TSchnappschuss* room) const;
    GUIModul* PanelOf(int number) const;
    // The menu item with this caption (tests and the shortcut handler use it).
    QAction* MenuItem(const QString& caption) const;
    QMenu* TopMenu(int index) const;

    // The posted path: a notification reaches its module, or refreshes the meters.
    void HandleNotification(const Notification& n);
    void UpdateMeters();
    void FormPaint();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildMenus();
    void BuildShortcuts();
    // Performs the command of Ctrl and a letter typed into this window, unless a text
    // field of it has the focus; false when it performs none.
    bool ApplicationShortCut(char letter);
    bool ReadRoomImage(std::span<const uint8_t> bytes, const std::string& roomName, bool pasting);
    bool SaveRoomImage(std::span<const uint8_t> bytes, const std::string& file);
    // Asks once whether the changed rooms are saved before the window closes, and saves
    // them when asked to; false when the window is to stay open.
    bool SaveChangedRoomsBeforeClosing();

    EngineRoot& root_;
    const ModuleTypeRegistry& types_;
    UserDialogs& dialogs_;
    std::unordered_map<ModuleId, GUIModul*> panels_;
    QMdiArea* area_ = nullptr;
    QAction* wiringItem_ = nullptr;
    bool firstPaintQueued_ = false;
    std::vector<uint8_t> fileImage_;  // the image of the file being written
};

}  // namespace zelvo
