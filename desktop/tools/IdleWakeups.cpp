// Starts the main window as the program does, with an In -> Out room, leaves it alone and
// counts how often the GUI thread's event loop wakes up. Prints the wakeups per second
// and what woke it: posted engine notifications, timers (by the object that owns them)
// and other events. Then plays one note and follows the In panel's output meter as it
// rises and falls back. Usage: zelvo_idle_wakeups [seconds, default 30]
#include <sys/syscall.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Connectors.h"
#include "GUIModul.h"
#include "Meter.h"
#include "QtGuiNotifier.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "ToolDesktop.h"

namespace {

// Counts every event delivered on the GUI thread while it is switched on.
class EventCounter : public QObject {
public:
    bool counting = false;
    int notifications = 0;
    QMap<QString, int> timers;  // by the class and name of the timer's owner
    QMap<int, int> others;      // by event type

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!counting) return false;
        if (e->type() == zelvo::NotificationEvent::EventType()) {
            ++notifications;
        } else if (e->type() == QEvent::Timer) {
            const QString owner =
                QString::fromLatin1(watched->metaObject()->className()) + " " + watched->objectName();
            ++timers[owner];
        } else if (e->type() != QEvent::MetaCall) {
            ++others[static_cast<int>(e->type())];
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (seconds <= 0) return 2;
    QApplication app(argc, argv);
    zelvo::test::ToolDesktop tool(ZELVO_ACCESSORIES_DIR, {"Zelvo2", "Synth A"});
    zelvo::TZelvoDesktop& desktop = tool.Desktop();
    if (!zelvo::test::ShowWithFirstRoom(desktop)) return 1;

    desktop.MenuItem(QStringLiteral("Audio/Midi In"))->trigger();
    desktop.MenuItem(QStringLiteral("Audio/Midi Out"))->trigger();
    zelvo::MidiModul::ConnectOutput(desktop.PanelOf(1)->Module(), desktop.PanelOf(2)->Module(),
                                    zelvo::kKindNotes, zelvo::kInputSignal, 0);
    desktop.ActiveRoom->RedrawAllWires();
    QTest::qWait(2000);  // start-up's own work settles

    EventCounter counter;
    int wakeups = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake,
                     [&] { wakeups += counter.counting ? 1 : 0; });
    app.installEventFilter(&counter);
    std::printf("GUI thread %ld, counting for %d s\n", static_cast<long>(::syscall(SYS_gettid)), seconds);
    std::fflush(stdout);
    counter.counting = true;
    // Counting stops before quitting, which closes the windows.
    QTimer::singleShot(seconds * 1000, &app, [&counter] {
        counter.counting = false;
        QCoreApplication::quit();
    });
    QApplication::exec();

    std::printf("wakeups: %d in %d s = %.2f per second\n", wakeups, seconds,
                static_cast<double>(wakeups) / seconds);
    std::printf("engine notifications: %d\n", counter.notifications);
    for (auto it = counter.timers.cbegin(); it != counter.timers.cend(); ++it)
        std::printf("timer events of %s: %d\n", qUtf8Printable(it.key()), it.value());
    for (auto it = counter.others.cbegin(); it != counter.others.cend(); ++it)
        std::printf("events of type %d: %d\n", it.key(), it.value());

    // The In panel's output meter shows what is played: it rises with the Note-On, holds
    // while the key is down and falls back after the Note-Off.
    const zelvo::Meter* meter = desktop.PanelOf(1)->MainOutput->LevelMeter();
    const auto follow = [meter](int ms) {
        int peak = 0;
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < ms) {
            QTest::qWait(20);
            peak = std::max(peak, meter->CurrentValue());
        }
        return peak;
    };
    desktop.Engine().MidiInCallback(0x90u | (60u << 8) | (100u << 16));
    const int held = follow(1000);
    desktop.Engine().MidiInCallback(0x80u | (60u << 8));
    follow(2000);
    std::printf("a played note: the In panel's meter rose to %d and fell back to %d\n", held,
                meter->CurrentValue());
    return 0;
}
