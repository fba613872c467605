// The program: with the desktop built, the application and its main window; without it,
// nothing to run yet.
#ifdef ZELVO_WITH_GUI
#include <QApplication>

#include "Clock.h"
#include "QtUserDialogs.h"
#include "Random.h"
#include "TZelvoDesktop.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    zelvo::Random::SeedFromClock();
    zelvo::SystemClock clock;
    zelvo::QtUserDialogs dialogs;
    zelvo::TZelvoDesktop::Options options;
    options.clock = &clock;
    options.dialogs = &dialogs;
    zelvo::TZelvoDesktop desktop(options);
    dialogs.SetParent(&desktop);
    desktop.show();
    return app.exec();
}
#else
int main() {
    return 0;
}
#endif
