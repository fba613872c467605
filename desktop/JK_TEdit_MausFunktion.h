#pragma once
// Base of every number field (TEdit = text field, MausFunktion = mouse function):
// pressing on it and dragging away changes the value, the faster the further the pointer
// goes; each derived field says what a change means. GUI thread only.
#include <QLineEdit>
#include <QString>

namespace zelvo {

class JK_TEdit_MausFunktion : public QLineEdit {
public:
    explicit JK_TEdit_MausFunktion(QWidget* owner);
    ~JK_TEdit_MausFunktion() override;

    // Applies a change to the value captured at the press and shows the result.
    virtual void ApplyDragDelta(int /*change*/) {}
    // Reads the current text into the base value.
    virtual void CaptureValue() {}

    bool Dragging() const { return dragging_; }

    static inline const QString kRangeSeparator = QStringLiteral(" ... ");

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

    void DragStart(int x, int y);
    void DragMove(int x, int y);
    void DragEnd();
    void FocusForTyping();
    void SelectAllText() { setSelection(0, 100); }

    int intBase_ = 0;
    double floatBase_ = 0.0;

private:
    int grabX_ = 0;
    int grabY_ = 0;
    bool dragging_ = false;
    bool cursorOverridden_ = false;
};

}  // namespace zelvo
