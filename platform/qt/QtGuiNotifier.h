#pragma once
// Engine notifications posted to a GUI object through Qt's event queue: Post may be called
// from any engine thread but the audio callback; the event arrives on the GUI thread.
#include <QEvent>
#include <QObject>
#include <atomic>

#include "GuiNotifier.h"

namespace zelvo {

class NotificationEvent : public QEvent {
public:
    explicit NotificationEvent(const Notification& n) : QEvent(EventType()), notification(n) {}
    static QEvent::Type EventType();
    Notification notification;
};

class QtGuiNotifier final : public GuiNotifier {
public:
    // The target must outlive every engine thread that may post. A notification posted
    // while there is no target yet (the engine starts before the main window) is dropped.
    explicit QtGuiNotifier(QObject* target = nullptr) : target_(target) {}
    void SetTarget(QObject* target) { target_.store(target, std::memory_order_release); }
    void Post(const Notification& n) override;

private:
    std::atomic<QObject*> target_;
};

}  // namespace zelvo
