#include "TableZahlEingabe.h"

#include <QMouseEvent>
#include <cmath>

#include "NumberText.h"
#include "TTableEditor.h"

namespace zelvo {

TableZahlEingabe::TableZahlEingabe(QWidget* parent, TTableEditor& editor, int index)
    : JK_TEdit_MausFunktion(parent), Index(index), editor_(editor) {
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

void TableZahlEingabe::TextChanged() {
    editor_.RowTextChanged(*this);
}

void TableZahlEingabe::mousePressEvent(QMouseEvent* e) {
    // An empty row has no number to start from: it counts on from its table entry.
    if (text().isEmpty()) {
        floatBase_ = editor_.EditedTable->TrueValue(Index);
        intBase_ = editor_.EditedTable->Scaled(Index);
    }
    JK_TEdit_MausFunktion::mousePressEvent(e);
}

void TableZahlEingabe::CaptureValue() {
    if (editor_.FloatDisplay == 0) {
        JK_TEdit_MausFunktion::CaptureValue();
        return;
    }
    bool ok = false;
    const double v = text().toDouble(&ok);
    if (ok && std::isfinite(v)) floatBase_ = v;
}

void TableZahlEingabe::ApplyDragDelta(int change) {
    if (editor_.FloatDisplay == 0) {
        JK_TEdit_MausFunktion::ApplyDragDelta(change);  // within the int range
        return;
    }
    setText(QString::fromStdString(FormatFixed(floatBase_ + 0.1 * change, 3)));
}

}  // namespace zelvo
