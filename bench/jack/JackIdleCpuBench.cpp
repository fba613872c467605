// Idle CPU with the server running, nothing played: the program's engine with an In -> Out
// room on its JACK client, and the program itself with an In and an Out module, beside a
// minimal client with the same two MIDI ports whose process callback clears its output
// (the bare thru client: with nothing coming in, that is all it does).
// Each is a child process and all idle over the same seconds, taken in one-second windows;
// CPU is in % of one core from each process's CPU clock, and its JACK process thread's
// share from that thread's own time. Two minimal clients run, and how far apart they land
// shows the noise. Counters are medians over the windows. What to hope for: at most 1.3
// times the minimal client (the room alone), and the program at most 1.3 times the minimal
// client plus a bare Qt window (a QApplication showing one empty widget, also a child).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GracePeriod.h"
#include "JackBench.h"
#include "TempBaseFolder.h"
#include "UserDialogs.h"

#ifdef ZELVO_JACK_BENCH_DESKTOP
#include <QApplication>
#include <QMetaObject>
#include <QWidget>
#endif

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace zelvo::test {

namespace {

constexpr auto kSettle = std::chrono::milliseconds(1500);
constexpr auto kWindow = std::chrono::seconds(1);
constexpr int kWindows = 8;  // the counters are medians over them
constexpr const char* kJackThreadName = "jack-process";
constexpr const char* kMinimalName = "zelvo-idle-minimal";
// The room's and the program's clients: the second one gets a suffix from the server.
constexpr const char* kOwnOutputs = "^Zelvo2(-[0-9]+)?:midi_out$";

// A child process that lives as long as this object. Its stdin is a pipe: the bench's own
// children end when it closes; the program is sent SIGTERM.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::map<std::string, std::string>& extraEnv,
          const std::filesystem::path& dir, int stopSignal)
        : stopSignal_(stopSignal) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const size_t eq = entry.find('=');
            if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [k, v] : extraEnv) env[k] = v;
        std::vector<std::string> entries;
        entries.reserve(env.size());
        for (const auto& [k, v] : env) {
            std::string entry = k;
            entry += '=';
            entry += v;
            entries.push_back(std::move(entry));
        }
        std::vector<char*> envp;
        envp.reserve(entries.size() + 1);
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argStrings = args;
        std::vector<char*> argv;
        argv.reserve(argStrings.size() + 1);
        for (auto& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);

        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (stopSignal_ != 0)
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        lifeline_ = fds[1];
    }
    ~Child() {
        if (lifeline_ >= 0) close(lifeline_);
        if (!Running()) return;
        if (stopSignal_ != 0) kill(pid_, stopSignal_);
        if (!Ended(std::chrono::seconds(3))) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running() {
        if (pid_ <= 0) return false;
        if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
        pid_ = 0;
        return false;
    }

    // Nanoseconds of CPU the whole process has used, and its JACK process thread.
    std::optional<double> CpuNs() const {
        clockid_t clock{};
        timespec t{};
        if (pid_ <= 0 || clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &t) != 0)
            return std::nullopt;
        return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
    }
    std::optional<double> JackThreadNs() const {
        std::error_code ec;
        const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            if (name != kJackThreadName) continue;
            double ns = 0;
            if (std::ifstream(task.path() / "schedstat") >> ns) return ns;
        }
        return std::nullopt;
    }

private:
    bool Ended(std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (Running()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    pid_t pid_ = 0;
    int lifeline_ = -1;
    int stopSignal_ = 0;
};

size_t CountPorts(const JackMidiClient& finder, const std::string& pattern) {
    const char** ports = jack_get_ports(finder.Client(), pattern.c_str(), JACK_DEFAULT_MIDI_TYPE, 0);
    if (ports == nullptr) return 0;
    size_t n = 0;
    while (ports[n] != nullptr) ++n;
    jack_free(ports);
    return n;
}

// Every thread of process `pid` on the CPUs of `set`; threads it makes later inherit that.
void SetCpus(pid_t pid, const cpu_set_t& set) {
    if (pid <= 0) return;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        sched_setaffinity(std::stoi(task.path().filename().string()), sizeof set, &set);
}

// The CPUs this program may use, and the last of them alone.
cpu_set_t OwnCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) CPU_SET(0, &set);
    return set;
}
cpu_set_t LastCpu(const cpu_set_t& of) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int last = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &of)) last = cpu;
    CPU_SET(last, &set);
    return set;
}

