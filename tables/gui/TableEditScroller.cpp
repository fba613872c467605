#include "TableEditScroller.h"

#include "WheelStep.h"

#include <QScrollBar>
#include <QWheelEvent>

#include "TTableEditor.h"
#include "TableLabel.h"
#include "TableZahlEingabe.h"

namespace zelvo {

namespace {
constexpr int kWidth = 223;
constexpr int kContentHeight = 2370;  // below the "(or lower)" word
}  // namespace

TableEditScroller::TableEditScroller(TTableEditor& editor, int left, int top, int height)
    : QScrollArea(editor.Page), content_(new QWidget) {
    setGeometry(left, top, kWidth, height);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    content_->setAutoFillBackground(true);
    content_->setPalette(pal);
    content_->resize(kWidth - verticalScrollBar()->sizeHint().width() - 2 * frameWidth(), kContentHeight);

    const bool floats = editor.FloatDisplay != 0;
    {
        TTableEditor::BuildingScope building(editor);
        for (int i = 0; i < kTableSize; ++i) {
            auto* row = new TableZahlEingabe(content_, editor, 127 - i);
            row->setGeometry(floats ? 54 : 60, RowTop(i), floats ? 72 : 60, 18);
            editor.Rows[static_cast<size_t>(127 - i)] = row;
            editor.RefillRow(127 - i);
            row->OldText = row->text();
        }
    }
    for (int i = 0; i < kTableSize; ++i) {
        const QString number = QString::number(127 - i);
        const int labelTop = 18 * i + 37;
        if (editor.Direction == 1) {
            new TableLabel(content_, QStringLiteral(">>"), 120, labelTop, 30);
            new TableLabel(content_, number, 147, labelTop, 30);
        } else {
            new TableLabel(content_, number, 0, labelTop, 30);
            new TableLabel(content_, QStringLiteral(">>"), 30, labelTop, 30);
        }
    }
    setWidget(content_);
}

void TableEditScroller::wheelEvent(QWheelEvent* e) {
    ScrollOneStep(this, e);
}

}  // namespace zelvo
