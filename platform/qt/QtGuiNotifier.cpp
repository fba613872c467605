/*
 * Queues notifications to the target as events of one registered Qt type.
 */
#include "QtGuiNotifier.h"

#include <QCoreApplication>

namespace zelvo {

QEvent::Type NotificationEvent::EventType() {
    // Registered once, even when threads race here.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void QtGuiNotifier::Post(const Notification& n) {
    // Qt's queue owns the event and deletes it.
    if (QObject* target = target_.load(std::memory_order_acquire))
        QCoreApplication::postEvent(target, new NotificationEvent(n));
}

}  // namespace zelvo
