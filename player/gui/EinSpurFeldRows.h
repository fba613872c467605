#pragma once
// The track panel as data: its boxes, and one row per control in the order the panel makes
// them, saying what the control is, its caption, the track word it is bound to (a
// parameter's, whose row in TrackParameterTable gives word and range, or a setting's) and
// its place. The panel's constructor and its " CHORD SETTINGS " group are loops over these
// rows. GUI thread.
#include <cstdint>
#include <span>

#include "ChordsWidgets.h"
#include "FieldPlace.h"
#include "PlayerEditWidgets.h"
#include "TrackParameters.h"

namespace zelvo {

class DatOnePlayerTrack;

// Where a row's control stands: in one of the panel's boxes, on the panel itself, or in
// the chord settings group.
enum class PanelPlace : uint8_t { Out, Variation, Quick, Link, Phrasing, Algorithm, Panel, ChordSettings };
inline constexpr size_t kPanelBoxes = 6;  // the places before Panel are boxes

// One box: its title and place; a box with `fromRight` stands that far left of the panel's
// right edge, any other at `left`.
struct PanelBoxRow {
    PanelPlace place;
    const char* title;
    int fromRight;
    int left;
    int top;
    int width;
    int height;
};

// What a row makes.
enum class PanelControl : uint8_t {
    Caption,        // drawn at `at`
    BoldCaption,    // drawn at `at`, `width` wide when given
    CaptionBefore,  // ends at `at.left`, where the control right of it begins
    Number,         // a number field of ChordsTEdit kind `kind`
    LongNumber,     // a number field that shows 0 as "OFF"
    Toggle,         // a "YES"/"NO" switch
    OutputToggle,   // the switch of the track's individual output of kind `index` (1..3)
    Meter,          // level meter `index` (MIDI, Pb/Ct., audio), captioned `caption`
    StateButton,    // two states of role `state`: `caption` while down, `upCaption` while up
    Command,        // the command button of role `command`, captioned as the role says
    Remote,         // the real-time control button of `parameter`, at `at`
    FollowList,     // the activity-link list
    AlgorithmList,  // the list of play algorithms
    LetterLabel,    // the letter of the track's own voice in its chords
    NameLabel,      // the track's name, shown by the collapsed row
    NameMemo,       // the track's name field
    HeaderLabel,    // a caption of the collapsed row's outputs, hidden at first
    VoiceCount,     // the rule set's number of voices
    MainTrack,      // the track's own voice among them, shown from 1
    LockSwitch,     // whether the dissonance pair moves together
    PriorityBar,    // chord priority `index` (0..4)
    MuteOrder,      // the order of the one-by-one mute
};

// Which of the panel's handles keeps a row's control (its element `index` of an array); a
// command button is kept by its role.
enum class PanelSlot : uint8_t {
    None,
    Solo,
    Mute,
    Wait,
    Mode,
    Meter,
    OutputOn,
    IndivOutput,
    Repeat,
    PhraseLength,  // 0 the minimum, 1 the maximum
    Rest,          // 0 the minimum, 1 the maximum
    FollowOption,
    EditTrack,
    Header,
};

// What a changed field does besides storing its word.
enum class FieldEffect : uint8_t {
    None,
    OutputChannels,  // the Player panel's output hints name the new channel or controller
    PlaySpeed,       // a speed near 0 ends the sounding note; the room's hint follows
    PairRule,        // the Player keeps the min/max pair as it does for a controller
    OneByOneMute,    // the voices are muted one by one at once
};

// One control of the panel.
struct TrackPanelRow {
    PanelPlace place;
    PanelControl control;
    const char* caption = nullptr;
    // The bound word: parameter `parameter`'s (TrackParameter), or else setting `word` with
    // the range `range`.
    int parameter = -1;
    TrackWord DatOnePlayerTrack::*word = nullptr;
    ValueRange range{};
    FieldPlace at{};
    int width = 0;   // 0: the control's own
    int height = 0;  // 0: the control's own
    const char* upCaption = nullptr;
    StateRole state = StateRole::Switch;
    CommandRole command = CommandRole::Chords;
    int plusSign = 0;                     // 1: positive values show "+"
    int kind = ChordsTEdit::kPlainValue;  // a number field's kind
    int group = 0;                        // a state button's group index; 0: the panel's next
    PanelSlot slot = PanelSlot::None;
    int index = 0;
    FieldEffect effect = FieldEffect::None;
    const char* hint = nullptr;
};

// The six boxes of the main row, in the order they are made.
std::span<const PanelBoxRow> TrackPanelBoxes();
// The controls of the boxes, the name area and the buttons. A control of a parameter has
// its real-time control button right of it.
std::span<const TrackPanelRow> TrackPanelRows();
// The " CHORD SETTINGS " group's controls; its real-time control buttons are rows of their
// own.
std::span<const TrackPanelRow> ChordSettingsRows();

}  // namespace zelvo
