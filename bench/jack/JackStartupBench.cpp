// Start-up to the main window with its first room shown, on the program's real devices: with
// the JACK server running (the client opened, its ports registered, the saved input
// connected), beside the same start looking for a server nobody runs, beside a bare
// QMainWindow shown the same way, and beside a bare JACK client's own start. The four take
// turns, round after round, so the machine's noise falls on all alike; counters are
// medians. What to hope for: JACK adds under 20 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "DesktopRig.h"
#include "JackBench.h"
#include "JackMidiDevices.h"
#include "TSchnappschuss.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

constexpr int kRounds = 10;

enum class Start { BareWindow, NoServer, Jack, BareClient };

using Clocked = std::chrono::steady_clock;

double MsSince(Clocked::time_point start) {
    return std::chrono::duration<double, std::milli>(Clocked::now() - start).count();
}

// The floor of any room window: a main window with a menu, an MDI area and one child.
double StartBare() {
    const auto start = Clocked::now();
    auto w = std::make_unique<QMainWindow>();
    w->menuBar()->addMenu(QStringLiteral("File"));
    auto* area = new QMdiArea;
    w->setCentralWidget(area);
    w->resize(1000, 700);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) return -1;
    auto* child = new QMdiSubWindow;
    child->setWidget(new QWidget);
    area->addSubWindow(child);
    child->resize(825, 650);
    child->show();
    QCoreApplication::processEvents();
    const double ms = MsSince(start);
    w.reset();
    QCoreApplication::processEvents();
    return ms;
}

// The program's start from its devices on, in an installed base folder.
double StartProgram(const Clock& clock, const TempBaseFolder& base, const JackMidiSetup& setup) {
    ScriptedDialogs dialogs;
    const auto start = Clocked::now();
    auto devices = std::make_unique<JackMidiDevices>(setup);
    DesktopSetup o = DesktopSetup::On(clock, dialogs, *devices, base.Path());
    o.startEngineTimer = true;
    auto d = MakeDesktop(o);
    if (!ShowWithFirstRoom(*d) || !QTest::qWaitForWindowExposed(d->Rooms[1]->PaintBox1())) return -1;
    QCoreApplication::processEvents();
    const double ms = MsSince(start);
    d.reset();
    devices.reset();
    QCoreApplication::processEvents();
    return ms;
}

// What any JACK client pays before it knows the server's MIDI ports: open, two MIDI
// ports, activate, list them. Closed after the clock stops.
double StartJackClient() {
    const auto start = Clocked::now();
    jack_client_t* c = jack_client_open("zelvo-bench-startup", JackNoStartServer, nullptr);
    if (c == nullptr) return -1;
    jack_port_register(c, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_port_register(c, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(
        c, [](jack_nframes_t, void*) { return 0; }, nullptr);
    jack_activate(c);
    const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_MIDI_TYPE, 0);
    const double ms = MsSince(start);
    if (ports != nullptr) jack_free(ports);
    jack_client_close(c);
    return ms;
}

void BM_JackStartupToFirstRoomShown(benchmark::State& state) {
    if (!HaveServer(state)) return;
    SystemClock clock;
    ScriptedDialogs dialogs;
    // A folder each: a start saves its settings, and one without JACK must not change the next.
    TempBaseFolder onJack("zelvo-startup-jack");
    TempBaseFolder withoutJack("zelvo-startup-nojack");
    onJack.SeedAsInstalled(ZELVO_ACCESSORIES_DIR, dialogs);
    withoutJack.SeedAsInstalled(ZELVO_ACCESSORIES_DIR, dialogs);
    JackMidiSetup serverNobodyRuns;
    serverNobodyRuns.jackServer = "zelvo-nobody-" + std::to_string(getpid());
    const auto once = [&](Start kind) {
        switch (kind) {
            case Start::BareWindow:
                return StartBare();
            case Start::NoServer:
                return StartProgram(clock, withoutJack, serverNobodyRuns);
            case Start::BareClient:
                return StartJackClient();
            case Start::Jack:
                break;
        }
        return StartProgram(clock, onJack, {});
    };
    constexpr std::array<Start, 4> kinds = {Start::BareWindow, Start::NoServer, Start::Jack,
                                            Start::BareClient};
    for (auto _ : state) {
        // The first of each pays for loading and caches: not counted.
        for (Start kind : kinds) once(kind);
        std::array<std::vector<double>, kinds.size()> ms;
        for (int round = 0; round < kRounds; ++round) {
            std::array<Start, kinds.size()> order = kinds;
            std::rotate(order.begin(), order.begin() + round % order.size(), order.end());
            for (Start kind : order) {
                const double t = once(kind);
                if (t < 0) {
                    state.SkipWithError("a window was not shown");
                    return;
                }
                ms[static_cast<size_t>(kind)].push_back(t);
            }
        }
        const double bare = Median(ms[0]);
        const double noServer = Median(ms[1]);
        const double jack = Median(ms[2]);
        const double jackClient = Median(ms[3]);
        state.counters["bare_ms"] = bare;
        state.counters["no_server_ms"] = noServer;
        state.counters["jack_ms"] = jack;
        // The goal: under 20 ms.
        state.counters["jack_adds_ms"] = jack - noServer;
        // Of that, what a bare client pays on this server, and what is left to the program.
        state.counters["jack_client_ms"] = jackClient;
        state.counters["jack_adds_beyond_client_ms"] = jack - noServer - jackClient;
        state.counters["jack_over_no_server"] = jack / noServer;
        state.counters["no_server_over_bare"] = noServer / bare;
    }
}
BENCHMARK(BM_JackStartupToFirstRoomShown)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelvo::test
