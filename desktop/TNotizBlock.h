#pragma once
// Note pads (Notizblock = note pad): a small window whose memo edits a text field of its
// owner, copying its whole text there on every change, so the text stays with the owner
// whether the pad is open or not. While a pad is the active window the main window's Ctrl
// shortcuts are off. GUI thread only.
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace zelvo {

class TZelvoDesktop;
class TSchnappschuss;
class TNotizBlock;

// What the owner of a pad keeps (a room has its own fields): the pad sets and clears the
// flag and the reference, and colours the button.
struct NotePadOwner {
    NotePadOwner() = default;
    NotePadOwner(const NotePadOwner&) = delete;
    NotePadOwner& operator=(const NotePadOwner&) = delete;
    ~NotePadOwner();  // its open pad would write into it: the pad goes first

    int NotePadOpen = 0;  // 1 while its pad is open
    TNotizBlock* NotePad = nullptr;
    QPointer<QAbstractButton> Button;  // red while a note is kept, else black
};

// The owner's button: builds a pad with makePad when none is open, else brings the open one
// to the front. Returns the pad.
TNotizBlock* ShowNotePad(NotePadOwner& owner, const std::function<void()>& makePad);
void BringNotePadToFront(TNotizBlock& pad);
// The font of a pad's button: red while a note is kept, black while it is empty.
void ColourNoteButton(QAbstractButton& button, bool noteKept);

// A note pad window.
class TNotizBlock : public QWidget {
public:
    // A window of its own (so that it can be the active window); its owner destroys it
    // with itself, and a pad whose owner has gone writes nowhere.
    explicit TNotizBlock(TZelvoDesktop& desktop);
    ~TNotizBlock() override;

    QPlainTextEdit* Memo1 = nullptr;

protected:
    bool event(QEvent* e) override;
    // Shows a text without it counting as typed.
    void SetMemoText(const QString& text);
    bool settingText_ = false;

private:
    TZelvoDesktop& desktop_;
};

// The room's pad (Snap = of a TSchnappschuss, a room): edits the room's note behind its
// "INFO" button.
class TNotizBlockSnap : public TNotizBlock {
public:
    explicit TNotizBlockSnap(TSchnappschuss* room);
    ~TNotizBlockSnap() override;  // the room's pad is closed

    // The memo's text into the room's note (saving does this first).
    void CopyTextToOwner();
    // The room's note into the memo, after the room file added to it.
    void ShowOwnerText();

private:
    QPointer<TSchnappschuss> room_;
};

}  // namespace zelvo
