#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>

#include "EditorReach.h"
#include "ReceiveParameter.h"
#include "TableCurveView.h"
#include "TableEditScroller.h"
#include "TableEditorFixture.h"
#include "TableFiles.h"
#include "TableStore.h"

namespace zelvo::test {
namespace {

class TableEditorTest : public TableEditorFixture {
protected:
    void SetUp() override {
        TableEditorFixture::SetUp();
        std::filesystem::create_directories(tablesBase / "Tables" / "OriginalTablesProtected");
        std::filesystem::create_directories(tablesBase / "Tables" / "Sub");
    }
    // A table file whose true value i is i * factor.
    std::string WriteTable(const std::filesystem::path& relative, float factor) {
        Table t;
        for (int i = 0; i < kTableSize; ++i) {
            t.SetTrueValue(i, i * factor);
            t.SetScaled(i, ScaledFromTrue(i * factor));
        }
        EXPECT_TRUE(WriteTblFile(tablesBase / relative, t, "written"));
        return (tablesBase / relative).string();
    }
    // A drag on a row field: press, move by (dx, dy) with up negative, release.
    static void Drag(QWidget* w, int dx, int dy) {
        const QPointF start(5, 5), end(5 + dx, 5 + dy);
        QMouseEvent press(QEvent::MouseButtonPress, start, w->mapToGlobal(start), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, end, w->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, end, w->mapToGlobal(end), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &move);
        QCoreApplication::sendEvent(w, &release);
    }

