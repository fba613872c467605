#pragma once
// Base of every number field (TEdit = text field, MausFunktion = mouse function):
// pressing on it and dragging away changes the value, the faster the further the pointer
// goes. It holds the field's integer limits, the range check and the width rule of typed
// integers, and the last accepted text that comes back when the field is left; each
// derived field says what the user's edit means. Showing a value never stores it: only the
// user's edit does. GUI thread only.
#include <QLineEdit>
#include <QString>
#include <climits>

class QFocusEvent;

namespace zelvo {

class JK_TEdit_MausFunktion : public QLineEdit {
public:
    // `min` and `max` are inclusive; a field without limits keeps the whole int range.
    explicit JK_TEdit_MausFunktion(QWidget* owner, int min = INT_MIN, int max = INT_MAX);
    ~JK_TEdit_MausFunktion() override;

    // Applies a change to the value captured at the press and shows the result; an
    // integer field shows the captured value moved by the change, within the limits.
    virtual void ApplyDragDelta(int change);
    // Reads the current text into the base value; text that is no number keeps it.
    virtual void CaptureValue();

    // Shows a value held elsewhere (the engine's, which a controller may have changed): it
    // becomes the text and the last accepted text, and the field's copy shows it too; the
    // edit handler does not run, so nothing is stored.
    void Show(const QString& text);
    // True while Show puts its text in: a copy kept in step shows it as well instead of
    // taking it as typed.
    bool Showing() const { return showing_; }
    // Sets the text alone: no edit handler, no copy, the last accepted text kept.
    void ShowText(const QString& text);
    // Puts in a text as the user's typing does: the edit handler runs, also when the field
    // shows that text already.
    void TypeText(const QString& text);

    bool Dragging() const { return dragging_; }
    int Min() const { return min_; }
    int Max() const { return max_; }
    const QString& LastAcceptedText() const { return lastAcceptedText_; }

    // "min ... max", as the tool tips show a range.
    static QString RangeText(int from, int to);
    // The text with a "+" before a positive number when the field shows its sign.
    QString SignedText(const QString& text) const;

    // 1: positive values show a leading "+" (a real-time control editor's copy of a field).
    int PlusSign = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // Leaving for another control of the window is leaving the field; switching to another
    // window or a popup is not.
    void focusOutEvent(QFocusEvent* e) override;

    // Connects what the user's edit means: typing, keys, dragging, and the texts the field's
    // own rules set in answer to it. It never runs for Show or ShowText.
    template <class Handler>
    void OnEdit(Handler handler) {
        connect(this, &QLineEdit::textChanged, this, [this, handler] {
            if (!showing_) handler();
        });
    }
    // What Show does after the text: a field bound to a real-time parameter keeps the other
    // control of that parameter (the panel's field or the editor's copy) in step.
    virtual void ShowCopies() {}

    // What leaving the field does: the last accepted text comes back.
    virtual void FieldExit();
    // The integer a text stands for; false for text that is no number.
    virtual bool ValueOfText(const QString& text, int& value) const;

    bool InRange(long long v) const { return v >= min_ && v <= max_; }
    int Clamped(long long v) const;
    // Checks the typed text: a number within the limits is accepted, puts its value in
    // `value` and becomes the last accepted text; anything else gives way to that text. The
    // width rule follows either way.
    bool AcceptTyped(int& value);
    // Narrow for limits of two digits, wider for three, else as wide as the text.
    void ApplyWidthRule();

    void DragStart(int x, int y);
    void DragMove(int x, int y);
    void DragEnd();
    void FocusForTyping();
    void SelectAllText() { setSelection(0, 100); }
    void SetMax(int max) { max_ = max; }

    const int min_;
    int max_;  // a voice-count field moves its melody field's maximum
    QString lastAcceptedText_;
    int intBase_ = 0;
    double floatBase_ = 0.0;

private:
    int grabX_ = 0;
    int grabY_ = 0;
    bool dragging_ = false;
    bool cursorOverridden_ = false;
    bool showing_ = false;
};

}  // namespace zelvo
