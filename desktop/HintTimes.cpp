#include "HintTimes.h"

#include <QApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QWidget>

namespace zelvo {

namespace {

// The application's own style, but a hint waits for nothing.
class HintStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Gives a widget that asks for its hint the program's time, unless it chose its own.
class HintDuration final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ToolTip && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->toolTipDuration() < 0) w->setToolTipDuration(kHintShownMs);
        }
        return false;
    }
};

}  // namespace

void SetHintTimes() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr || dynamic_cast<const HintStyle*>(QApplication::style()) != nullptr) return;
    QApplication::setStyle(new HintStyle(QApplication::style()->name()));
    app->installEventFilter(new HintDuration(app));
}

}  // namespace zelvo
