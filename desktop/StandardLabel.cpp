#include "StandardLabel.h"

#include "TColor.h"

namespace zelvo {

StandardLabel::StandardLabel(QWidget* owner, const QString& caption, int left, int top, int width,
                             int fontSize)
    : QLabel(caption, owner) {
    move(left, top);
    QFont f = owner->font();
    f.setPointSize(fontSize);
    f.setFamily(kPanelFontFamily);
    setFont(f);
    adjustSize();
    if (width != -1) resize(width, height());
    show();
}

}  // namespace zelvo
