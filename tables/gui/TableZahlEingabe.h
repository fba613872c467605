#pragma once
// The number field of one table row (Zahl-Eingabe = number entry): typing or dragging
// changes the table entry of its index at once (the editor's change handler does the
// storing). GUI thread only.
#include "JK_TEdit_MausFunktion.h"

namespace zelvo {

class TTableEditor;

class TableZahlEingabe : public JK_TEdit_MausFunktion {
public:
    TableZahlEingabe(QWidget* parent, TTableEditor& editor, int index);

    // The drag starts from the number the row shows (from its entry when it is empty).
    void CaptureValue() override;
    void ApplyDragDelta(int change) override;

    const int Index;  // the table index 0..127 this row edits
    QString OldText;  // the text the row showed when the row list was built

protected:
    void mousePressEvent(QMouseEvent* e) override;
    // A row keeps what was typed: the editor has stored it already.
    void FieldExit() override {}

private:
    void TextChanged();

    TTableEditor& editor_;
};

}  // namespace zelvo
