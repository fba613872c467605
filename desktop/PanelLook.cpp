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
    // A refresh shows hundreds of buttons mostly unchanged: font and palette are set only
    // when they differ, as resolving them against the parent's is what costs.
    const QFont f = PanelFont(pointSize, bold);
    if (!b->testAttribute(Qt::WA_SetFont) || b->font() != f) b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, ToQColor(colour));
    if (!b->testAttribute(Qt::WA_SetPalette) || p != b->palette() ||
        p.resolveMask() != b->palette().resolveMask())
        b->setPalette(p);
}

}  // namespace zelvo
