#include "TableLabel.h"

namespace zelvo {

TableLabel::TableLabel(QWidget* parent, const QString& text, int left, int top, int width)
    : QLabel(text, parent) {
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setGeometry(left, top, width, sizeHint().height());
}

}  // namespace zelvo
