#pragma once
// A track's play-algorithm area (Ein = one, PlayAlg = play algorithm, Edit-Feld = edit
// field): the LINES settings of the track in a light-yellow strip of its panel. GUI thread.
#include <QComboBox>
#include <QLabel>
#include <array>

namespace zelvo {

class DatLines;
class DatOnePlayerTrack;
class EinSpurFeld;
class PlayerEditButton;
class PlayerEditorTEdit;

class EinPlayAlgEditFeld : public QLabel {
public:
    EinPlayAlgEditFeld(EinSpurFeld* panel, int left, int top, int width, int height);
    void ChordRuleChange(int item);

    DatLines* Algorithm = nullptr;
    std::array<PlayerEditButton*, 3> InfoSwitches{};
    PlayerEditButton* SampleSwitch = nullptr;
    QComboBox* ChordRuleCombo = nullptr;
    std::array<PlayerEditorTEdit*, 9> InfoFields{};
};

}  // namespace zelvo
