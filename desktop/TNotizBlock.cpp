#include "TNotizBlock.h"

#include <QAbstractButton>
#include <QEvent>
#include <QVBoxLayout>

#include "EditorWindow.h"
#include "StoredText.h"
#include "TColor.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"

namespace zelvo {

NotePadOwner::~NotePadOwner() {
    delete NotePad;
}

TNotizBlock* ShowNotePad(NotePadOwner& owner, const std::function<void()>& makePad) {
    if (owner.NotePadOpen == 0 || owner.NotePad == nullptr)
        makePad();
    else
        BringNotePadToFront(*owner.NotePad);
    return owner.NotePad;
}

void BringNotePadToFront(TNotizBlock& pad) {
    pad.show();
    pad.raise();
    pad.activateWindow();
}

void ColourNoteButton(QAbstractButton& button, bool noteKept) {
    const QColor colour = noteKept ? ToQColor(kRed) : QColor(Qt::black);
    if (button.palette().color(QPalette::ButtonText) == colour) return;
    QPalette pal = button.palette();
    pal.setColor(QPalette::ButtonText, colour);
    button.setPalette(pal);
}

TNotizBlock::TNotizBlock(TZelvoDesktop& desktop) : QWidget(nullptr, Qt::Window), desktop_(desktop) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);  // the program ends with its main window
    setWindowTitle(QStringLiteral("Notes"));
    resize(246, 337);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(this);
    layout->addWidget(Memo1);
    new StoredTextGuard(*Memo1);  // notes are stored as 8-bit text
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(pal);
    QFont f = Memo1->font();
    f.setFamily(kPanelFontFamily);
    f.setPixelSize(16);
    Memo1->setFont(f);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(false);  // the tab key types a tab
    KeepOnScreenWhenShown(*this);
    show();
    desktop_.TypingInNotePad = 1;
}

TNotizBlock::~TNotizBlock() {
    desktop_.TypingInNotePad = 0;
}

bool TNotizBlock::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) desktop_.TypingInNotePad = 1;
    if (e->type() == QEvent::WindowDeactivate) desktop_.TypingInNotePad = 0;
    return QWidget::event(e);
}

void TNotizBlock::SetMemoText(const QString& text) {
    settingText_ = true;
    Memo1->setPlainText(text);
    settingText_ = false;
}

TNotizBlockSnap::TNotizBlockSnap(TSchnappschuss* room) : TNotizBlock(room->Desktop()), room_(room) {
    SetMemoText(room_->RoomNote);
    room_->NotePadOpen = 1;
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingText_) CopyTextToOwner();
    });
}

TNotizBlockSnap::~TNotizBlockSnap() {
    // Looked up once: each use of the guarded pointer looks again, and may find it gone.
    TSchnappschuss* room = room_.data();
    if (room == nullptr) return;
    room->NotePadOpen = 0;
    room->notePad_ = nullptr;
}

void TNotizBlockSnap::CopyTextToOwner() {
    if (room_ == nullptr) return;
    // The note keeps the line breaks of the stored notes.
    QString text = Memo1->toPlainText();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    room_->RoomNote = text;
    room_->UpdateNoteButton();
}

void TNotizBlockSnap::ShowOwnerText() {
    if (room_ != nullptr) SetMemoText(room_->RoomNote);
}

}  // namespace zelvo
