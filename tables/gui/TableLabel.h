#pragma once
// A small centred label of the table editor's row list: row numbers, headings, range
// words. GUI thread only.
#include <QLabel>

namespace zelvo {

class TableLabel : public QLabel {
public:
    TableLabel(QWidget* parent, const QString& text, int left, int top, int width);
};

}  // namespace zelvo
