/*
 * Describes the track panel's boxes and controls as constant tables that are built and checked at
 * compile time. Small row functions fill in the members a kind of control needs, the tables list
 * their results, and Join copies the tables into one array for the main panel and one for the
 * chord settings. The order of a table's rows and of Join's arguments is the order in which the
 * controls are made. AllFit then stops the build if a row lacks its word or names a handle of
 * another control type. The three functions at the end return views of this static data, so
 * nothing is copied and the views stay valid while the program runs.
 */
#include "EinSpurFeldRows.h"

#include <array>

#include "DatOnePlayerTrack.h"

namespace zelvo {

namespace {

using T = DatOnePlayerTrack;
using P = PanelPlace;
using C = PanelControl;
using S = PanelSlot;
using E = FieldEffect;
constexpr P G = P::ChordSettings;

// A box with a nonzero `fromRight` follows the panel's right edge. In a panel 1000 wide, " OUT "
// covers 840 to 990 and " VARIATION " 445 to 835. " Quick " (205 to 263) and the link box (270 to
// 440) stand side by side and end at 73, where the phrasing box begins, which spans both from 205
// to 440. The algorithm box has `fromRight` 0 and so stays at left 1.
constexpr PanelBoxRow kBoxes[] = {
    {P::Out, " OUT ", 160, 0, 5, 150, 130},
    {P::Variation, " VARIATION ", 555, 0, 5, 390, 130},
    {P::Quick, " Quick ", 795, 0, 5, 58, 68},
    {P::Link, " TRACK ACTIVITY LINK ", 730, 0, 5, 170, 68},
    {P::Phrasing, " PHRASING ms. ", 795, 0, 73, 235, 62},
    {P::Algorithm, " PLAYER ALGORITHM", 0, 1, 40, 170, 47},
};
// A box added here without its place, or a place without its box, stops the build. Only the number
// is compared, not which place each row names.
static_assert(std::size(kBoxes) == kPanelBoxes);

// --- the kinds of rows, so that each row of the tables reads as one line ---

constexpr TrackPanelRow Caption(P place, const char* text, int left, int top, const char* hint = nullptr) {
    // Members left out keep the defaults of TrackPanelRow, so this row has parameter -1, no word
    // and no handle. Designated initializers must follow the order in which the struct declares
    // its members, here and in the functions below.
    return {.place = place, .control = C::Caption, .caption = text, .at = {left, top}, .hint = hint};
}
// `at.left` holds the right end of the text here, not its start. "...Pitch:" is given 102, exactly
// where its switch begins, so the caption meets the switch whatever the font makes of its width.
constexpr TrackPanelRow CaptionBefore(P place, const char* text, int right, int top) {
    return {.place = place, .control = C::CaptionBefore, .caption = text, .at = {right, top}};
}
constexpr TrackPanelRow BoldCaption(P place, const char* text, int left, int top, int width = 0) {
    return {.place = place, .control = C::BoldCaption, .caption = text, .at = {left, top}, .width = width};
}
// The number field of parameter n; plus 1: positive values show "+".
constexpr TrackPanelRow Field(P place, int n, int left, int top, int plus = 0, int width = 0,
                              E effect = E::None) {
    // No range is given, because a parameter brings its own from the parameter table.
    return {.place = place,
            .control = C::Number,
            .parameter = n,
            .at = {left, top},
            .width = width,
            .plusSign = plus,
            .effect = effect};
}
// The number field of a setting that is no parameter.
constexpr TrackPanelRow SettingField(TrackWord T::*word, int lo, int hi, int left, int top, int width,
                                     E effect) {
    // With `parameter` left at -1 the control is bound to `word`, so the row has to carry the
    // range itself: 1 to 16 for MidiChannel, 0 to 99 for CurveController.
    return {.place = P::Out,
            .control = C::Number,
            .word = word,
            .range = {lo, hi},
            .at = {left, top},
            .width = width,
            .effect = effect};
}
// A field of the chord settings: a ChordsTEdit kind, a parameter's real-time button of its own.
constexpr TrackPanelRow ChordField(int n, int kind, int left, int top, E effect) {
    // The builder adds a real-time button by itself only in a box, so a field made here needs a
    // Remote row as well.
    return {
        .place = G, .control = C::Number, .parameter = n, .at = {left, top}, .kind = kind, .effect = effect};
}
constexpr TrackPanelRow LongField(P place, int n, int left, int top, S slot = S::None, int index = 0,
                                  int width = 0) {
    // `width` comes last, so a row that sets only its width must spell out S::None and 0 first, as
    // the quick comment field does.
    return {.place = place,
            .control = C::LongNumber,
            .parameter = n,
            .at = {left, top},
            .width = width,
            .slot = slot,
            .index = index};
}
// A state button of parameter n, or of setting `word` when n is -1; height 0: its own.
constexpr TrackPanelRow State(P place, StateRole role, const char* down, const char* up, int n, int left,
                              int top, int width, S slot = S::None, int index = 0,
                              TrackWord T::*word = nullptr, int height = 0) {
    // Exactly one binding is meant: a parameter number, or -1 together with `word`. With -1 and no
    // word the row fails Fits. `group` stays 0, so the button takes the panel's next number.
    return {.place = place,
            .control = C::StateButton,
            .caption = down,
            .parameter = n,
            .word = word,
            .at = {left, top},
            .width = width,
            .height = height,
            .upCaption = up,
            .state = role,
            .slot = slot,
            .index = index};
}
constexpr TrackPanelRow Toggle(P place, TrackWord T::*word, int left, int top, S slot, int index,
                               const char* hint = nullptr) {
    // Takes a setting's word only; `parameter` stays -1, so no real-time button is made beside the
    // switch.
    return {.place = place,
            .control = C::Toggle,
            .word = word,
            .at = {left, top},
            .slot = slot,
            .index = index,
            .hint = hint};
}
constexpr TrackPanelRow Command(P place, CommandRole role, int left, int top, int width, int height,
                                const char* hint = nullptr) {
    // There is no slot to pass, because a command button is kept by its role.
    return {.place = place,
            .control = C::Command,
            .at = {left, top},
            .width = width,
            .height = height,
            .command = role,
            .hint = hint};
}
// A control without caption or word: a list, a name control, the voice count fields.
constexpr TrackPanelRow Plain(P place, C control, int left, int top, int width, int height = 0) {
    return {.place = place, .control = control, .at = {left, top}, .width = width, .height = height};
}
constexpr TrackPanelRow Header(const char* caption, int left, int index) {
    // All header captions share top 5; `index` picks the element of the header handle and follows
    // the order of the output rows, 0 to 2.
    return {.place = P::Panel,
            .control = C::HeaderLabel,
            .caption = caption,
            .at = {left, 5},
            .slot = S::Header,
            .index = index};
}
// The output row k of the " OUT " box: level meter, on/off switch and individual output.
constexpr std::array<TrackPanelRow, 3> OutputRow(int k, const char* name, int top, TrackWord T::*on,
                                                 const char* hint) {
    // `k` picks the same element in three handles, so meter, switch and individual output of one
    // row stay together. The meter is 20 high and starts 2 higher than the other two. It covers 2
    // to 32, which leaves 2 pixels before the switch at 34. The hint goes to the meter and the
    // switch, not to the individual output.
    return {{
        {.place = P::Out,
         .control = C::Meter,
         .caption = name,
         .at = {2, top - 2},
         .width = 30,
         .height = 20,
         .slot = S::Meter,
         .index = k,
         .hint = hint},
        Toggle(P::Out, on, 34, top, S::OutputOn, k, hint),
        {.place = P::Out, .control = C::OutputToggle, .at = {126, top}, .slot = S::IndivOutput, .index = k},
    }};
}
constexpr TrackPanelRow Remote(int n, int left, int top) {
    return {.place = G, .control = C::Remote, .parameter = n, .at = {left, top}};
}
// A "Yes"/"No" switch of parameter n and its real-time control button.
constexpr std::array<TrackPanelRow, 2> YesNo(int n, int group, int left, int top) {
    // The button begins where the 22 wide switch ends and stands 3 higher: for the contrary motion
    // switch at 411, 47 it is at 433, 44. Each switch gets a group number of its own, 102 to 105,
    // after the lock switch's 101.
    return {{{.place = G,
              .control = C::StateButton,
              .caption = "Yes",
              .parameter = n,
              .at = {left, top},
              .width = 22,
              .upCaption = "No",
              .group = group},
             Remote(n, left + 22, top - 3)}};
}
// The five priority bars, each with its real-time control button and, but for the last,
// whose caption stands lower beside them, its caption above.
constexpr std::array<TrackPanelRow, 14> PriorityBars() {
    constexpr const char* captions[] = {"Vertic.\nIntvl.", "Horiz.\nIntvl.", "Disso-\nnance",
                                        "Contrar.\nMotion"};
    // Five bars and five buttons plus four captions make 14. A smaller size would not compile, but
    // a larger one would leave zeroed rows at the end, which pass the checks as captions without
    // text.
    std::array<TrackPanelRow, 14> rows{};
    size_t i = 0;
    for (int k = 0; k < 5; ++k) {
        // The five priority parameters must have consecutive numbers, in the order of the bars.
        const int n = kFirstPriorityParameter + k;
        // The bars are 43 apart. For k = 2 the bar is at 721, 40, its button at 705, 66 and its
        // caption at 708, 12.
        rows[i++] = {
            .place = G, .control = C::PriorityBar, .parameter = n, .at = {635 + 43 * k, 40}, .index = k};
        rows[i++] = Remote(n, 619 + 43 * k, 66);
        // `captions` has four entries, so the test also keeps the index in range. The fifth
        // caption, "Range", opens the mute table at 794, which is 622 + 43 * 4, the same column
        // but lower.
        if (k < 4) rows[i++] = Caption(G, captions[k], 622 + 43 * k, 12);
    }
    return rows;
}

// The parts joined in order: the rows as the panel makes them.
template <const auto&... parts>
constexpr auto Join() {
    // std::size and std::begin accept plain arrays and std::array alike, so both kinds of table
    // can be joined. The comma fold runs from left to right: each table is copied at `i`, then `i`
    // moves past it. The four rows of kOutButtons fill 0 to 3, so the Midi meter becomes row 4 and
    // the first row of kOutFields row 13.
    std::array<TrackPanelRow, (std::size(parts) + ...)> rows{};
    size_t i = 0;
    ((std::copy(std::begin(parts), std::end(parts), rows.begin() + static_cast<ptrdiff_t>(i)),
      i += std::size(parts)),
     ...);
    return rows;
}

// --- the main row ---

constexpr TrackPanelRow kOutButtons[] = {
    State(P::Out, StateRole::Solo, "Solo", "Solo", -1, 2, 19, 32, S::Solo, 0, &T::Solo),
    State(P::Out, StateRole::Switch, "Mute", "Mute", kParamMute, 34, 19, 41, S::Mute),
    Caption(P::Out, "Indiv.", 116, 9),
    Caption(P::Out, "Out:", 122, 22),
};
// The three output rows are 21 apart, at 41, 62 and 83. The captions "Ch.", "No." and "Pan" use
// the same tops, so moving a row means moving its caption and field too.
constexpr auto kMidiRow =
    OutputRow(0, "Midi", 41, &T::MidiOn, "Midi Notes Only\nto Output 'Midi-Nt>' or Individual Out");
constexpr auto kPbRow =
    OutputRow(1, "Pb/Ct.", 62, &T::PbOn,
              "Pitchbend and Controllers for Midi Notes\nto Output 'Midi-Nt>' or Individual Out");
constexpr auto kAudioRow = OutputRow(2, "Audio", 83, &T::AudioOn, nullptr);
// The box's fields are 30 wide, so their buttons stay clear of the individual outputs.
constexpr TrackPanelRow kOutFields[] = {
    Caption(P::Out, "Ch.", 54, 41),
    SettingField(&T::MidiChannel, 1, 16, 74, 38, 30, E::OutputChannels),
    Caption(P::Out, "No.", 55, 62),
    SettingField(&T::CurveController, 0, 99, 74, 59, 30, E::OutputChannels),
    Caption(P::Out, "Pan", 55, 83),
    Field(P::Out, kParamAudioPanning, 74, 80, 1, 30),
    Caption(P::Out, "Auto Tune %", 2, 104),
    Field(P::Out, kParamAudioPitchClean, 74, 101, 1, 30),
};
// Two columns: captions at 5 with fields at 130, and captions at 205 with fields at 330. A caption
// beside a number field stands 3 lower than the field, which lines up the text. The repeat
// switches are kept as elements 0 to 2, from left to right.
constexpr TrackPanelRow kVariation[] = {
    Caption(P::Variation, "Playing Speed - % +", 5, 18),
    Field(P::Variation, kParamPlaySpeed, 130, 15, 1, 0, E::PlaySpeed),
    Caption(P::Variation, "Pitch Register (Avg.)", 5, 39),
    LongField(P::Variation, kParamPitchRegister, 130, 36),
    Caption(P::Variation, "Less/More Notes -100+", 5, 60),
    Field(P::Variation, kParamMoreLess, 130, 57),
    Caption(P::Variation, "Rpt Vol:", 5, 83),
    CaptionBefore(P::Variation, "...Pitch:", 102, 83),
    CaptionBefore(P::Variation, "...Length:", 170, 83),
    Toggle(P::Variation, &T::KeepOrnamentVelocity, 45, 83, S::Repeat, 0),
    Toggle(P::Variation, &T::KeepOrnamentPitch, 102, 83, S::Repeat, 1),
    Toggle(P::Variation, &T::EvenOrnaments, 170, 83, S::Repeat, 2),
    Caption(P::Variation, "Less/More Rhythm -100+", 5, 106),
    LongField(P::Variation, kParamMoveNotes, 130, 103),
    Caption(P::Variation, "Transpose (Semitones)", 205, 18),
    Field(P::Variation, kParamTranspose, 330, 15, 1),
    Caption(P::Variation, "Volume/Velocity %", 205, 39),
    Field(P::Variation, kParamVelocity, 330, 36),
    Caption(P::Variation, "Less/More Legato -100+", 205, 60),
    Field(P::Variation, kParamLegato, 330, 57),
    State(P::Variation, StateRole::Option, "Stop", "Start", kParamStartStop, 200, 85, 40),
    State(P::Variation, StateRole::Hold, "Cont.", "Wait", kParamWaitContinue, 200, 106, 40, S::Wait),
    State(P::Variation, StateRole::Mode1, "Mode 1", "Mode 1", kParamMode1, 260, 85, 45, S::Mode, 0),
    State(P::Variation, StateRole::Switch, "Freeze", "Freeze", kParamFreeze, 260, 106, 45),
    State(P::Variation, StateRole::Mode2, "Mode 2", "Mode 2", kParamMode2, 325, 85, 45, S::Mode, 1),
    State(P::Variation, StateRole::Mode3, "Mode 3", "Mode 3", kParamMode3, 325, 106, 45, S::Mode, 2),
};
// The index chooses the handle, not the order of the rows: the maximum phrase length is made first
// but kept as element 1, while the rests are made minimum first. The two link options belong to
// settings, hence -1 and a word.
constexpr TrackPanelRow kQuickLinkPhrasing[] = {
    BoldCaption(P::Quick, "Comment", 5, 18, 50),
    LongField(P::Quick, kParamQuickComment, 5, 40, S::None, 0, 35),
    Plain(P::Link, C::FollowList, 6, 19, 160, 19),
    State(P::Link, StateRole::Option, "Parall. Rests", "Altern. Rests", -1, 6, 43, 79, S::FollowOption, 0,
          &T::ParallelRests, 22),
    State(P::Link, StateRole::Option, "Cutoff Phrase", "Finish Phrase", -1, 85, 43, 80, S::FollowOption, 1,
          &T::CutoffPhrase, 22),
    Caption(P::Phrasing, "Length  -  Min:", 5, 18),
    CaptionBefore(P::Phrasing, "Max:", 170, 18),
    LongField(P::Phrasing, kParamMaxPhraseLength, 170, 15, S::PhraseLength, 1),
    LongField(P::Phrasing, kParamMinPhraseLength, 78, 15, S::PhraseLength, 0),
    Caption(P::Phrasing, "Rests   -   Min:", 5, 39),
    CaptionBefore(P::Phrasing, "Max:", 170, 39),
    LongField(P::Phrasing, kParamMinRest, 78, 36, S::Rest, 0),
    LongField(P::Phrasing, kParamMaxRest, 170, 36, S::Rest, 1),
    Plain(P::Algorithm, C::AlgorithmList, 3, 20, 81, 20),
    Command(P::Algorithm, CommandRole::AlgorithmArea, 84, 20, 82, 20),
};
// "Copy" and the buttons beside it stand 1 pixel below "Edit Track" (20 high), "Copy" half
// its width and as high.
constexpr TrackPanelRow kNameArea[] = {
    State(P::Panel, StateRole::CollapseTrack, "Collapse Track", "Edit Track", -1, 1, 2, 83, S::EditTrack, 0,
          &T::PanelExpanded),
    Command(P::Panel, CommandRole::Chords, 84, 0, 85, 18),
    Plain(P::Panel, C::LetterLabel, 190, 1, 20, 20),
    Plain(P::Panel, C::NameLabel, 215, 0, 100, 20),
    Plain(P::Panel, C::NameMemo, 1, 90, 170, 45),
    Command(P::Panel, CommandRole::Copy, 1, 21, 41, 20, "Copy this Track"),
    Command(P::Panel, CommandRole::Delete, 42, 21, 41, 18, "Delete this Track"),
    Command(P::Panel, CommandRole::Save, 84, 21, 43, 18, "Save this Track"),
    Command(P::Panel, CommandRole::TrackInfo, 126, 21, 43, 18, "Track Info"),
    Header("Midi", 700, 0),
    Header("Pb/Ct.", 750, 1),
    Header("Audio", 800, 2),
};
// The order matters beyond reading: Qt stacks a later child above an earlier one of the same
// parent, and by default the Tab key follows the order of creation.
constexpr auto kPanelRows =
    Join<kOutButtons, kMidiRow, kPbRow, kAudioRow, kOutFields, kVariation, kQuickLinkPhrasing, kNameArea>();

// --- the chord settings ---

constexpr TrackPanelRow kChordCounts[] = {
    Caption(G, "Number of Voices:", 13, 35, "incl. Maintrack"),
    Plain(G, C::VoiceCount, 113, 33, 25),
    Caption(G, "Maintrack Position\nin Chord:", 13, 56, "Top Voice ('A') = 1"),
    Plain(G, C::MainTrack, 113, 54, 25),
    BoldCaption(G, "Chord Attributes:", 150, 10),
    Caption(G, "Max. Dissonance:", 150, 30),
    Caption(G, "Min. Dissonance:", 150, 51),
    ChordField(kParamMaxDissonance, ChordsTEdit::kUpperField, 245, 28, E::PairRule),
    ChordField(kParamMinDissonance, ChordsTEdit::kLowerField, 245, 49, E::PairRule),
    Remote(kParamMaxDissonance, 285, 28),
    Remote(kParamMinDissonance, 285, 49),
    {.place = G,
     .control = C::LockSwitch,
     .caption = "Locked",
     .at = {245, 74},
     .width = 55,
     .height = 18,
     .upCaption = "Unlocked",
     .group = 101},
    Caption(G, "Prefer...", 313, 20),
    Caption(G, "...Contrary Motion\n   of Outer Voices:", 313, 37),
    Caption(G, "...Rich Chords:", 313, 71,
            "Avoid vertical note  doublings/octaves\nWITHIN chords, if possible"),
};
// The captions of this switch and the next are already in kChordCounts; only the switches and
// their buttons are added here.
constexpr auto kContrary = YesNo(kParamContraryMotion, 102, 411, 47);
constexpr auto kRich = YesNo(kParamRichChords, 103, 411, 70);
constexpr TrackPanelRow kAllow[] = {
    Caption(G, "Allow...", 453, 19),
    Caption(G, "Parallel Motion of\nEntire Chords:", 461, 37),
    Caption(G, "Horiz. Pitch Repet.:", 461, 71,
            "Allow horizontal pitch repetitions\nin one voice from chord to chord"),
};
constexpr auto kParallel = YesNo(kParamParallelChords, 104, 561, 47);
constexpr auto kRepetition = YesNo(kParamHorizontalRepetition, 105, 561, 70);
// One row, but still an array, because Join takes arrays only.
constexpr TrackPanelRow kPriorities[] = {BoldCaption(G, "Priorities:", 560, 10)};
constexpr auto kPriorityBars = PriorityBars();
constexpr TrackPanelRow kMute[] = {
    Caption(G, "Range", 794, 22),
    BoldCaption(G, "1 by 1 Mute:", 844, 10),
    Caption(G, "Mute Sequence:", 844, 25),
    Plain(G, C::MuteOrder, 844, 43, 110, 20),
    Caption(G, "Mute %:", 844, 72),
    ChordField(kParamOneByOneMute, ChordsTEdit::kPlainValue, 897, 68, E::OneByOneMute),
    Remote(kParamOneByOneMute, 937, 68),
};
// The maximum dissonance field must stay ahead of the minimum, since the builder pairs a lower
// field with the upper one made before it.
constexpr auto kChordSettingsRows =
    Join<kChordCounts, kContrary, kRich, kAllow, kParallel, kRepetition, kPriorities, kPriorityBars, kMute>();

// --- checks ---

// A handle gets a control of its type, and a control bound to a word names one.
constexpr bool Fits(const TrackPanelRow& r) {
    // Either binding counts: the Solo button passes with parameter -1 because it names a word.
    const bool bound = r.parameter >= 0 || r.word != nullptr;
    // Controls outside this list, such as the voice count or the lock switch, may come without a
    // parameter or word.
    const bool needsWord = r.control == C::Number || r.control == C::LongNumber || r.control == C::Toggle ||
                           r.control == C::StateButton || r.control == C::Remote ||
                           r.control == C::PriorityBar;
    if (needsWord && !bound) return false;
    // There is no default case on purpose of the check: a slot added to the enum falls through to
    // the final `false` and fails until it gets a case here.
    switch (r.slot) {
        // A row without a handle may hold any control, as there is no handle type to match.
        case S::None:
            return true;
        case S::Solo:
        case S::Mute:
        case S::Wait:
        case S::Mode:
        case S::FollowOption:
        case S::EditTrack:
            return r.control == C::StateButton;
        case S::Meter:
            return r.control == C::Meter;
        case S::OutputOn:
        case S::Repeat:
            return r.control == C::Toggle;
        case S::IndivOutput:
            return r.control == C::OutputToggle;
        case S::PhraseLength:
        case S::Rest:
            return r.control == C::LongNumber;
        case S::Header:
            return r.control == C::HeaderLabel;
    }
    return false;
}
// Takes std::array only, which is what Join returns, so the joined tables are checked rather than
// their parts.
template <size_t N>
constexpr bool AllFit(const std::array<TrackPanelRow, N>& rows) {
    for (const TrackPanelRow& r : rows)
        if (!Fits(r)) return false;
    return true;
}
// Evaluated by the compiler, so a wrong row stops the build instead of showing up when a panel is
// opened.
static_assert(AllFit(kPanelRows) && AllFit(kChordSettingsRows),
              "every row's control fits its handle and word");

}  // namespace

std::span<const PanelBoxRow> TrackPanelBoxes() {
    return kBoxes;
}

std::span<const TrackPanelRow> TrackPanelRows() {
    return kPanelRows;
}

// BuildChordSettings runs through these rows only when it first makes the group; later builds move
// the finished group, so the rows must not depend on the number of voices.
std::span<const TrackPanelRow> ChordSettingsRows() {
    return kChordSettingsRows;
}

}  // namespace zelvo
