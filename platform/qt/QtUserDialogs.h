#pragma once
// Message boxes and file dialogs on Qt widgets, with the texts and titles as given, and
// where the program's windows appear. GUI thread only.
#include <QPointer>
#include <QWidget>

#include "UserDialogs.h"

namespace zelvo {

// Where a frame of that size and place has its top left corner once moved into `area`: as
// near as it is, and where it is larger, showing its top left corner (its title).
QPoint TopLeftInside(const QRect& frame, const QRect& area);
// Moves a window (its frame) to the centre of `over`'s window, or of the screen when there
// is none or it is hidden, then into the screen's available area wherever it would reach
// beyond it.
void PlaceCentred(QWidget& window, const QWidget* over);
// The same each time the window is shown, once it has its size and frame (a dialog sizes
// itself as it is shown).
void PlaceCentredWhenShown(QWidget& window, const QWidget* over);

class QtUserDialogs final : public UserDialogs {
public:
    void SetParent(QWidget* parent) { parent_ = parent; }
    DialogAnswer MessageBox(const std::string& text, const std::string& title,
                            DialogButtons buttons) override;
    FileDialogResult OpenFile(const FileDialogRequest& request) override;
    FileDialogResult SaveFile(const FileDialogRequest& request) override;

    // "Room Files (*.room)|*.room" becomes "Room Files (*.room)".
    static QString QtFilter(const std::string& filter);

    // The program is ending: from now on no dialog waits for a user. Each returns at once
    // as cancelled (a message box answers Cancel, a file dialog holds its start name), and
    // so does one that is open now once its loop has been ended.
    void Stop() { stopping_ = true; }
    bool Stopping() const { return stopping_; }

    // The window a new box or dialog belongs to: a shown window that stays on top of the
    // others (the settings dialog), else the active window (or, while none is, the window
    // of the box answered last), else the main window. A window manager keeps a
    // box above its owner, so the box is not hidden behind a window that stays on top.
    QWidget* Owner() const;

private:
    QPointer<QWidget> parent_;
    QPointer<QWidget> answered_;  // the window the last answered box or dialog belonged to
    bool stopping_ = false;
};

}  // namespace zelvo
