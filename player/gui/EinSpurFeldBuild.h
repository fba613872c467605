#pragma once
// Makes a track panel's controls from its rows (EinSpurFeldRows.h), one row at a time, and
// keeps each in the panel's handle its row names. GUI thread only.
#include <QString>

#include "EinSpurFeldRows.h"

class QWidget;

namespace zelvo {

class ChordsLabel;
class EditPAKnopf;
class DatOnePlayerTrack;
class EinChordSettingsFeld;
class EinSpurFeld;
class PlayerEditorTEdit;
class UserDialogs;

// A caption of the chord area (the chord editor's label), bold when asked.
ChordsLabel* ChordCaption(QWidget* owner, const QString& text, int left, int top, bool bold = false);

// Makes a track panel's controls, one per row of its layout tables.
class TrackPanelBuilder {
public:
    explicit TrackPanelBuilder(EinSpurFeld& panel);

    // One of the panel's boxes.
    void MakeBox(const PanelBoxRow& box);
    // The control of one row in its place, and beside a parameter's control in a box its
    // real-time control button.
    void Make(const TrackPanelRow& row);

private:
    QWidget* Place(PanelPlace place) const;
    TrackWord& Word(const TrackPanelRow& row) const;
    ValueRange Range(const TrackPanelRow& row) const;
    QWidget* MakeCaption(const TrackPanelRow& row);
    QWidget* MakeNumber(const TrackPanelRow& row);
    QWidget* MakeLongNumber(const TrackPanelRow& row);
    QWidget* MakeButton(const TrackPanelRow& row);
    QWidget* MakeOutputPart(const TrackPanelRow& row);
    QWidget* MakeList(const TrackPanelRow& row);
    QWidget* MakeNamePart(const TrackPanelRow& row);
    QWidget* MakeChordRulePart(const TrackPanelRow& row);
    // A changed field's effect besides storing its word.
    void AddEffect(PlayerEditorTEdit& field, const TrackPanelRow& row);
    // A pair's lower field (or the main-track field) and the upper one made before it.
    void Pair(PlayerEditorTEdit* field);
    // The panel's handle of the row's control (and of its real-time control button).
    void Keep(const TrackPanelRow& row, QWidget* control, QWidget* remote);
    void KeepCommand(CommandRole role, EditPAKnopf* button);

    EinSpurFeld& panel_;
    DatOnePlayerTrack& track_;
    UserDialogs& dialogs_;
    int group_ = 0;                       // state buttons and switches of the boxes
    PlayerEditorTEdit* upper_ = nullptr;  // a pair's first field, until its second is made
};

}  // namespace zelvo
