#pragma once
// The panel of one Player track in the player editor (Ein = one, Spur = track, Feld =
// field): its outputs and levels, variation, phrasing, following, play algorithm, name and
// command buttons; collapsed to one line or expanded; with its chord voices as compact rows
// or as the full chord area with the chord settings. Dragging it reorders the tracks.
// GUI thread only.
#include <QComboBox>
#include <QLabel>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "EinSpurFeldRows.h"
#include "PlayerEditWidgets.h"
#include "PlayerEditorRules.h"
#include "PlayerView.h"
#include "TNotizBlock.h"

namespace zelvo {

class DatOnePlayerTrack;
class EinChordSettingsFeld;
class EinPlayAlgEditFeld;
class JK_TEdit_MausFunktion;
class Meter;
class MTLoopDefine;
class PlayerEditRemoteButton;
class PlayerEditScroller;
class PlayerReceiveParameter;
class UserDialogs;
class TPlayerEdit;

// The controls of one row of vertical interval limits between two adjacent chord voices
// (Grafik = display, vertikale Wuensche = vertical wishes). Not a control itself.
class GrafikVertikaleWuensche {
public:
    GrafikVertikaleWuensche(EinSpurFeld* panel, int top, int pair);
    ~GrafikVertikaleWuensche();  // destroys its controls
    GrafikVertikaleWuensche(const GrafikVertikaleWuensche&) = delete;
    GrafikVertikaleWuensche& operator=(const GrafikVertikaleWuensche&) = delete;

    PlayerEditorTEdit* MaxField = nullptr;
    PlayerEditorTEdit* MinField = nullptr;
    QLabel* Arrow = nullptr;
    QLabel* MinLabel = nullptr;
    QLabel* MaxLabel = nullptr;
    QLabel* Title = nullptr;
    PlayerEditRemoteButton* MinButton = nullptr;
    PlayerEditRemoteButton* MaxButton = nullptr;
};

// The panel of one Player track in the player editor (Spur = track, Feld = field).
class EinSpurFeld : public QLabel, public TrackPanelView {
public:
    EinSpurFeld(PlayerEditScroller* scroller, DatOnePlayerTrack* track, int top);
    ~EinSpurFeld() override;

    TPlayerEdit* Editor() const;
    DatOnePlayerTrack* Track() const { return track_; }

    // Reordering by dragging (the captions in its boxes pass their mouse on here).
    void PanelMouseDown(int globalY);
    void PanelMouseMove(int globalY);
    void PanelMouseUp();

    // The activity-link list.
    void FillFollowList();
    void FollowChange(int item);
    // Opens the algorithm area; a shown chord area is rebuilt below it unless told not to.
    void OpenAlgorithmEditor(bool rebuildChordArea = true);
    // The command buttons' actions ("Chords", "Copy", "Delete", "Save", "Tr.Info").
    void ChordsClick();
    void CopyClick();
    void DeleteClick();
    void SaveClick();
    void TrackInfoClick();

    // Layout and the chord display.
    void ShiftMainRow(int dy);
    void ClearChordArea();
    void ShowCollapsedRow();
    void ShowExpandedRow();
    void PlaceOutputButtons(bool collapsed);
    int BuildCompactChordRows(bool expanded);
    void BuildChordArea();
    void BuildChordSettings(int top);
    void MuteOrderChange(int item);
    // "Edit Track"/"Collapse Track" pressed down (expand) or released (collapse).
    void Expand();
    void Collapse();

    // Everything a Mode recall or a remote change may have moved, shown anew.
    void RefreshFromTrack() override;

    static inline const QString VoiceLetters = QStringLiteral("ABCDEFGHIKLMNOPQRSTUVWXYZ");

    int DragStart = 0;
    int DragIndex = 0;
    std::array<PriorityBar*, 5> PriorityBars{};
    int CollapsedHeight = 24;
    int ExpandedHeight = 145;
    int MainRowOffset = 0;

