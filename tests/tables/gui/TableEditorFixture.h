#pragma once
// A desktop with table editors opened through the request, as the openers do.
#include <QLineEdit>
#include <QToolButton>
#include <array>
#include <vector>

#include "DesktopFixture.h"
#include "TTableEditor.h"
#include "Table.h"
#include "TableZahlEingabe.h"

namespace zelvo::test {

class TableEditorFixture : public DesktopFixture {
protected:
    TTableEditor* Open(Table& t, int floatDisplay = 0, int direction = 0, int allowSwitch = 0) {
        TableEditRequest& r = desk->Engine().TableEditRequest;
        r.Table = &t;
        r.FloatDisplay = floatDisplay;
        r.Direction = direction;
        r.AllowSwitch = allowSwitch;
        return TTableEditor::OpenRequested(desk.get(), *desk);
    }
    static void Type(TTableEditor* e, int k, const QString& text) {
        e->Rows[static_cast<size_t>(k)]->setText(text);
    }
    static QString Shown(TTableEditor* e, int k) { return e->Rows[static_cast<size_t>(k)]->text(); }
    static void Click(QToolButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static std::vector<float> TrueValues(const Table& t) {
        std::vector<float> v;
        v.reserve(kTableSize);
        for (int i = 0; i < kTableSize; ++i) v.push_back(t.TrueValue(i));
        return v;
    }
    static std::vector<int32_t> ScaledValues(const Table& t) {
        std::vector<int32_t> v;
        v.reserve(kTableSize);
        for (int i = 0; i < kTableSize; ++i) v.push_back(t.Scaled(i));
        return v;
    }

    // Declared before the desktop goes in TearDown, so editors never outlive their tables.
    Table table;
};

}  // namespace zelvo::test
