#pragma once
// Drives the one modal dialog a call opens, with a bounded wait: a polling timer acts on
// the expected dialog once it is up, and records a failure and closes every modal still
// up when the dialog does not appear, does not close after the action, or another modal
// opens over it. The call under test then returns instead of waiting for a user forever.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

namespace zelvo::test {

// Waits a bounded time for a modal dialog, acts on it once, and fails instead of hanging.
template <class Dialog>
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(Dialog&)> act,
                         std::chrono::milliseconds wait = std::chrono::seconds(20))
        : act_(std::move(act)), waitMs_(wait.count()) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
        since_.start();
        poll_.start(10);
    }
    ~ModalDriver() {
        poll_.stop();
        if (!acted_ && !gaveUp_) ADD_FAILURE() << "no dialog was opened";
    }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

private:
    void Poll() {
        QWidget* up = QApplication::activeModalWidget();
        if (!acted_) {
            if (auto* d = qobject_cast<Dialog*>(up)) {
                acted_ = true;
                dialog_ = d;
                since_.restart();
                // Queued, so that a modal the action opens leaves this timer free to fail it.
                QMetaObject::invokeMethod(
                    d, [this, d] { act_(*d); }, Qt::QueuedConnection);
            } else if (since_.elapsed() > waitMs_) {
                GiveUp("the dialog did not appear", up);
            }
            return;
        }
        if (up == nullptr) {
            poll_.stop();  // closed; the call is returning
        } else if (up != static_cast<QWidget*>(dialog_.data())) {
            GiveUp("another modal opened over the dialog", up);
        } else if (since_.elapsed() > waitMs_) {
            GiveUp("the dialog stayed open after the action", up);
        }
    }

    void GiveUp(const char* what, QWidget* up) {
        ADD_FAILURE() << what << " within " << waitMs_ << " ms" << Describe(up);
        gaveUp_ = true;
        poll_.stop();
        // Innermost first; each closed modal's loop returns to the one below it.
        for (int guard = 0; guard < 16; ++guard) {
            QWidget* w = QApplication::activeModalWidget();
            if (w == nullptr) break;
            if (auto* d = qobject_cast<QDialog*>(w)) {
                d->reject();
            } else {
                w->close();
            }
        }
    }

    static std::string Describe(QWidget* w) {
        if (w == nullptr) return "; no modal was up";
        std::string s = std::string("; up: ") + w->metaObject()->className() + " \"" +
                        w->windowTitle().toStdString() + "\"";
        if (auto* box = qobject_cast<QMessageBox*>(w)) s += " saying \"" + box->text().toStdString() + "\"";
        return s;
    }

    std::function<void(Dialog&)> act_;
    qint64 waitMs_;
    QTimer poll_;
    QElapsedTimer since_;
    QPointer<Dialog> dialog_;
    bool acted_ = false;
    bool gaveUp_ = false;
};

}  // namespace zelvo::test
