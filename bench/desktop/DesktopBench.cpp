// Start-up of the main window to its first room shown, beside a bare QMainWindow shown
// the same way; and one meter refresh pass over 200 queued meters.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <memory>

#include "Clock.h"
#include "DesktopRig.h"
#include "GUIModul.h"
#include "Meter.h"
#include "MidiDevices.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

// Arg 1 adds one empty MDI child after the first paint: the floor of any room window.
void BM_StartupBareMainWindow(benchmark::State& state) {
    // A window is built from nothing in each pass, so nothing carries over; only its teardown is
    // kept out of the measured time.
    for (auto _ : state) {
        auto w = std::make_unique<QMainWindow>();
        w->setWindowTitle(QStringLiteral("bare"));
        w->menuBar()->addMenu(QStringLiteral("File"));
        auto* area = new QMdiArea;
        // The window takes ownership of the area, and the area of the child added to it below, so
        // w.reset() further down frees the whole tree.
        w->setCentralWidget(area);
        w->resize(1000, 700);
        w->show();
        // The wait runs the event loop until the platform exposes the window or a timeout passes.
        // SkipWithError does not leave the pass: the rest of the body still runs, and the loop
        // ends at its next check.
        if (!QTest::qWaitForWindowExposed(w.get())) state.SkipWithError("not exposed");
        if (state.range(0) != 0) {
            auto* child = new QMdiSubWindow;
            child->setWidget(new QWidget);
            area->addSubWindow(child);
            child->resize(825, 650);
            child->show();
        }
        QCoreApplication::processEvents();
        state.PauseTiming();
        w.reset();
        // Work left behind by the teardown is handled while the timer stands still, so that it
        // does not fall into the next pass.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
// Wall-clock time is reported because much of a start-up is waiting for the window system, which
// CPU time would leave out.
BENCHMARK(BM_StartupBareMainWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Started in an installed base folder, on in-process MIDI devices, engine timer running.
void BM_StartupToFirstRoomShown(benchmark::State& state) {
    // The clock, dialogs, devices and seeded folder are made once and outlive every desktop built
    // in the loop, so no pass pays for the seeding.
    SystemClock clock;
    ScriptedDialogs dialogs;
    VirtualMidiDevices devices;
    TempBaseFolder base("zelvo-startup-bench");
    base.SeedAsInstalled(ZELVO_ACCESSORIES_DIR, dialogs);
    for (auto _ : state) {
        DesktopSetup o = DesktopSetup::On(clock, dialogs, devices, base.Path());
        o.startEngineTimer = true;
        auto d = MakeDesktop(o);
        d->show();
        if (!QTest::qWaitForWindowExposed(d.get())) state.SkipWithError("not exposed");
        while (d->RoomCounter == 0) QCoreApplication::processEvents();
        // The first room appears only while events are processed after show(), and it sits at
        // index 1. Its drawing area is awaited separately, since an exposed main window does not
        // yet mean an exposed room.
        if (!QTest::qWaitForWindowExposed(d->Rooms[1]->PaintBox1())) state.SkipWithError("room not exposed");
        QCoreApplication::processEvents();
        state.PauseTiming();
        d.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToFirstRoomShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpdateMeters200(benchmark::State& state) {
    ManualClock clock;
    ScriptedDialogs dialogs;
    VirtualMidiDevices devices{{"Zelvo2"}, {"Zelvo2", "Synth"}};
    TempBaseFolder base("zelvo-meter-bench");
    base.SeedAsInstalled(ZELVO_ACCESSORIES_DIR, dialogs);
    DesktopRig rig(DesktopSetup::On(clock, dialogs, devices, base.Path()));
    TZelvoDesktop& d = rig.Desktop();
    if (!ShowWithFirstRoom(d)) state.SkipWithError("no first room");
    // 50 Thru panels (3 meters each) and 25 Out panels (2 each): 200 meters.
    struct Req {
        MidiModul* m;
        MeterSlot slot;
    };
    // Keeps module and slot side by side, so that the loop can queue values without searching the
    // panels.
    std::vector<Req> meters;
    for (int i = 0; i < 50; ++i) {
        GUIModul* g = d.CreateModulePanel(kTypeThru, d.ActiveRoom);
        for (MeterSlot s : {kMeterSignalInput, kMeterMainOutput, kMeterAudioOutput})
            meters.push_back({g->Module(), s});
    }
    for (int i = 0; i < 25; ++i) {
        GUIModul* g = d.CreateModulePanel(kTypeOut, d.ActiveRoom);
        for (MeterSlot s : {kMeterSignalInput, kMeterControlInput}) meters.push_back({g->Module(), s});
    }
    // Guards the figure in the benchmark's name: a panel type that registered more or fewer meters
    // would change the load unnoticed.
    if (d.Meters.Size() != 200) state.SkipWithError("expected 200 meters");
    int target = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Steps through 0 to 127 without repeating a value until all 128 have come up, as 37 and
        // 128 share no factor: 37, 74, 111, then 148 % 128 = 20. Each pass therefore asks for
        // another target than the one before.
        target = (target + 37) % 128;
        // Queueing is preparation and stays untimed; only UpdateMeters() is measured.
        for (const Req& r : meters) r.m->QueueMeter(r.slot, target, clock.EngineTick() + 100, 3);
        state.ResumeTiming();
        d.UpdateMeters();
    }
    // Read once after the last pass, so it is the final state and not an average.
    state.counters["running"] = static_cast<double>(d.Engine().MeterQueue.RunningCount());
}
BENCHMARK(BM_UpdateMeters200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo::test
