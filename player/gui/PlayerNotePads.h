#pragma once
// The Player's note pads: the whole player's note behind the editor's "Player Info" and a
// track's note behind its panel's "Tr.Info". Each edits a text of the Player engine object
// (saved with the Player) and keeps its owner's open flag and button colour. GUI thread only.
#include <QCloseEvent>
#include <string>

#include "TNotizBlock.h"

namespace zelvo {

class DatPlayer;
class DatOnePlayerTrack;

// A pad that edits a text of the Player for an owner that keeps the flag, pad and button.
class PlayerTextPad : public TNotizBlock {
public:
    PlayerTextPad(TZelvoDesktop& desktop, NotePadOwner& owner, std::string& text, const QString& caption);
    ~PlayerTextPad() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void CopyTextToOwner();
    void LeaveOwner();

    NotePadOwner* owner_;
    std::string& text_;
};

// The whole player's pad (GanzerPlayer = whole player): edits DatPlayer::NoteText.
class TNotizBlockGanzerPlayer : public PlayerTextPad {
public:
    TNotizBlockGanzerPlayer(TZelvoDesktop& desktop, NotePadOwner& editor, DatPlayer& player,
                            const QString& moduleName);
};

// A track's pad: edits DatOnePlayerTrack::InfoText.
class TNotizBlockTrack : public PlayerTextPad {
public:
    TNotizBlockTrack(TZelvoDesktop& desktop, NotePadOwner& area, DatOnePlayerTrack& track);
};

}  // namespace zelvo