std::unique_ptr<Child> BenchChild(const std::string& kind) {
    return std::make_unique<Child>(
        std::vector<std::string>{std::filesystem::read_symlink("/proc/self/exe").string(), kIdleChildFlag,
                                 kind},
        std::map<std::string, std::string>{}, std::filesystem::path(), 0);
}

// One child's CPU, window after window, in % of one core: the whole process and its JACK
// process thread.
class Watched {
public:
    explicit Watched(const Child& child) : child_(child) { Take(); }
    // Closes a window of `wallNs` and opens the next.
    void Window(double wallNs) {
        const std::optional<double> cpu = cpu_;
        const std::optional<double> jack = jack_;
        Take();
        if (cpu && cpu_) cpuPct.push_back(100 * (*cpu_ - *cpu) / wallNs);
        if (jack && jack_) jackPct.push_back(100 * (*jack_ - *jack) / wallNs);
    }
    std::vector<double> cpuPct;
    std::vector<double> jackPct;

private:
    void Take() {
        cpu_ = child_.CpuNs();
        jack_ = child_.JackThreadNs();
    }
    const Child& child_;
    std::optional<double> cpu_;
    std::optional<double> jack_;
};

// Each window's CPU of `w` over the mean of the two minimal clients'.
double MedianRatio(const Watched& w, const Watched& a, const Watched& b) {
    std::vector<double> r;
    for (size_t i = 0; i < w.cpuPct.size() && i < a.cpuPct.size() && i < b.cpuPct.size(); ++i) {
        const double reference = (a.cpuPct[i] + b.cpuPct[i]) / 2;
        if (reference > 0) r.push_back(w.cpuPct[i] / reference);
    }
    return Median(r);
}