    EditPAKnopf* ChordsButton = nullptr;
    EditPAKnopf* CopyButton = nullptr;
    EditPAKnopf* DeleteButton = nullptr;
    EditPAKnopf* InfoButton = nullptr;
    EditPAKnopf* SaveButton = nullptr;
    EditPAKnopf* AlgorithmButton = nullptr;
    PlayerEditButton* EditTrackButton = nullptr;
    QComboBox* AlgorithmCombo = nullptr;
    QComboBox* FollowCombo = nullptr;
    FollowList Follow;  // item -> track index, 200 entries
    EinChordSettingsFeld* OutBox = nullptr;
    EinChordSettingsFeld* VariationBox = nullptr;
    EinChordSettingsFeld* LinkBox = nullptr;
    EinChordSettingsFeld* PhrasingBox = nullptr;
    EinChordSettingsFeld* AlgorithmBox = nullptr;
    EinChordSettingsFeld* QuickBox = nullptr;
    EinPlayAlgEditFeld* AlgorithmArea = nullptr;
    TrackNameMemo* NameMemo = nullptr;
    PlayerEditLabel* NameLabel = nullptr;
    PlayerEditLabel* LetterLabel = nullptr;
    NotePadOwner TrackNotePad;  // "Tr.Info"
    // The number fields in creation order (a Mode recall's refresh walks them).
    std::vector<JK_TEdit_MausFunktion*> EditFields;
    PlayerEditButton* SoloButton = nullptr;
    PlayerEditButton* MuteButton = nullptr;
    PlayerEditButton* WaitButton = nullptr;  // "Cont."/"Wait"
    std::array<PlayerEditButton*, 3> ModeButtons{};
    std::array<Meter*, 3> Meters{};                        // MIDI, Pb/Ct., audio
    std::array<PlayerEditLabel*, 3> HeaderLabels{};        // "Midi", "Pb/Ct.", "Audio" of the collapsed row
    std::array<ChordsSetbutton*, 3> OutputToggles{};       // MIDI, Pb/Ct., audio on
    std::array<ChordsSetbutton*, 3> IndivOutputToggles{};  // MIDI, Pb/Ct., audio individual
    std::array<ChordsSetbutton*, 3> RepeatToggles{};       // repeat velocity, pitch, length
    // The chord area.
    int ChordAreaBuilt = 0;
    int ShownVoiceCount = -1;
    int ShownMainTrack = 0;
    int AreaGroupIndex = 0;
    std::array<EinPlayerAkkordSpurFeld*, 20> VoicePanels{};
    std::array<PlayerEditLabel*, 20> VoicePanelLabels{};
    std::array<std::unique_ptr<GrafikVertikaleWuensche>, 20> IntervalRows{};
    std::array<EineChordStimme*, 20> CompactRows{};
    EinChordSettingsFeld* ChordSettings = nullptr;
    // Phrase lengths and rests (minimum, maximum) and following.
    std::array<MTLoopDefine*, 2> LengthFields{};
    std::array<MTLoopDefine*, 2> RestFields{};
    std::array<PlayerEditRemoteButton*, 2> RestButtons{};
    std::array<PlayerEditButton*, 2> FollowOptionButtons{};

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    friend class TrackPanelBuilder;  // makes the controls from the panel's rows
    // The box at a place of the main row.
    EinChordSettingsFeld*& BoxAt(PanelPlace place);
    // Steps 7 and 8 of the construction: the algorithm area, the height and the chord area.
    void LayOutAtStart();
    // The row's controls that ShiftMainRow moves.
    std::vector<QWidget*> MainRowControls() const;
    std::array<EinChordSettingsFeld*, 6> Boxes() const;
    void ShowCurrentLink();
    void ShowFollowState(bool follows);
    // Expand/Collapse and the constructor: compact rows when the chords have more than one
    // voice, else the plain row; returns the height the rows take (0 for the plain row).
    int LayOutRows(bool expanded);
    PlayerReceiveParameter* Parameter(int n) const;
    PlayerEditRemoteButton* RemoteBeside(QWidget* control, int top, int n);
    UserDialogs& Dialogs() const;

    DatOnePlayerTrack* track_;
    PlayerEditScroller* scroller_;
    bool dragging_ = false;
    int dragTop_ = 0;
    // The long-number fields and their words, for RefreshFromTrack.
    std::vector<std::pair<MTLoopDefine*, Relaxed<int32_t>*>> loopFields_;
};

}  // namespace zelvo
