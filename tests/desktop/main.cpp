// One QApplication for the whole test program, on the offscreen platform, with a fixed
// locale so number texts read the same on every machine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    // The offscreen screen is as large as the virtual screen the window-manager tests use
    // (scripts/with-window-manager.sh), so that every editor opens at its full size there;
    // its own default is 800 x 600.
    std::string screenFile;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        screenFile =
            QDir::temp()
                .filePath(QStringLiteral("zelvo-offscreen-%1.json").arg(QCoreApplication::applicationPid()))
                .toStdString();
        std::ofstream(screenFile)
            << R"({"screens": [{"name": "OffscreenScreen", "width": 1280, "height": 1024}]})";
        qputenv("QT_QPA_PLATFORM",
                QByteArray("offscreen:configfile=") + QByteArray::fromStdString(screenFile));
    }
    QApplication app(argc, argv);
    if (!screenFile.empty()) std::remove(screenFile.c_str());
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
