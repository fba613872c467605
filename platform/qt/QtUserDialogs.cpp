#include "QtUserDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace zelvo {

QString QtUserDialogs::QtFilter(const std::string& filter) {
    // Pairs of "description|pattern"; Qt shows the description, which names the pattern.
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); i += 2) out << parts[i];
    return out.join(QStringLiteral(";;"));
}

DialogAnswer QtUserDialogs::MessageBox(const std::string& text, const std::string& title,
                                       DialogButtons buttons) {
    QMessageBox box(parent_);
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QString::fromStdString(title));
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
    switch (box.exec()) {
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

FileDialogResult Run(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    const bool accepted = dialog.exec() == QDialog::Accepted;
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
    QFileDialog dialog(parent_, QString::fromStdString(request.title), Start(request),
                       QtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Run(dialog, request);
}

FileDialogResult QtUserDialogs::SaveFile(const FileDialogRequest& request) {
    QFileDialog dialog(parent_, QString::fromStdString(request.title), Start(request),
                       QtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    return Run(dialog, request);
}

}  // namespace zelvo
