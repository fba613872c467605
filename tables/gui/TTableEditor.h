#pragma once
// The table editor: one window per value table, editing it in place. 128 rows (one
// number field per index), a curve view, and buttons for supporting points, linear and
// curve interpolation, clearing, reversing, switching the conversion direction, undoing
// and opening / saving ".tbl" files. Openers hand it the table through the engine's
// TableEditRequest. The real-time control editors of the Player and the Modifier derive
// from it and use its second layout. GUI thread only; engine threads may read the edited
// table meanwhile (its values are atomics).
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "CurveFit.h"
#include "Table.h"

class QLabel;
class QToolButton;

namespace zelvo {

class TZelvoDesktop;
class UserDialogs;
struct FileDialogRequest;
class TableZahlEingabe;
class TableEditScroller;
class TableCurveView;

class TTableEditor : public QWidget {
public:
    // Builds the window from the request; the opener then records it as the table's
    // editor and shows it (OpenRequested does all of it).
    TTableEditor(QWidget* owner, TZelvoDesktop& desktop);
    ~TTableEditor() override;

    // The opener's part of the request: when the requested table has an editor, that one
    // is shown; otherwise a new one owned by `owner` is built, recorded as the table's
    // editor and shown. Null when the request names no table. The one-shot permission is spent.
    // The real-time control editors pass `build` to construct their own subclass.
    using Builder = std::function<TTableEditor*(QWidget* owner, TZelvoDesktop& desktop)>;
    static TTableEditor* OpenRequested(QWidget* owner, TZelvoDesktop& desktop, const Builder& build = {});
    // The table the request names, or null.
    static Table* RequestedTable(TZelvoDesktop& desktop);
    // The editor open on the table, or null. The editors keep this map themselves, by the
    // table's id, so the table points at no window.
    static TTableEditor* EditorOf(const Table& t);

    // --- buttons ---
    void SpeedButton2Click();  // "Edit Support Pts."
    void Button2Click();       // "Clear Table"
    void Button5Click();       // "Undo All Edits"
    void SpeedButton1Click();  // "Curve Interpolation"
    void Button1Click();       // "Linear Interpolation"
    void SpeedButton6Click();  // "Switch Conversion Mode"
    void Button3Click();       // "Reverse True Val. Entries"
    void SpeedButton9Click();  // "Open Table"
    void Button4Click();       // "Save As..."

    // The change handler of every row field.
    void RowTextChanged(TableZahlEingabe& row);
    // Stores the number the row shows; false (with a message, the row emptied) when it is none.
    bool StoreRowValue(TableZahlEingabe& row);
    void ShowRangeLabels();
    // Draws the curve view afresh.
    void RedrawTable();
    // Draws the picture into the curve bitmap and shows the bitmap.
    void DrawFitCurve();
    // The picture of the table as it stands, on any raster.
    void DrawPicture(TableRaster& r) const;
    // Sets row k's text from the table (while Building, so nothing is stored).
    void RefillRow(int k);
    void RefillAllRows();

    // Building is 1 while the program fills rows; the scope puts back what it found, so
    // an operation that ends early leaves it as it was.
    class BuildingScope {
    public:
        explicit BuildingScope(TTableEditor& e) : e_(e), saved_(e.Building) { e_.Building = 1; }
        ~BuildingScope() { e_.Building = saved_; }
        BuildingScope(const BuildingScope&) = delete;
        BuildingScope& operator=(const BuildingScope&) = delete;

    private:
        TTableEditor& e_;
        int saved_;
    };

    Table* EditedTable = nullptr;  // not owned
    int FloatDisplay = 0;
    int Direction = 0;
    int* LinkedDirection = nullptr;  // an opener's direction flag kept in step, or null
    Table UndoCopy;
    std::array<TableZahlEingabe*, kTableSize> Rows{};
    SupportMarks SupportPoint{};
    std::array<float, kTableSize> SupportValue{};
    int Building = 0;
    int RemoteLayout = 0;
    CurveFit Fit;  // the curve-fit state and the curve bitmap

    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;  // null unless the opener allowed switching
    QToolButton* SpeedButton7 = nullptr;
    QToolButton* SpeedButton8 = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    TableCurveView* PaintBox1 = nullptr;
    // What the window scrolls when it is smaller than its widgets; they are built on it.
    QWidget* Page = nullptr;
    TableEditScroller* Scroller = nullptr;
    QLabel* DirectionLabel = nullptr;

protected:
    TZelvoDesktop& Desktop() const { return desktop_; }
    UserDialogs& Dialogs() const;

private:
    QToolButton* MakeButton(const QString& caption, int top, void (TTableEditor::*handler)());
    void SetCaptionFromName();
    bool AnySupportPoint() const;
    bool AnyInnerRowShowsText() const;
    void EmptyRowsThatAreNoSupportPoints();
    // Straight lines through every row that shows text, from index 0 up; false when a
    // row's text is no number (the operation stops there).
    bool StraightLinePrefill();
    // The report of the finished fit: the error, -1 to use the curve, -2 to keep the lines.
    int ReportFit();
    std::string TablesFolder() const;
    // A file dialog for table files, opening on the tables folder.
    FileDialogRequest TableFileRequest() const;

    TZelvoDesktop& desktop_;
    std::unique_ptr<Table> ownTable_;  // only when the request named no table
    StableId editedTableId_ = 0;       // the map entry to remove, without looking at the table
};

}  // namespace zelvo
