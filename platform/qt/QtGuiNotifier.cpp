#include "QtGuiNotifier.h"

#include <QCoreApplication>

namespace zelvo {

QEvent::Type NotificationEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void QtGuiNotifier::Post(const Notification& n) {
    QCoreApplication::postEvent(target_, new NotificationEvent(n));
}

}  // namespace zelvo
