#include "QtUserDialogs.h"

#include <QFileDialog>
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
    }
    switch (box.exec()) {
        case QMessageBox::Ok:
            return DialogAnswer::Ok;
        case QMessageBox::Yes:
            return DialogAnswer::Yes;
        case QMessageBox::No:
            return DialogAnswer::No;
        default:
            return DialogAnswer::Cancel;
    }
}

namespace {
QString Start(const FileDialogRequest& r) {
    QString dir = QString::fromStdString(r.initialFolder);
    if (!r.proposedName.empty()) {
        if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
        dir += QString::fromStdString(r.proposedName);
    }
    return dir;
}
}  // namespace

std::string QtUserDialogs::OpenFile(const FileDialogRequest& request) {
    return QFileDialog::getOpenFileName(parent_, QString::fromStdString(request.title), Start(request),
                                        QtFilter(request.filter))
        .toStdString();
}

std::string QtUserDialogs::SaveFile(const FileDialogRequest& request) {
    QFileDialog dialog(parent_, QString::fromStdString(request.title), Start(request),
                       QtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace zelvo
