#include "PlayerNotePads.h"

#include <QAbstractButton>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "StoredText.h"

namespace zelvo {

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
    // Stored with CR LF line breaks.
    QString text = Memo1->toPlainText();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    text_ = StoredText(text);
    if (owner_->Button != nullptr) ColourNoteButton(*owner_->Button, !text_.empty());
}

TNotizBlockGanzerPlayer::TNotizBlockGanzerPlayer(TZelvoDesktop& desktop, NotePadOwner& editor,
                                                 DatPlayer& player, const QString& moduleName)
    : PlayerTextPad(desktop, editor, player.NoteText, QStringLiteral("Player Info ") + moduleName) {}

TNotizBlockTrack::TNotizBlockTrack(TZelvoDesktop& desktop, NotePadOwner& area, DatOnePlayerTrack& track)
    : PlayerTextPad(desktop, area, track.InfoText, QStringLiteral("Track Info ") + ShownText(track.Name)) {}

}  // namespace zelvo