    // A base folder of tables apart from the window's own.
    TempBaseFolder tablesFolder{"zelvo-tabled"};
    const std::filesystem::path tablesBase = tablesFolder.Path();
};

TEST_F(TableEditorTest, AtMostOneEditorPerTableAndItsUndoCopyStays) {
    table.name = "Bass";
    TTableEditor* e = Open(table);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(TTableEditor::EditorOf(table), e);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Table Edit: Bass"));
    EXPECT_EQ(e->size(), QSize(772, 710));
    Type(e, 5, "50");
    EXPECT_EQ(Open(table), e);  // only shown again
    EXPECT_EQ(Shown(e, 5), QStringLiteral("50"));
    Click(e->SpeedButton7);  // "Undo All Edits" goes back to the table as the editor found it
    EXPECT_EQ(table.Scaled(5), 5);

    Type(e, 5, "60");
    delete e;  // closing frees it
    EXPECT_EQ(TTableEditor::EditorOf(table), nullptr);
    TTableEditor* again = Open(table);
    ASSERT_NE(again, nullptr);
    Click(again->SpeedButton7);  // the new undo copy is the table as it is now
    EXPECT_EQ(table.Scaled(5), 60);
}

TEST_F(TableEditorTest, RequestByStoreIndexAndAnEmptyRequest) {
    desk->Engine().Tables = std::make_unique<TableStore>(dialogs);
    desk->Engine().Tables->LoadTablesFolder(tablesBase);  // no files: one default table
    TableEditRequest& r = desk->Engine().TableEditRequest;
    r.Table = nullptr;
    r.StoreIndex = 0;
    TTableEditor* e = TTableEditor::OpenRequested(desk.get(), *desk);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EditedTable, &desk->Engine().Tables->At(0));
    r.StoreIndex = 5;
    r.AllowSwitch = 1;
    EXPECT_EQ(TTableEditor::OpenRequested(desk.get(), *desk), nullptr);
    EXPECT_EQ(r.AllowSwitch, 0);  // spent although nothing was built
}

TEST_F(TableEditorTest, SwitchPermissionIsOneShotAndTheLinkedFlagFollows) {
    Table other;
    TTableEditor* e = Open(table, 0, 1, 1);
    EXPECT_EQ(desk->Engine().TableEditRequest.AllowSwitch, 0);
    ASSERT_NE(e->SpeedButton6, nullptr);
    EXPECT_EQ(e->SpeedButton6->text(), QStringLiteral("Switch Conversion Mode"));
    TTableEditor* later = Open(other);  // the permission is not inherited
    EXPECT_EQ(later->SpeedButton6, nullptr);

    int flag = 0;  // a Modifier slot's direction flag
    e->LinkedDirection = &flag;
    Click(e->SpeedButton6);
    EXPECT_EQ(e->Direction, 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(e->DirectionLabel->text(), QStringLiteral("Scaled Value  >> True Value"));
    Click(e->SpeedButton6);
    EXPECT_EQ(e->Direction, 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(e->DirectionLabel->text(), QStringLiteral("True Value >> Scaled Value"));
    EXPECT_EQ(e->Scroller->height(), e->height() - 60);
    delete later;
}

TEST_F(TableEditorTest, SwitchingRebuildsRowsAndKeepsValuesAndMarks) {
    TTableEditor* e = Open(table, 0, 0, 1);
    Click(e->SpeedButton3);
    Type(e, 40, "90");
    ASSERT_EQ(e->SupportPoint[40], 1);
    Click(e->SpeedButton6);
    EXPECT_EQ(Shown(e, 41), QStringLiteral("41"));  // emptied rows show their values again
    EXPECT_EQ(e->Rows[41]->OldText, QStringLiteral("41"));
    EXPECT_EQ(table.Scaled(40), 90);
    EXPECT_EQ(e->SupportPoint[40], 1);
    EXPECT_EQ(e->Building, 0);
}

// The Player's and Modifier's real-time control editors: subclasses in the second layout.
class RemoteEditor : public TTableEditor {
public:
    RemoteEditor(QWidget* owner, TZelvoDesktop& desktop)
        : TTableEditor(owner, desktop), parameter(desktop.Engine().TableEditRequest.RemoteParameter) {}
    AReceiveParameter* parameter;
};

TEST_F(TableEditorTest, RealTimeControlLayout) {
    desk->setWindowTitle(QStringLiteral("Player 1"));
    table.name = "PT_Player 3";
    AReceiveParameter p;
    TableEditRequest& r = desk->Engine().TableEditRequest;
    r.Table = &table;
    r.RemoteLayout = 1;
    r.RemoteParameter = &p;
    r.AllowSwitch = 1;
    TTableEditor* e = TTableEditor::OpenRequested(
        desk.get(), *desk, [](QWidget* owner, TZelvoDesktop& d) { return new RemoteEditor(owner, d); });
    r.RemoteLayout = 0;
    r.RemoteParameter = nullptr;
    ASSERT_NE(dynamic_cast<RemoteEditor*>(e), nullptr);
    EXPECT_EQ(dynamic_cast<RemoteEditor*>(e)->parameter, &p);
    EXPECT_EQ(TTableEditor::EditorOf(table), e);
    EXPECT_EQ(e->windowTitle(),
              QStringLiteral("Player Real Time Control Edit - Table: PT_Player 3  (from Player 1)"));
    EXPECT_EQ(e->width(), 1016);
    EXPECT_EQ(e->SpeedButton6, nullptr);
    EXPECT_EQ(e->SpeedButton2->geometry(), QRect(250, 62, 137, 25));
    EXPECT_EQ(e->Scroller->geometry().topLeft(), QPoint(410, 62));
    EXPECT_EQ(e->PaintBox1->pos(), QPoint(658, 54));
    EXPECT_EQ(e->DirectionLabel, nullptr);
    delete e;
    EXPECT_EQ(TTableEditor::EditorOf(table), nullptr);
}

TEST_F(TableEditorTest, TypedValuesAreRoundedIntoTheDisplayFormat) {
    const struct {
        int floatDisplay;
        const char* typed;
        const char* shown;
        float trueValue;
        int32_t scaled;
    } cases[] = {
        {0, "2.7", "3", 3.0f, 3},         {0, "-2.5", "-3", -3.0f, -3}, {1, "2.71828", "2.718", 2.718f, 3},
        {1, "-2.5", "-2.500", -2.5f, -3}, {1, "7", "7.000", 7.0f, 7},
    };
    for (const auto& c : cases) {
        Table t;
        TTableEditor* e = Open(t, c.floatDisplay);
        Type(e, 10, c.typed);
        EXPECT_EQ(Shown(e, 10).toStdString(), c.shown) << c.typed;
        EXPECT_EQ(t.TrueValue(10), c.trueValue) << c.typed;
        EXPECT_EQ(t.Scaled(10), c.scaled) << c.typed;
        delete e;
    }
}

TEST_F(TableEditorTest, SignsLettersAndEmptyRows) {
    TTableEditor* e = Open(table);
    Click(e->SpeedButton3);  // "Clear Table"
    Type(e, 40, "55");
    EXPECT_EQ(e->SupportPoint[40], 1);
    EXPECT_EQ(e->SupportValue[40], 55.0f);
    Type(e, 40, "+");  // empties the row and its mark
    EXPECT_EQ(Shown(e, 40), QString());
    EXPECT_EQ(e->SupportPoint[40], 0);
    EXPECT_EQ(table.Scaled(40), 55);  // the table keeps its value

    Type(e, 50, "-");
    EXPECT_EQ(table.Scaled(50), 50);
    EXPECT_EQ(table.TrueValue(50), 50.0f);

    Type(e, 60, "77");
    Type(e, 60, "abc");  // the message, then the text of the built row list
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Numbers please! I use the old value...");
    EXPECT_EQ(dialogs.shown[0].title, "Message");
    EXPECT_EQ(Shown(e, 60), QStringLiteral("60"));
    EXPECT_EQ(table.Scaled(60), 60);
    EXPECT_EQ(table.TrueValue(60), 60.0f);
}

// A refused text brings the row's old value back, and the row is no supporting point
// afterwards, also when a number typed into it before had made it one.
TEST_F(TableEditorTest, ARefusedTextBringsTheOldValueBackAsNoSupportPoint) {
    const struct {
        const char* what;
        const char* before;  // typed first, or nothing
        const char* refused;
        bool keyByKey;
    } cases[] = {
        {"pasted whole", nullptr, "\u00e99z", false},
        {"typed key by key", nullptr, "\u00e99z", true},
        {"after a typed number", "77", "abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Table t;
        TTableEditor* e = Open(t);
        Type(e, 90, "91");  // beside other inner rows showing text: a supporting point
        if (c.before != nullptr) {
            Type(e, 60, c.before);
            ASSERT_EQ(e->SupportPoint[60], 1);
        }
        dialogs.shown.clear();
        const QString refused = QString::fromUtf8(c.refused);
        if (c.keyByKey) {
            e->Rows[60]->setFocus();
            e->Rows[60]->selectAll();
            for (const QChar ch : refused) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QCoreApplication::sendEvent(e->Rows[60], &press);
            }
        } else {
            Type(e, 60, refused);
        }
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown.back().text, "Numbers please! I use the old value...");
        EXPECT_EQ(Shown(e, 60), QStringLiteral("60"));
        EXPECT_EQ(t.Scaled(60), 60);
        EXPECT_EQ(t.TrueValue(60), 60.0f);
        EXPECT_EQ(e->SupportPoint[60], 0);
        EXPECT_EQ(e->SupportPoint[90], 1);
        delete e;
    }
}

TEST_F(TableEditorTest, OnlyATypedRowBesideOtherInnerTextBecomesASupportPoint) {
    TTableEditor* e = Open(table);
    Click(e->SpeedButton3);
    Type(e, 0, "10");  // no inner row shows text
    EXPECT_EQ(e->SupportPoint[0], 0);
    Type(e, 90, "10");
    EXPECT_EQ(e->SupportPoint[90], 1);
}

TEST_F(TableEditorTest, DraggingARowCountsFromItsNumber) {
    TTableEditor* e = Open(table);
    Drag(e->Rows[10], 0, -30);  // 30 pixels up: +10
    EXPECT_EQ(Shown(e, 10), QStringLiteral("20"));
    EXPECT_EQ(table.Scaled(10), 20);
    Click(e->SpeedButton3);
    Drag(e->Rows[20], 40, 0);  // an empty row counts from its entry: 20 + 25
    EXPECT_EQ(table.Scaled(20), 45);
    delete e;

    TTableEditor* f = Open(table, 1);
    Drag(f->Rows[30], 0, -30);  // a tenth per step
    EXPECT_EQ(Shown(f, 30), QStringLiteral("31.000"));
    EXPECT_EQ(table.TrueValue(30), 31.0f);
}

TEST_F(TableEditorTest, ClearReverseAndUndo) {
    for (int i = 0; i < kTableSize; ++i) table.SetTrueValue(i, i * 0.5f);
    const auto values = TrueValues(table);
    const auto scaled = ScaledValues(table);
    TTableEditor* e = Open(table);
    Type(e, 64, "100");
    Click(e->SpeedButton3);
    for (int k = 1; k <= 126; ++k) EXPECT_EQ(Shown(e, k), QString()) << k;
    EXPECT_EQ(Shown(e, 0), QStringLiteral("0"));
    EXPECT_EQ(Shown(e, 127), QStringLiteral("127"));
    EXPECT_EQ(e->SupportPoint[64], 0);
    EXPECT_EQ(table.Scaled(64), 100);  // clearing changes no value

    Click(e->SpeedButton5);
    EXPECT_EQ(table.TrueValue(0), values[127]);
    EXPECT_EQ(table.Scaled(127), scaled[0]);
    EXPECT_EQ(Shown(e, 127), QStringLiteral("0"));
    Click(e->SpeedButton5);
    EXPECT_EQ(table.Scaled(64), 100);
    table.SetScaled(64, scaled[64]);
    table.SetTrueValue(64, values[64]);
    EXPECT_EQ(TrueValues(table), values);  // reversed twice: as before

    Type(e, 3, "9");
    Click(e->SpeedButton7);
    EXPECT_EQ(TrueValues(table), values);
    EXPECT_EQ(ScaledValues(table), scaled);
    EXPECT_EQ(e->SupportPoint, SupportMarks{});
    EXPECT_EQ(TTableEditor::EditorOf(table), e);
}

TEST_F(TableEditorTest, OpenTableNamesTheTableAfterItsFile) {
    const struct {
        std::filesystem::path file;
        const char* name;
    } cases[] = {
        {"Tables/Bass.tbl", "Bass"},
        {"Tables/OriginalTablesProtected/PT_Li 7.tbl", "PT_Li 7"},
        {"Tables/Sub/Soft.tbl", "Sub/Soft"},
    };
    TTableEditor* e = Open(table);
    for (const auto& c : cases) {
        dialogs.files.push_back(WriteTable(c.file, 2.0f));
        Click(e->SpeedButton9);
        EXPECT_EQ(table.name, c.name);
        EXPECT_EQ(e->windowTitle().toStdString(), std::string("Table Edit: ") + c.name);
        EXPECT_EQ(table.TrueValue(10), 20.0f);
        EXPECT_EQ(Shown(e, 10), QStringLiteral("20"));
        EXPECT_EQ(TTableEditor::EditorOf(table), e);
    }
    ASSERT_FALSE(dialogs.fileRequests.empty());
    EXPECT_EQ(dialogs.fileRequests[0].filter, "Table Files (*.tbl)|*.tbl");
    EXPECT_EQ(dialogs.fileRequests[0].defaultExtension, "tbl");
    EXPECT_TRUE(dialogs.shown.empty());

    Click(e->SpeedButton7);  // undo after opening: values and name as when the editor opened
    EXPECT_EQ(table.name, kDefaultTableName);
    EXPECT_EQ(table.TrueValue(10), 10.0f);
}

TEST_F(TableEditorTest, ABadFileIsRefusedAndChangesNothing) {
    table.name = "Keep";
    TTableEditor* e = Open(table);
    const std::string whole = WriteTable("Tables/Whole.tbl", 3.0f);
    std::filesystem::resize_file(whole, 1500);  // truncated
    dialogs.files.push_back(whole);
    Click(e->SpeedButton9);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Message");
    EXPECT_NE(dialogs.shown[0].text.find("Whole.tbl"), std::string::npos);
    EXPECT_EQ(table.name, "Keep");
    for (int i = 0; i < kTableSize; ++i) ASSERT_EQ(table.TrueValue(i), static_cast<float>(i));

    dialogs.files.push_back((tablesBase / "Tables" / "Missing.tbl").string());  // does not open: no message
    Click(e->SpeedButton9);
    Click(e->SpeedButton9);  // cancelled
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(table.name, "Keep");
}

TEST_F(TableEditorTest, SaveAsWritesTheTableFileAndKeepsTheName) {
    table.name = "Lead";
    for (int i = 0; i < kTableSize; ++i) table.SetTrueValue(i, 127.0f - i);
    TTableEditor* e = Open(table);
    const auto path = tablesBase / "Tables" / "Other.tbl";
    dialogs.files.push_back((tablesBase / "Tables" / "Other").string());  // the default extension is added
    Click(e->SpeedButton8);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].proposedName, "Lead.tbl");
    EXPECT_EQ(table.name, "Lead");
    ASSERT_EQ(std::filesystem::file_size(path), kTblFileBytes);
    Table back;
    std::string problem;
    ASSERT_EQ(OpenTblIntoTable(path, back, problem), TblOpenResult::Taken);
    EXPECT_EQ(TrueValues(back), TrueValues(table));
    EXPECT_EQ(ScaledValues(back), ScaledValues(table));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(bytes.c_str() + kTableBodyBytes), "Lead");

    dialogs.files.push_back((tablesBase / "NoSuchFolder" / "x.tbl").string());  // a failed save is reported
    Click(e->SpeedButton8);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("Can't save"), std::string::npos);

    std::filesystem::permissions(path, std::filesystem::perms(0444));  // refused for root too
    table.SetTrueValue(0, 5.0f);
    dialogs.files.push_back(path.string());
    Click(e->SpeedButton8);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_NE(dialogs.shown[1].text.find("read-only"), std::string::npos);
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), bytes);
}

