#include "TableZahlEingabe.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "NumberText.h"
#include "TTableEditor.h"

namespace zelvo {

TableZahlEingabe::TableZahlEingabe(QWidget* parent, TTableEditor& editor, int index)
    : JK_TEdit_MausFunktion(parent), Index(index), editor_(editor) {
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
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
    bool ok = false;
    if (editor_.FloatDisplay != 0) {
        const double v = text().toDouble(&ok);
        if (ok && std::isfinite(v)) floatBase_ = v;
    } else {
        const int v = text().toInt(&ok);
        if (ok) intBase_ = v;
    }
}

void TableZahlEingabe::ApplyDragDelta(int change) {
    if (editor_.FloatDisplay != 0) {
        setText(QString::fromStdString(FormatFixed(floatBase_ + 0.1 * change, 3)));
    } else {
        const long long v =
            std::clamp<long long>(static_cast<long long>(intBase_) + change, INT32_MIN, INT32_MAX);
        setText(QString::number(v));
    }
}

}  // namespace zelvo
