#pragma once
// A plain caption on panels and dialogs. GUI thread only.
#include <QLabel>

namespace zelvo {

class StandardLabel : public QLabel {
public:
    // Width -1 keeps the automatic width.
    StandardLabel(QWidget* owner, const QString& caption, int left, int top, int width, int fontSize);
};

}  // namespace zelvo
