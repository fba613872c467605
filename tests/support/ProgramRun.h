#pragma once
// The real program, started as a user starts it: in a base folder of its own, on the
// offscreen platform, naming each window it opens on its stderr (ZELVO_REPORT_WINDOWS), so
// a test knows when a message box or dialog is up. Every wait is bounded, and a program
// still running when the test is done is killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TimingDisturbance.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace zelvo::test {

// The real program run as a child process, every wait bounded, killed when the test ends.
class ProgramRun {
public:
    using Ms = std::chrono::milliseconds;

    // `environment` adds to the test's own environment or replaces its entries.
    ProgramRun(const std::filesystem::path& program, const std::filesystem::path& base,
               const std::map<std::string, std::string>& environment) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const size_t eq = entry.find('=');
            if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        env["QT_QPA_PLATFORM"] = "offscreen";
        env["ZELVO_REPORT_WINDOWS"] = "1";
        for (const auto& [k, v] : environment) env[k] = v;
        std::vector<std::string> entries;
        entries.reserve(env.size());
        // NOLINTNEXTLINE(performance-inefficient-string-concatenation): once per started program
        for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
        std::vector<char*> envp;
        envp.reserve(entries.size() + 1);
        for (auto& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string exe = program.string();
        const std::string dir = base.string();
        char* argv[] = {exe.data(), nullptr};

        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls between fork and exec.
            dup2(fds[1], STDERR_FILENO);
            const int null = open("/dev/null", O_RDONLY);
            if (null >= 0) dup2(null, STDIN_FILENO);
            if (chdir(dir.c_str()) != 0) _exit(126);
            execve(exe.c_str(), argv, envp.data());
            _exit(127);
        }
        close(fds[1]);
        err_ = fds[0];
        if (pid_ < 0) pid_ = 0;
    }
    ~ProgramRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) close(err_);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Started() const { return pid_ > 0 || status_.has_value(); }

    // Waits until a line of its stderr holds `text`; false when the bound passed or the
    // program ended first.
    bool WaitForLine(const std::string& text, Ms bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (Count(text) == 0) {
            if (!Running()) {
                while (Read(Ms(0))) {
                }
                return Count(text) > 0;
            }
            if (std::chrono::steady_clock::now() > end) return false;
            Read(Ms(20));
        }
        return true;
    }

    void Signal(int signal) {
        signalled_ = std::chrono::steady_clock::now();
        if (pid_ > 0) kill(pid_, signal);
    }

    // Its exit status (128 + the signal when a signal ended it), or nothing while it still
    // runs when the bound has passed. A bound that only a hang reaches leaves how long the
    // end took to StopTook.
    std::optional<int> WaitForExit(Ms bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (Running()) {
            if (std::chrono::steady_clock::now() > end) return std::nullopt;
            Read(Ms(5));
        }
        // The rest of what it wrote.
        while (Read(Ms(0))) {
        }
        return status_;
    }

    int Count(const std::string& text) const {
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&text](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }
    size_t LineCount() const { return lines_.size(); }
    const std::vector<std::string>& Lines() const { return lines_; }
    std::string Log() const {
        std::string all;
        for (const auto& l : lines_) all += l + "\n";
        return all + partial_;
    }

    // From the last signal to the end seen (every 5 ms while waiting for it).
    Ms StopTook() const { return std::chrono::duration_cast<Ms>(ended_ - signalled_); }

    // Not yet ended; takes its exit status when it has.
    bool Running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        ended_ = std::chrono::steady_clock::now();
        pid_ = 0;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }

private:
    // Takes what the program wrote, waiting up to `wait` for it; false when nothing came.
    bool Read(Ms wait) {
        if (err_ < 0) return false;
        pollfd p{err_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(err_, buffer, sizeof buffer);
        if (n <= 0) return false;
        partial_.append(buffer, static_cast<size_t>(n));
        for (size_t at = partial_.find('\n'); at != std::string::npos; at = partial_.find('\n')) {
            lines_.push_back(partial_.substr(0, at));
            partial_.erase(0, at + 1);
        }
        return true;
    }

    pid_t pid_ = 0;
    int err_ = -1;
    std::chrono::steady_clock::time_point signalled_;
    std::chrono::steady_clock::time_point ended_;
    std::optional<int> status_;
    std::vector<std::string> lines_;
    std::string partial_;
};

// A program asked to stop ended within `bound`; where the machine held the test's threads
// back, how long it took is not checked, and the output says so.
inline void ExpectStoppedWithin(const ProgramRun& run, std::chrono::milliseconds bound) {
    if (TimingToCheck(run.StopTook() <= bound, "the end within its bound", 0)) {
        EXPECT_LE(run.StopTook().count(), bound.count()) << "ms from the signal to the end\n" << run.Log();
    }
}

}  // namespace zelvo::test
