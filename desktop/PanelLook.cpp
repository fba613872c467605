#include "PanelLook.h"

#include <QPalette>
#include <QToolButton>

namespace zelvo {

QFont PanelFont(int pointSize, bool bold) {
    QFont f(QString::fromLatin1(kPanelFontFamily));
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

void FillBackground(QWidget* w, TColor colour) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ToQColor(colour));
    w->setPalette(p);
}

void ShowButtonLook(QToolButton* b, const QString& caption, TColor colour, int pointSize, bool bold) {
    b->setText(caption);
    b->setFont(PanelFont(pointSize, bold));
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, ToQColor(colour));
    b->setPalette(p);
}

}  // namespace zelvo
