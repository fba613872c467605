// Saving and opening a room of 100 modules (In, Out and 98 Thru) and 300 wires through the
// menu commands, to a file in the temporary folder; and the image alone, read and written.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>

#include "ByteIO.h"
#include "Clock.h"
#include "DesktopRig.h"
#include "GUIModul.h"
#include "MidiDevices.h"
#include "MidiModul.h"
#include "RoomImage.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

// Builds a desktop with one fully wired room in Bench, then measures three ways of handling its
// file. Saving and opening go through the desktop, which gets its file name from the scripted
// dialogs, so a name is queued before each command. Opening adds modules to the engine, and
// RemoveFrom takes them away again untimed to restore the starting count. Parsing works on bytes
// already in memory and leaves the desktop out of the loop.
constexpr int kModules = 100;
constexpr int kWires = 300;

struct Bench {
    ManualClock clock;
    ScriptedDialogs dialogs;
    VirtualMidiDevices devices{{"Zelvo2"}, {"Zelvo2", "Synth"}};
    TempBaseFolder base{"zelvo-room-bench"};
    DesktopPtr desk;
    std::string file;

    Bench() {
        base.SeedAsInstalled(ZELVO_ACCESSORIES_DIR, dialogs);
        std::filesystem::create_directories(base.Path() / "RoomsAndTracks");
        file = (base.Path() / "RoomsAndTracks" / "Bench.room").string();
        desk = MakeDesktop(DesktopSetup::On(clock, dialogs, devices, base.Path()));
        ShowWithFirstRoom(*desk);
        std::vector<GUIModul*> g;
        g.push_back(desk->CreateModulePanel(kTypeIn, desk->ActiveRoom));
        for (int i = 0; i < kModules - 2; ++i)
            g.push_back(desk->CreateModulePanel(kTypeThru, desk->ActiveRoom));
        g.push_back(desk->CreateModulePanel(kTypeOut, desk->ActiveRoom));
        // Forward wires of notes, controls and audio, spread over the room.
        int made = 0;
        // Each round joins every third module to the one step places on, so no pair comes up
        // twice. Steps 1 to 9 give 33, 33, 33, 32, 32, 32, 31, 31 and 31 wires, 288 together; step
        // 10 adds the last 12, ending with 33 to 43. The In module at index 0 is never a target
        // and the Out module at 99 never a source.
        for (int step = 1; made < kWires; ++step) {
            for (int i = 0; i + step < kModules && made < kWires; i += 3, ++made) {
                // The remainder of made picks the wire: 0 is notes to the signal input, 1 notes to
                // the control input, 2 audio to the signal input, so 300 wires hold 100 of each.
                const int32_t kind = made % 3 == 2 ? kKindAudio : kKindNotes;
                const int32_t input = made % 3 == 1 ? kInputControl : kInputSignal;
                MidiModul::ConnectOutput(g[static_cast<size_t>(i)]->Module(),
                                         g[static_cast<size_t>(i) + static_cast<size_t>(step)]->Module(),
                                         kind, input, 0);
            }
        }
        desk->ActiveRoom->RoomNote = QStringLiteral("INFO for 'Bench.room':\r\n\r\n100 modules");
    }
    ~Bench() { desk.reset(); }
    void Save() {
        dialogs.files.push_back(file);
        desk->WriteRoom(0);
    }
    // Deletes the modules an open added, so that every open starts alike.
    void RemoveFrom(int first) {
        // Runs from the highest number down, so the modules below keep theirs. With 100 modules
        // before an open, first is 101 and the loop goes from 200 to 101.
        for (int n = desk->Engine().ModuleCount(); n >= first; --n) {
            // The panel goes first, while n still names this module.
            delete desk->PanelOf(n);
            desk->Engine().DeleteModule(n);
            // This deletion bypasses the desktop's own commands, so its counter is adjusted by
            // hand.
            desk->ModuleCounter -= 1;
        }
        desk->Engine().Reclaim();
    }
};

void BM_SaveRoom100Modules300Wires(benchmark::State& state) {
    Bench b;
    for (auto _ : state) b.Save();
    // A message shown along the way marks the run as failed, with the first text as the reason.
    if (!b.dialogs.shown.empty()) state.SkipWithError(b.dialogs.shown[0].text.c_str());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(b.file));
}
BENCHMARK(BM_SaveRoom100Modules300Wires)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenRoom100Modules300Wires(benchmark::State& state) {
    Bench b;
    b.Save();
    b.desk->NewRoom();
    QCoreApplication::processEvents();
    // Taken after NewRoom, so it is the number the first opened module will get.
    const int first = b.desk->Engine().ModuleCount() + 1;
    for (auto _ : state) {
        b.dialogs.files.push_back(b.file);
        b.desk->ReadRoom();
        state.PauseTiming();
        if (b.desk->Engine().ModuleCount() != first - 1 + kModules) state.SkipWithError("not opened");
        b.RemoveFrom(first);
        // Emptied so that every open meets a room without a note.
        b.desk->ActiveRoom->RoomNote.clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenRoom100Modules300Wires)->Unit(benchmark::kMillisecond)->UseRealTime();

// The image alone: checking and parsing, and writing.
void BM_ParseRoomImage100Modules300Wires(benchmark::State& state) {
    Bench b;
    b.Save();
    // Read once ahead of the loop, so disk access stays out of the figure.
    const std::vector<uint8_t> bytes = *ReadFileBounded(b.file, kMaxRoomFileBytes);
    const RoomImageRules rules = b.desk->Types().ImageRules(true);
    for (auto _ : state) {
        RoomImageResult r = ParseRoomImage(bytes, rules);
        // Keeps the compiler from dropping a parse whose result is not used.
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ParseRoomImage100Modules300Wires)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo::test
