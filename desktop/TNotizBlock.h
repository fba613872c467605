#pragma once
// Note pads (Notizblock = note pad): a small window whose memo edits a text field of its
// owner, copying its whole text there on every change, so the text stays with the owner
// whether the pad is open or not. While a pad is the active window the main window's Ctrl
// shortcuts are off. GUI thread only.
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace zelvo {

class TZelvoDesktop;
class TSchnappschuss;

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