TEST_F(TableEditorTest, RowListShowsIndexesHighestFirstAndTheRangeWords) {
    TTableEditor* e = Open(table, 1, 1);
    EXPECT_EQ(e->Rows[127]->geometry(), QRect(54, 35, 72, 18));
    EXPECT_EQ(e->Rows[0]->geometry(), QRect(54, 18 * 127 + 35, 72, 18));
    EXPECT_EQ(Shown(e, 3), QStringLiteral("3.000"));
    const auto labels = e->Scroller->Content()->findChildren<QLabel*>();
    auto at = [&](const QString& text) {
        for (QLabel* l : labels)
            if (l->text() == text) return l->pos();
        return QPoint(-1000, -1000);
    };
    EXPECT_EQ(at(QStringLiteral("highest")), QPoint(-7, 36));
    EXPECT_EQ(at(QStringLiteral("lowest")), QPoint(-7, 2322));
    EXPECT_EQ(at(QStringLiteral("(or lower)")), QPoint(55, 2347));
    EXPECT_EQ(at(QStringLiteral("126")).x(), 147);  // "value >> index"
}

// The table editor is 772 x 710 with its widgets fixed in place: a window less high cut off
// the lower rows of the list and the buttons' bottom, with nothing to scroll.
TEST_F(TableEditorTest, EveryControlIsReachableInASmallerWindow) {
    Table small;
    TTableEditor* e = Open(small, 0, 0, 1);
    ASSERT_NE(e, nullptr);
    ExpectOpensAtItsSize(*e, QSize(772, 710));
    ExpectOpensInsideTheScreen(*e);
    for (const QSize size : {QSize(800, 600), QSize(600, 400), QSize(772, 710)}) {
        SCOPED_TRACE(size.width());
        ExpectReachableAt(*e, size, {e->PaintBox1, e->Scroller, e->SpeedButton8});
    }
}

}  // namespace
}  // namespace zelvo::test
