#pragma once
// What the JACK benchmarks share: the server they run on, the program's engine with an
// In -> Out room on its JACK client, and the bare same-cycle thru client beside it, both
// fed by one sender in the same cycles so the machine's noise falls on both alike.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "JackMidiClient.h"
#include "JackRig.h"
#include "PrivateJackServer.h"

namespace zelvo::test {

// The benchmark program started again as the child that idles on the server (see
// JackIdleCpuBench.cpp): `--idle-child minimal|room`.
inline constexpr const char* kIdleChildFlag = "--idle-child";
int RunIdleChild(const std::string& kind);

// Uses the server JACK_DEFAULT_SERVER names, or starts a private dummy server and stops it
// when the program ends. Children inherit the server's name.
class BenchServer {
public:
    static bool Ready() { return Get().ready_; }
    // The server's process when this program started it, else 0.
    static pid_t Pid() {
        if (!Get().own_) return 0;
        pid_t pid = 0;
        std::ifstream(Get().State() / "jackd.pid") >> pid;
        return pid;
    }

private:
    static BenchServer& Get() {
        static BenchServer server;
        return server;
    }

    BenchServer() {
        setenv("JACK_NO_START_SERVER", "1", 1);  // NOLINT(concurrency-mt-unsafe): no thread yet
        if (std::getenv("JACK_DEFAULT_SERVER") != nullptr && JackServerAnswers()) {
            ready_ = true;
            return;
        }
        own_ = std::make_unique<PrivateJackServer>("bench-" + std::to_string(getpid()));
        if (!own_->Start()) return;
        // NOLINTNEXTLINE(concurrency-mt-unsafe): no thread yet
        setenv("JACK_DEFAULT_SERVER", own_->Name().c_str(), 1);
        ready_ = JackServerAnswers();
    }
    ~BenchServer() {
        if (!own_) return;
        const std::filesystem::path state = State();
        own_.reset();  // stops it
        std::error_code ignored;
        std::filesystem::remove_all(state, ignored);
    }
    // Where the test script keeps the server's process id and log.
    std::filesystem::path State() const { return std::filesystem::path("/tmp") / own_->Name(); }

    bool ready_ = false;
    std::unique_ptr<PrivateJackServer> own_;
};

// The middle of the values, -1 for none.
inline double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// False (and the benchmark skipped) when no server could be had.
inline bool HaveServer(benchmark::State& state) {
    if (BenchServer::Ready()) return true;
    state.SkipWithError("no JACK server could be started");
    return false;
}

// The program's engine on its JACK client with the room In -> Out: JackRig's room without
// its Thru.
struct InToOutRoom {
    JackRig rig;

    InToOutRoom() {
        ZelvoEngine& e = rig.Engine();
        MidiModul* in = nullptr;
        MidiModul* out = nullptr;
        for (int n = e.ModuleCount(); n >= 1; --n) {
            MidiModul* m = e.Module(n);
            if (m->type == kTypeThru) {
                e.DeleteModule(n);
            } else if (m->type == kTypeIn) {
                in = m;
            } else if (m->type == kTypeOut) {
                out = m;
            }
        }
        if (in != nullptr && out != nullptr) MidiModul::ConnectOutput(in, out, kKindNotes, kInputSignal, 0);
    }
    JackClient* Client() const { return rig.devices.Client(); }
};

// One sender playing into the program's room and into the bare thru client at once, and a
// receiver behind each.
struct SideBySide {
    InToOutRoom room;
    JackThruClient thru{"zelvo-bench-thru"};
    JackMidiClient sender{"zelvo-bench-sender", true, false};
    JackMidiClient fromProgram{"zelvo-bench-from-program", false, true, 40000};
    JackMidiClient fromThru{"zelvo-bench-from-thru", false, true, 40000};
    std::string error;

    SideBySide() {
        JackClient* program = room.Client();
        if (program == nullptr || !thru.Ok() || !sender.Ok() || !fromProgram.Ok() || !fromThru.Ok()) {
            error = "a client did not start";
            return;
        }
        const std::string out = sender.OutputPort();
        if (!sender.Connect(out, program->InputPortName()) || !sender.Connect(out, thru.InputPort()) ||
            !fromProgram.Connect(program->OutputPortName(), fromProgram.InputPort()) ||
            !fromThru.Connect(thru.OutputPort(), fromThru.InputPort()))
            error = "could not connect the clients";
    }
    bool Ok() const { return error.empty(); }
};

}  // namespace zelvo::test
