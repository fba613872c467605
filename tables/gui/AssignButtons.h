#pragma once
// The buttons and labels of the assignment rows: the on/off button that registers a
// parameter for real-time control, and the button that opens its value table in the
// table editor. GUI thread only.
#include <QLabel>
#include <QToolButton>

namespace zelvo {

class AssContrScrollFrame;
class AReceiveParameter;
class Table;

// A caption of the assignment rows.
class AssignLabel : public QLabel {
public:
    // Width -1 keeps the automatic width.
    AssignLabel(QWidget* parent, int width, int top, int left, const QString& text);
};

// A row's on/off button: registers its parameter for real-time control (Knopf = button).
class AssignOnKnopf : public QToolButton {
public:
    AssignOnKnopf(AssContrScrollFrame* parent, int index);

    // Caption and font of the present state only (the Listener panel changes the state).
    void ShowState();
    int Index() const { return index_; }

private:
    void Click();
    AReceiveParameter* Parameter() const;

    AssContrScrollFrame* frame_;
    int index_;
};

// A row's button that opens its parameter's value table in the table editor.
class TableEditKnopf : public QToolButton {
public:
    TableEditKnopf(AssContrScrollFrame* parent, int index);

    int Index() const { return index_; }
    // The module's own table copy of this parameter, or null.
    Table* BoundTable() const;
    void Click();

private:
    AssContrScrollFrame* frame_;
    int index_;
};

}  // namespace zelvo
