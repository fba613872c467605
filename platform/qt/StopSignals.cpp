#include "StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>

namespace zelvo {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

int stopPipe[2] = {-1, -1};
volatile sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int /*signal*/) {
    const int saved = errno;
    stopRequested = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(stopPipe[1], &byte, 1);
    errno = saved;
}

void ClosePipe() {
    for (int& fd : stopPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace

StopSignals::StopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        while (read(stopPipe[0], bytes, sizeof bytes) > 0) {
        }
        Stop();
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A second signal, while a hung shutdown is waited for, ends the program at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int s : kSignals) sigaction(s, &action, nullptr);
}

StopSignals::~StopSignals() {
    if (!notifier_) return;
    for (const int s : kSignals) signal(s, SIG_DFL);
    notifier_.reset();
    ClosePipe();
}

bool StopSignals::Requested() {
    return stopRequested != 0;
}

void StopSignals::EndModalLoops() {
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) break;
        popup->close();
    }
    // A message box with only Yes and No ignores a close, so a dialog is ended as a
    // rejection, which leaves its loop whatever buttons it has.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isModal()) continue;
        if (auto* d = qobject_cast<QDialog*>(w)) {
            d->done(QDialog::Rejected);
        } else {
            w->hide();
        }
    }
}

void StopSignals::Stop() {
    EndModalLoops();
    if (onStop_) onStop_();
    // Leaves every loop running now, once control is back in it. Before the main loop
    // runs this does nothing, and start-up looks at Requested() instead.
    QCoreApplication::exit(0);
}

}  // namespace zelvo