void BM_JackIdleCpu(benchmark::State& state) {
    if (!HaveServer(state)) return;
    for (auto _ : state) {
        // Gone before the measure: a client of the parent would take part in every cycle.
        auto finder = std::make_unique<JackMidiClient>("zelvo-bench-idle-finder", false, false);
        // Two minimal clients: how far apart they land is the noise of the measure.
        auto minimalA = BenchChild("minimal");
        auto minimalB = BenchChild("minimal");
        auto room = BenchChild("room");
#ifdef ZELVO_JACK_BENCH_DESKTOP
        auto window = BenchChild("window");
#endif
        const bool childrenUp = WaitFor([&] {
            return CountPorts(*finder, std::string("^") + kMinimalName + "(-[0-9]+)?:out$") == 2 &&
                   CountPorts(*finder, kOwnOutputs) == 1;
        });
#ifdef ZELVO_PROGRAM
        ScriptedDialogs dialogs;
        TempBaseFolder base("zelvo-idle-bench");
        base.SeedAsInstalled(ZELVO_ACCESSORIES_DIR, dialogs);
        Child program(
            {ZELVO_PROGRAM},
            {{"QT_QPA_PLATFORM", "offscreen"}, {"ZELVO_START_MENU", "Audio/Midi In|Audio/Midi Out"}},
            base.Path(), SIGTERM);
        const bool programUp = WaitFor([&] { return CountPorts(*finder, kOwnOutputs) == 2; });
#else
        const bool programUp = true;
#endif
        if (!childrenUp || !programUp || !minimalA->Running() || !minimalB->Running() || !room->Running()) {
            state.SkipWithError("a child did not come up on the server");
            return;
        }
        finder.reset();
        // The server and the children share one CPU: a wake-up across CPUs costs a virtual
        // machine far more than the work of an idle cycle, and where the scheduler puts each
        // client would otherwise decide the result.
        const cpu_set_t all = OwnCpus();
        const cpu_set_t one = LastCpu(all);
        for (pid_t pid : {BenchServer::Pid(), minimalA->Pid(), minimalB->Pid(), room->Pid()})
            SetCpus(pid, one);
#ifdef ZELVO_JACK_BENCH_DESKTOP
        SetCpus(window->Pid(), one);
#endif
#ifdef ZELVO_PROGRAM
        SetCpus(program.Pid(), one);
#endif
        std::this_thread::sleep_for(kSettle);

        Watched a(*minimalA);
        Watched b(*minimalB);
        Watched r(*room);
#ifdef ZELVO_PROGRAM
        Watched p(program);
#endif
#ifdef ZELVO_JACK_BENCH_DESKTOP
        Watched win(*window);
#endif
        for (int w = 0; w < kWindows; ++w) {
            const auto start = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(kWindow);
            const double wall =
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
            a.Window(wall);
            b.Window(wall);
            r.Window(wall);
#ifdef ZELVO_PROGRAM
            p.Window(wall);
#endif
#ifdef ZELVO_JACK_BENCH_DESKTOP
            win.Window(wall);
#endif
        }

        SetCpus(BenchServer::Pid(), all);  // the other benchmarks' server as it was

        const double minimal = (Median(a.cpuPct) + Median(b.cpuPct)) / 2;
        state.counters["minimal_pct"] = minimal;
        state.counters["minimal_spread"] = std::abs(Median(a.cpuPct) - Median(b.cpuPct)) / minimal;
        state.counters["room_pct"] = Median(r.cpuPct);
        state.counters["room_jack_thread_pct"] = Median(r.jackPct);
        state.counters["room_other_threads_pct"] = Median(r.cpuPct) - Median(r.jackPct);
        state.counters["minimal_jack_thread_pct"] = (Median(a.jackPct) + Median(b.jackPct)) / 2;
        // The goal: at most 1.3.
        state.counters["room_over_minimal"] = MedianRatio(r, a, b);
#ifdef ZELVO_PROGRAM
        state.counters["program_pct"] = Median(p.cpuPct);
        state.counters["program_over_minimal"] = MedianRatio(p, a, b);
#endif
#ifdef ZELVO_JACK_BENCH_DESKTOP
        state.counters["window_pct"] = Median(win.cpuPct);
#ifdef ZELVO_PROGRAM
        // The goal for the program: at most 1.3.
        state.counters["program_over_minimal_and_window"] = Median(p.cpuPct) / (minimal + Median(win.cpuPct));
#endif
#endif
        state.counters["seconds"] = kWindows * std::chrono::duration<double>(kWindow).count();
    }
}
BENCHMARK(BM_JackIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#ifdef ZELVO_JACK_BENCH_DESKTOP
// A bare Qt window: what any Qt program costs idle, beside the minimal JACK client.
int RunBareWindow() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "zelvo-idle-window";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    window.show();
    // Until the parent closes the pipe (or goes).
    std::thread lifeline([&app] {
        for (;;) {
            char c = 0;
            const ssize_t n = read(STDIN_FILENO, &c, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        QMetaObject::invokeMethod(
            &app, [] { QApplication::quit(); }, Qt::QueuedConnection);
    });
    const int code = QApplication::exec();
    lifeline.join();
    return code;
}
#endif

int RunIdleChild(const std::string& kind) {
#ifdef ZELVO_JACK_BENCH_DESKTOP
    if (kind == "window") return RunBareWindow();
#endif
    std::unique_ptr<JackThruClient> minimal;
    std::unique_ptr<InToOutRoom> room;
    jack_client_t* client = nullptr;
    if (kind == "minimal") {
        minimal = std::make_unique<JackThruClient>(kMinimalName);
        if (minimal->Ok()) client = minimal->Client();
    } else if (kind == "room") {
        room = std::make_unique<InToOutRoom>();
        if (room->Client() != nullptr) client = room->Client()->Handle();
        // What building the room left to reclaim, as the program's GUI thread reclaims it
        // at its first meter refresh (this child has no GUI thread).
        GracePeriod::Instance().Synchronize();
    }
    if (client == nullptr) return 1;
    // Named so the parent finds its time among the threads.
    pthread_setname_np(jack_client_thread_id(client), kJackThreadName);
    // Until the parent closes the pipe (or goes).
    for (;;) {
        char c = 0;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    return 0;
}

}  // namespace zelvo::test
