#pragma once
// The main window: an MDI frame holding the room windows, and the root of the engine it
// owns. It builds the menus, takes the Ctrl shortcuts, creates rooms and module panels,
// and carries the engine's posted notifications to the modules on the GUI thread.
// GUI thread only, except the engine it owns (see ZelvoEngine for its threads).
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineRoot.h"
#include "MeterRegistry.h"
#include "ZelvoEngine.h"

class QMdiArea;
class QAction;
class QMenu;

namespace zelvo {

class Clock;
class MidiDevices;
class UserDialogs;
class QtGuiNotifier;
class TSchnappschuss;
class GUIModul;
class Ausgang;
struct Notification;

class TZelvoDesktop : public QMainWindow {
public:
    struct Options {
        const Clock* clock = nullptr;    // the engine's clock (required)
        UserDialogs* dialogs = nullptr;  // every message box (required)
        MidiDevices* devices = nullptr;  // the MIDI devices (required)
        std::filesystem::path base;      // the current folder at start-up
        bool startEngineTimer = true;    // tests step the engine by hand instead
        // The saved audio driver; absent until the audio engine exists.
        std::function<bool(const std::string&)> startAudioDriver;
        std::function<void()> stopAudioDriver;
    };
    static inline const QString kCaption = QStringLiteral("Zelvo\u00B2   Version 1.81");

    explicit TZelvoDesktop(const Options& options);
    ~TZelvoDesktop() override;

    ZelvoEngine& Engine() { return root_->Engine(); }
    const ZelvoEngine& Engine() const { return root_->Engine(); }
    EngineRoot& Root() { return *root_; }
    UserDialogs& Dialogs() { return dialogs_; }
    QMdiArea* Area() const { return area_; }

    // --- the engine's fields, as the windows know them ---
    std::vector<MidiModul*>& Modules() { return Engine().Modules; }
    std::array<int32_t, kModuleTypeCodes>& ModuleTypeCount() { return Engine().ModuleTypeCount; }
    int ActiveInModule() const { return Engine().ActiveInModule(); }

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
    GUIModul* PendingFree = nullptr;  // a panel that deleted itself, freed after the next message
    MeterRegistry Meters;

    // The MIDI output devices of the Out panels' lists, and reopening the one output on
    // a chosen device; the devices given at start-up unless replaced.
    std::function<std::vector<std::string>()> MidiOutputNames;
    std::function<void(int)> ReopenMidiOutput;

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
    void MidiAudioIn1Click();
    void MidiAudioOut1Click();

    void ToggleSelectAll();
    void DeselectAll();
    void CancelPendingWire() {
        // A red wire that ends nowhere must not leave the next wire made in delete mode.
        if (WirePending != 0) Engine().WireDeleteMode = false;
        WirePending = 0;
    }

    // The room file's reader and writer (mode 0 room, 1 selected modules, 2 clipboard).
    void ReadRoom();
    void WriteRoom(int mode);

    // The module factory: a new panel of the type code on the room, or null for a code
    // that has no panel (yet).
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

private:
    void BuildMenus();
    bool ApplicationShortCut(int key, Qt::KeyboardModifiers keys);
    void SetSelected(GUIModul* g, bool on);

    UserDialogs& dialogs_;
    std::unique_ptr<QtGuiNotifier> notifier_;
    std::unique_ptr<EngineRoot> root_;
    QMdiArea* area_ = nullptr;
    QAction* wiringItem_ = nullptr;
    QSet<int> keysDown_;
    bool firstPaintQueued_ = false;
};

}  // namespace zelvo
