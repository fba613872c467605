#pragma once
// Real modal dialogs in tests: message boxes and file dialogs of the program's own Qt
// layer, driven while they wait in their own event loop, with a bounded wait.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "QtUserDialogs.h"
#include "UserDialogs.h"

namespace zelvo::test {

// Scripted until `real` is set (start-up reports need no one to answer them), then the
// program's real dialogs, counted.
class SwitchedDialogs final : public UserDialogs {
public:
    explicit SwitchedDialogs(ScriptedDialogs& scripted) : scripted_(scripted) {}
    DialogAnswer MessageBox(const std::string& text, const std::string& title,
                            DialogButtons buttons) override {
        if (!real) return scripted_.MessageBox(text, title, buttons);
        ++opened;
        return qt.MessageBox(text, title, buttons);
    }
    FileDialogResult OpenFile(const FileDialogRequest& request) override {
        if (!real) return scripted_.OpenFile(request);
        ++opened;
        return qt.OpenFile(request);
    }
    FileDialogResult SaveFile(const FileDialogRequest& request) override {
        if (!real) return scripted_.SaveFile(request);
        ++opened;
        return qt.SaveFile(request);
    }

    bool real = false;
    int opened = 0;  // real dialogs shown so far
    QtUserDialogs qt;

private:
    ScriptedDialogs& scripted_;
};

// What a modal dialog run showed.
struct ModalRun {
    int dialogsSeen = 0;    // modal dialogs handed to the action
    bool timedOut = false;  // a dialog was still open at the deadline, or none appeared
};

// Runs `open`, which is to show a modal dialog and wait in it. Each modal dialog that
// appears is handed to `act` once, which is to close it. Whatever is still open at the
// deadline is closed, and the run says so, so a dialog that does not close, or a second
// one opened from inside `act`, fails the test instead of hanging it. A watchdog of its
// own does this, since a timer does not fire again while its own handler waits.
inline ModalRun WhileModal(const std::function<void()>& open, const std::function<void(QDialog&)>& act,
                           int deadlineMs = 5000) {
    ModalRun run;
    QElapsedTimer clock;
    clock.start();
    QWidget* handled = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr || modal == handled || clock.elapsed() > deadlineMs) return;
        handled = modal;
        ++run.dialogsSeen;
        act(*modal);
    });
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (clock.elapsed() <= deadlineMs) return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            run.timedOut = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    poll.start(10);
    watchdog.start(50);
    open();
    poll.stop();
    watchdog.stop();
    if (run.dialogsSeen == 0) run.timedOut = true;
    return run;
}

}  // namespace zelvo::test
