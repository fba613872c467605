#include "PlayerNotePads.h"

#include <QAbstractButton>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"

namespace zelvo {

namespace {

// The Player's names and notes are stored as Latin-1 with CR LF line breaks.
QString ShownText(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

PlayerTextPad::PlayerTextPad(TZelvoDesktop& desktop, NotePadOwner& owner, std::string& text,
                             const QString& caption)
    : TNotizBlock(desktop), owner_(&owner), text_(text) {
    setWindowTitle(caption);
    SetMemoText(ShownText(text_));
    owner_->NotePadOpen = 1;
    owner_->NotePad = this;
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingText_) CopyTextToOwner();
    });
}

PlayerTextPad::~PlayerTextPad() {
    LeaveOwner();
}

void PlayerTextPad::closeEvent(QCloseEvent* e) {
    TNotizBlock::closeEvent(e);
    // The owner's button builds a new pad from now on, not this one on its way out.
    if (e->isAccepted()) LeaveOwner();
}

void PlayerTextPad::LeaveOwner() {
    if (owner_ == nullptr) return;
    owner_->NotePadOpen = 0;
    owner_->NotePad = nullptr;
    owner_ = nullptr;
}

void PlayerTextPad::CopyTextToOwner() {
    if (owner_ == nullptr) return;
    QString text = Memo1->toPlainText();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    text_ = text.toLatin1().toStdString();
    if (owner_->Button != nullptr) ColourNoteButton(*owner_->Button, !text_.empty());
}

TNotizBlockGanzerPlayer::TNotizBlockGanzerPlayer(TZelvoDesktop& desktop, NotePadOwner& editor,
                                                 DatPlayer& player, const QString& moduleName)
    : PlayerTextPad(desktop, editor, player.NoteText, QStringLiteral("Player Info ") + moduleName) {}

TNotizBlockTrack::TNotizBlockTrack(TZelvoDesktop& desktop, NotePadOwner& area, DatOnePlayerTrack& track)
    : PlayerTextPad(desktop, area, track.InfoText, QStringLiteral("Track Info ") + ShownText(track.Name)) {}

}  // namespace zelvo
