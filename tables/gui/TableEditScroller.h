#pragma once
// The scrolling row list of the table editor: 128 row fields, the top row index 127 and
// the bottom row index 0, two labels per row and the range words. GUI thread only.
#include <QScrollArea>

namespace zelvo {

class TTableEditor;

class TableEditScroller : public QScrollArea {
public:
    // Builds the rows into the editor's Rows, with the editor's direction and display.
    TableEditScroller(TTableEditor& editor, int left, int top, int height);

    QWidget* Content() const { return content_; }
    // Top of screen row i (0 = index 127) in the list.
    static int RowTop(int screenRow) { return 18 * screenRow + 35; }

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    QWidget* content_;
};

}  // namespace zelvo
