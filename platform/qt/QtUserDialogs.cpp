#include "QtUserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <QStringList>
#include <algorithm>

namespace zelvo {

namespace {
// Room a title bar keeps for its buttons and margins beside the title.
constexpr int kTitleBarButtons = 140;
}  // namespace

QPoint TopLeftInside(const QRect& frame, const QRect& area) {
    // A window larger than the screen shows its top left corner, where its title is.
    const int left = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int top = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return {left, top};
}

void PlaceCentred(QWidget& window, const QWidget* over) {
    const QWidget* anchor = over != nullptr && over->window()->isVisible() ? over->window() : nullptr;
    QScreen* screen = anchor != nullptr ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    QRect placed(QPoint(0, 0), frame.size());
    placed.moveCenter(anchor != nullptr ? anchor->frameGeometry().center() : area.center());
    window.move(TopLeftInside(placed, area));
}

namespace {
// Centres a dialog on its parent once it is shown.
class PlaceWhenShown final : public QObject {
public:
    PlaceWhenShown(QWidget& window, const QWidget* over) : QObject(&window), over_(over) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            QMetaObject::invokeMethod(
                this,
                [this, watched] {
                    if (auto* w = qobject_cast<QWidget*>(watched); w != nullptr && w->isVisible())
                        PlaceCentred(*w, over_);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<const QWidget> over_;
};
}  // namespace

void PlaceCentredWhenShown(QWidget& window, const QWidget* over) {
    window.installEventFilter(new PlaceWhenShown(window, over));
}

QString QtUserDialogs::QtFilter(const std::string& filter) {
    // Pairs of "description|pattern"; Qt shows the description, which names the pattern.
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); i += 2) out << parts[i];
    return out.join(QStringLiteral(";;"));
}

QWidget* QtUserDialogs::Owner() const {
    QWidget* owner = parent_;
    // Asked from another window of ours (an editor), the box belongs to it, so that the
    // answer gives the user back that window rather than bringing the main one forward.
    // Right after a box is answered no window is active until the window manager gives
    // the focus back: a dialog that follows it (a file dialog after "OK") belongs where
    // that box did.
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr) active = answered_;
    if (active != nullptr && active->isVisible() && qobject_cast<QDialog*>(active) == nullptr) owner = active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
            qobject_cast<QDialog*>(w) == nullptr)
            owner = w;
    return owner;
}

DialogAnswer QtUserDialogs::MessageBox(const std::string& text, const std::string& title,
                                       DialogButtons buttons) {
    if (stopping_) return DialogAnswer::Cancel;
    QWidget* owner = Owner();
    QMessageBox box(owner);
    PlaceCentredWhenShown(box, owner);
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QString::fromStdString(title));
    // A box sizes itself to its text; a short text would cut its title to a few letters.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int wanted = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    switch (buttons) {
        case DialogButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case DialogButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case DialogButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case DialogButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case DialogButtons::SaveDiscardCancel:
            box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Save);
            break;
    }
    const int answer = box.exec();
    answered_ = owner;
    if (stopping_) return DialogAnswer::Cancel;
    switch (answer) {
        case QMessageBox::Ok:
            return DialogAnswer::Ok;
        case QMessageBox::Yes:
            return DialogAnswer::Yes;
        case QMessageBox::No:
            return DialogAnswer::No;
        case QMessageBox::Save:
            return DialogAnswer::Save;
        case QMessageBox::Discard:
            return DialogAnswer::Discard;
        default:
            return DialogAnswer::Cancel;
    }
}

namespace {

QString Start(const FileDialogRequest& r) {
    return r.proposedName.empty() ? QString::fromStdString(r.initialFolder)
                                  : QString::fromStdString(r.StartName());
}

FileDialogResult Run(QFileDialog& dialog, const FileDialogRequest& request, const bool& stopping) {
    PlaceCentredWhenShown(dialog, dialog.parentWidget());
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (stopping) return {request.StartName(), true};
    const QStringList files = dialog.selectedFiles();
    const QString file = files.isEmpty() ? QString() : files.front();
    if (accepted && !file.isEmpty()) return {file.toStdString()};
    // Cancelled: the name the dialog holds now. With no name typed the dialog names its
    // folder, which is no file name: then it still holds the name it started with.
    if (file.isEmpty() || QFileInfo(file).isDir()) return {request.StartName(), true};
    return {file.toStdString(), true};
}

}  // namespace

FileDialogResult QtUserDialogs::OpenFile(const FileDialogRequest& request) {
    if (stopping_) return {request.StartName(), true};
    QWidget* owner = Owner();
    QFileDialog dialog(owner, QString::fromStdString(request.title), Start(request),
                       QtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const FileDialogResult result = Run(dialog, request, stopping_);
    answered_ = owner;
    return result;
}

FileDialogResult QtUserDialogs::SaveFile(const FileDialogRequest& request) {
    if (stopping_) return {request.StartName(), true};
    QWidget* owner = Owner();
    QFileDialog dialog(owner, QString::fromStdString(request.title), Start(request),
                       QtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const FileDialogResult result = Run(dialog, request, stopping_);
    answered_ = owner;
    return result;
}

}  // namespace zelvo
