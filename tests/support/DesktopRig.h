#pragma once
// A main window composed the way app/main.cpp composes the program: the engine root, the
// program's module types and panels (compose/, plus any a test adds), then the window,
// with the notifier pointed at it. Tests, benchmarks and tools build theirs here; whatever
// includes this links program_panels.
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EngineRoot.h"
#include "ModuleTypeRegistry.h"
#include "ProgramModuleTypes.h"
#include "ProgramPanels.h"
#include "QtGuiNotifier.h"
#include "TZelvoDesktop.h"
#include "TempBaseFolder.h"

namespace zelvo::test {

// What a test hands the rig: the stand-ins, the base folder and any module types of its own.
struct DesktopSetup {
    const Clock* clock = nullptr;    // required
    UserDialogs* dialogs = nullptr;  // required
    MidiDevices* devices = nullptr;  // required
    std::filesystem::path base;      // the program's base folder
    bool startEngineTimer = false;   // tests step the engine by hand
    // The audio engine and its driver host, as an AudioHookUp fills them.
    std::function<std::unique_ptr<AudioOutputLink>(ZelvoEngine&)> makeAudioEngine;
    EngineRoot::StartAudioDriver startAudioDriver;
    std::function<void()> stopAudioDriver;
    std::function<std::vector<std::string>()> listAudioDrivers;  // none listed when empty
    // Module types a test adds to the program's own.
    std::function<void(ModuleTypeRegistry&)> registerTypes;

    // The stand-ins every window needs and its base folder; the rest as the defaults say.
    static DesktopSetup On(const Clock& clock, UserDialogs& dialogs, MidiDevices& devices,
                           std::filesystem::path base) {
        DesktopSetup s;
        s.clock = &clock;
        s.dialogs = &dialogs;
        s.devices = &devices;
        s.base = std::move(base);
        return s;
    }
};

// The engine root, the module types and the main window, composed as the program composes them.
class DesktopRig {
public:
    explicit DesktopRig(const DesktopSetup& s) {
        EngineRoot::Options o;
        o.clock = s.clock;
        o.notifier = &notifier_;
        o.dialogs = s.dialogs;
        o.devices = s.devices;
        o.base = s.base;
        o.startEngineTimer = s.startEngineTimer;
        o.makeAudioEngine = s.makeAudioEngine;
        o.startAudioDriver = s.startAudioDriver;
        o.stopAudioDriver = s.stopAudioDriver;
        o.listAudioDrivers = s.listAudioDrivers;
        root_ = std::make_unique<EngineRoot>(std::move(o));
        RegisterProgramModuleTypes(types_);
        RegisterProgramPanels(types_);
        types_.SetUpEngine(root_->Engine());
        if (s.registerTypes) s.registerTypes(types_);
        desktop_ = std::make_unique<TZelvoDesktop>(*root_, types_, *s.dialogs);
        notifier_.SetTarget(desktop_.get());
    }
    ~DesktopRig() {
        desktop_.reset();  // shuts the engine down, then its panels go
        notifier_.SetTarget(nullptr);
        root_.reset();
    }
    DesktopRig(const DesktopRig&) = delete;
    DesktopRig& operator=(const DesktopRig&) = delete;

    TZelvoDesktop& Desktop() { return *desktop_; }
    ModuleTypeRegistry& Types() { return types_; }

private:
    QtGuiNotifier notifier_;
    ModuleTypeRegistry types_;
    std::unique_ptr<EngineRoot> root_;
    std::unique_ptr<TZelvoDesktop> desktop_;
};

// Owns a rig and reads like a pointer to its window.
class DesktopPtr {
public:
    DesktopPtr() = default;
    explicit DesktopPtr(const DesktopSetup& s) : rig_(std::make_unique<DesktopRig>(s)) {}
    TZelvoDesktop* get() const { return rig_ ? &rig_->Desktop() : nullptr; }
    TZelvoDesktop* operator->() const { return get(); }
    TZelvoDesktop& operator*() const { return *get(); }
    explicit operator bool() const { return static_cast<bool>(rig_); }
    void reset() { rig_.reset(); }
    DesktopRig& Rig() { return *rig_; }

private:
    std::unique_ptr<DesktopRig> rig_;
};

inline DesktopPtr MakeDesktop(const DesktopSetup& s) {
    return DesktopPtr(s);
}

// Shows the window and waits until it is on the screen with its first room, as a user
// first sees it; false when that does not happen in time.
inline bool ShowWithFirstRoom(TZelvoDesktop& desktop, int timeoutMs = 5000) {
    desktop.show();
    return QTest::qWaitForWindowExposed(&desktop, timeoutMs) &&
           QTest::qWaitFor([&desktop] { return desktop.RoomCounter >= 1; }, timeoutMs);
}

}  // namespace zelvo::test
