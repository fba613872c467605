#pragma once
// The player editor: one window per Player with a panel per track in a scroll box, and the
// row of controls for the whole player (its Active switch, "New Track", "Open Trackfile",
// "Player Info"). The Player reaches it through PlayerEditorView, on the GUI thread only.
#include <QWidget>
#include <array>

#include "ChordsWidgets.h"
#include "DatPlayer.h"
#include "PlayerView.h"
#include "TNotizBlock.h"

namespace zelvo {

class AktivKnopf;
class DatOnePlayerTrack;
class DatPlayer;
class EditPAKnopf;
class EinSpurFeld;
class GUIPlayer;
class PlayerEditRemoteButton;
class TZelvoDesktop;
class TPlayerEdit;

inline constexpr TColor kPlayerEditScrollerColour = 0x460200;
inline constexpr int kPlayerEditScrollerWidth = 1007;
// The track panels keep the width drawn for that scroller, whatever the window's width.
inline constexpr int kTrackPanelLeft = 5;
inline constexpr int kTrackPanelWidth = kPlayerEditScrollerWidth - 35;
inline constexpr int kTrackPanelsTop = 12;
inline constexpr int kTrackPanelsGap = 10;

// The scroll box of the track panels: slot i holds the panel of track i.
class PlayerEditScroller : public ChordsScroller {
public:
    PlayerEditScroller(TPlayerEdit* owner, int left, int top, int height);

    void CreateTrackPanels();
    void CreateTrackPanel(int index, int top);
    // Panels 12 pixels from the top and 10 apart, scrolled to the top.
    void ArrangeTrackFields();
    // The slot of a track's panel; -1 when it has none.
    int SlotOf(const DatOnePlayerTrack* track) const;

    // Slot i = the panel of DatPlayer::Tracks[i]; the slot after the last panel is null.
    std::array<EinSpurFeld*, kMaxPlayerTracks + 1> Panels{};
    TPlayerEdit* Editor;
};

// The player editor window of one Player (T = window).
class TPlayerEdit : public QWidget, public PlayerEditorView {
public:
    // Opens on the owner's Player; it frees itself when closed and goes with the panel.
    TPlayerEdit(GUIPlayer* owner, TZelvoDesktop& desktop);
    ~TPlayerEdit() override;

    // The scroll box's bottom stays 40 pixels above the window's; it is as wide as the window.
    void FitScroller();
    // The buttons of the whole player.
    void NewTrackClick();
    void OpenTrackfileClick();
    void PlayerInfoClick();
    // A track's panel made at the end of the list and every panel arranged.
    void ShowNewTrack(DatOnePlayerTrack* track);

    // --- PlayerEditorView ---
    void TrackGoing(DatOnePlayerTrack* track) override;
    void TracksChanged() override;
    void AlgorithmAreaClosed(DatOnePlayerTrack* track) override;
    void RefreshAfterRemote() override;
    void ShowActiveState() override;
    void PlayerGoing() override;

    TZelvoDesktop& Desktop() const { return desktop_; }
    GUIPlayer* Panel() const { return panel_; }

    AktivKnopf* ActiveButton = nullptr;
    PlayerEditRemoteButton* GlobalActiveButton = nullptr;
    DatPlayer* Player = nullptr;
    PlayerEditScroller* Scroller = nullptr;
    EditPAKnopf* PlayerInfoButton = nullptr;
    EditPAKnopf* NewTrackButton = nullptr;
    EditPAKnopf* OpenTrackfileButton = nullptr;
    NotePadOwner PlayerNotePad;  // "Player Info"

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Leaves the Player: it no longer reaches this window.
    void LeavePlayer();

    TZelvoDesktop& desktop_;
    GUIPlayer* panel_;
};

}  // namespace zelvo
