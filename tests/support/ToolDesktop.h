#pragma once
// The program as the picture tools start it: the system clock with the engine timer
// running, real dialogs, in-process MIDI devices (the picture does not depend on the
// machine's ports), and a base folder seeded as installed, so that no message box waits
// for a click that nobody gives.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Clock.h"
#include "DesktopRig.h"
#include "MidiDevices.h"
#include "QtUserDialogs.h"
#include "Table.h"
#include "TempBaseFolder.h"

namespace zelvo::test {

// The main window as the picture tools start it.
class ToolDesktop {
public:
    // `accessories` holds the click sounds to seed the base folder with; `tables` names
    // identity value tables the "Tables" folder holds, so that no module asks for them.
    ToolDesktop(const std::filesystem::path& accessories, std::vector<std::string> outputs,
                std::vector<std::string> tables = {})
        : devices_({"Zelvo2"}, std::move(outputs)), tables_(std::move(tables)), rig_(Seeded(accessories)) {
        dialogs_.SetParent(&Desktop());
        Desktop().StartupProblem = 0;  // no device message over the room
        Desktop().resize(1000, 700);
    }

    TZelvoDesktop& Desktop() { return rig_.Desktop(); }
    const SystemClock& EngineClock() const { return clock_; }

private:
    DesktopSetup Seeded(const std::filesystem::path& accessories) {
        base_.SeedAsInstalled(accessories, dialogs_);
        std::filesystem::create_directories(base_.Path() / "Tables");
        for (const std::string& name : tables_) {
            Table t;
            t.name = name;
            WriteTblFile(base_.Path() / "Tables" / (name + ".tbl"), t, name);
        }
        DesktopSetup o = DesktopSetup::On(clock_, dialogs_, devices_, base_.Path());
        o.startEngineTimer = true;
        return o;
    }

    SystemClock clock_;
    QtUserDialogs dialogs_;
    VirtualMidiDevices devices_;
    std::vector<std::string> tables_;
    TempBaseFolder base_{"zelvo-tool"};
    DesktopRig rig_;
};

}  // namespace zelvo::test
