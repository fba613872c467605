// Opens a table editor as an opener does, draws a curve through two supporting points and
// saves a picture of the screen: for looking at the editor under a virtual X server.
// Usage: zelvo_table_screenshot out.png
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "TTableEditor.h"
#include "TZelvoDesktop.h"
#include "TableZahlEingabe.h"
#include "ToolDesktop.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QApplication app(argc, argv);
    zelvo::test::ToolDesktop tool(ZELVO_ACCESSORIES_DIR, {"Zelvo2"});
    zelvo::TZelvoDesktop& desktop = tool.Desktop();
    if (!zelvo::test::ShowWithFirstRoom(desktop)) return 1;

    zelvo::Table table;
    zelvo::TableEditRequest& r = desktop.Engine().TableEditRequest;
    r.Table = &table;
    zelvo::TTableEditor* e = zelvo::TTableEditor::OpenRequested(&desktop, desktop);
    if (e == nullptr) return 1;
    QTest::mouseClick(e->SpeedButton3, Qt::LeftButton);  // clear: only supporting points remain
    e->Rows[30]->setText(QStringLiteral("60"));
    e->Rows[90]->setText(QStringLiteral("110"));
    QTest::mouseClick(e->SpeedButton1, Qt::LeftButton);  // curve interpolation
    e->move(20, 20);
    e->raise();
    QTest::qWait(300);
    qInfo("editor: %dx%d, caption \"%s\"", e->width(), e->height(), qUtf8Printable(e->windowTitle()));
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool ok = shot.save(QString::fromLocal8Bit(argv[1]));
    delete e;  // before the table it edits
    return ok ? 0 : 1;
}
