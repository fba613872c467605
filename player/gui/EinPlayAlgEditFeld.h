#pragma once
// A track's play-algorithm area (Ein = one, PlayAlg = play algorithm, Edit-Feld = edit
// field): the LINES settings of the track in a light-yellow strip of its panel. GUI thread.
#include <QComboBox>
#include <QLabel>
#include <array>
#include <functional>

#include "TColor.h"

namespace zelvo {

class DatLines;
class DatOnePlayerTrack;
class EinSpurFeld;
class MTLoopDefine;
class PlayerEditButton;
class PlayerEditorTEdit;

inline constexpr TColor kAlgorithmAreaColour = 0xC4FFFF;
inline constexpr int kAlgorithmAreaHeight = 110;

// A track's LINES settings in a strip of its panel (Ein = one, PlayAlg = play algorithm, Feld = field).
class EinPlayAlgEditFeld : public QLabel {
public:
    EinPlayAlgEditFeld(EinSpurFeld* panel, int left, int top, int width, int height);
    // The "contain Chords" list: the track's phrase chord rule.
    void ChordRuleChange(int item);
    // Its fields and list show the track's values again (a Mode recall, a controller).
    void RefreshFromTrack();

    DatLines* Algorithm = nullptr;
    std::array<PlayerEditButton*, 3> InfoSwitches{};
    PlayerEditButton* SampleSwitch = nullptr;
    QComboBox* ChordRuleCombo = nullptr;
    // Channel, controller and value of "...every Phrase", "...Phrase Repeat", "...playing last Input".
    std::array<PlayerEditorTEdit*, 9> InfoFields{};
    // The phrase-selection fields: phrases used, repeat %, maximum notes.
    std::array<PlayerEditorTEdit*, 3> PhraseFields{};
    // Minimum and maximum phrase length in ms.
    std::array<MTLoopDefine*, 2> PhraseTimeFields{};
    // Melody, top, middle and bottom chord notes.
    std::array<PlayerEditButton*, 4> NoteSwitches{};

private:
    DatOnePlayerTrack* track_;
    // The Player panel's hint lists the tracks that send algorithm infos.
    std::function<void()> refreshHint_;
};

}  // namespace zelvo
