// The repaint of a room with 100 modules and 500 wires: the drawing area with every
// wire and the panels on it, painted at once as the platform would on an expose.
// Arguments: wires (0 or 500), and whether one wire is made or removed before each
// repaint, so that every wire is drawn again instead of shown from the room's picture.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include "Clock.h"
#include "DesktopRig.h"
#include "GUIModul.h"
#include "MidiDevices.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

void BM_RoomRepaint100Modules500Wires(benchmark::State& state) {
    ManualClock clock;
    ScriptedDialogs dialogs;
    VirtualMidiDevices devices;
    TempBaseFolder base("zelvo-repaint-bench");
    base.SeedAsInstalled(ZELVO_ACCESSORIES_DIR, dialogs);
    DesktopRig rig(DesktopSetup::On(clock, dialogs, devices, base.Path()));
    TZelvoDesktop& d = rig.Desktop();
    d.resize(1800, 1400);  // a room large enough to show all 100 panels
    if (!ShowWithFirstRoom(d)) state.SkipWithError("no first room");
    TSchnappschuss* room = d.ActiveRoom;

    constexpr int kPanels = 100;
    std::vector<GUIModul*> panels;
    for (int i = 0; i < kPanels; ++i) {
        GUIModul* g = d.CreateModulePanel(kTypeThru, room);
        g->move(10 + (i % 10) * 150, 10 + (i / 10) * 125);
        panels.push_back(g);
    }
    // Forward, backward and long wires: each module to five others, some across the room.
    for (int i = 0; i < kPanels; ++i)
        for (int k = 1; k <= static_cast<int>(state.range(0)) / kPanels; ++k)
            MidiModul::ConnectOutput(panels[static_cast<size_t>(i)]->Module(),
                                     panels[static_cast<size_t>((i + k * 7) % kPanels)]->Module(), kKindNotes,
                                     kInputSignal, 0);
    if (!QTest::qWaitForWindowExposed(room->PaintBox1())) state.SkipWithError("room not exposed");
    QCoreApplication::processEvents();

    const bool changing = state.range(1) != 0;
    MidiModul* from = panels.front()->Module();
    MidiModul* to = panels.back()->Module();
    bool wired = false;
    const int rendersBefore = room->Wires().Renders();
    for (auto _ : state) {
        if (changing) {
            if (wired)
                MidiModul::DisconnectOutput(from, to, kKindNotes, kInputSignal, 0);
            else
                MidiModul::ConnectOutput(from, to, kKindNotes, kInputSignal, 0);
            wired = !wired;
        }
        room->PaintBox1()->repaint();
    }
    state.counters["wires"] = room->WirePairCount;
    state.counters["redrawn"] = static_cast<double>(room->Wires().Renders() - rendersBefore) /
                                static_cast<double>(state.iterations());
    state.counters["panels"] = static_cast<double>(d.PanelsOfRoom(room).size());
}
BENCHMARK(BM_RoomRepaint100Modules500Wires)
    ->Args({0, 0})
    ->Args({500, 0})
    ->Args({500, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zelvo::test
