// A track panel's full chord area: a panel per chord voice, the vertical interval rows
// between them and the chord settings group; and the voices rebuilt when their number changes.
#include <QComboBox>
#include <QFont>
#include <algorithm>
#include <array>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinSpurFeld.h"
#include "EinSpurFeldBuild.h"
#include "PanelLook.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerReceiveParameter.h"
#include "PlayerRemoteEditor.h"
#include "TPlayerEdit.h"
#include "TrackEmission.h"
#include "TrackParameters.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// The main row uses ExpandedHeight instead, since its height is not one of these fixed steps.
constexpr int kVoicePanelHeight = 52;
constexpr int kIntervalRowHeight = 22;
constexpr int kChordSettingsHeight = 95;
// The group is 95 high and starts 5 below the voices, so 105 leaves another 5 free under it.
constexpr int kChordSettingsGrowth = 105;

UserDialogs& DialogsOf(DatOnePlayerTrack& track) {
    return track.Player.Engine().Dialogs();
}

}  // namespace

// Row `pair` stands between voice `pair` and the next one and edits Pairs[pair] in place, so the
// rule set must exist and hold that pair. The fields are given the addresses of the pair's own
// words, not copies.
GrafikVertikaleWuensche::GrafikVertikaleWuensche(EinSpurFeld* panel, int top, int pair) {
    DatOnePlayerTrack& track = *panel->Track();
    AkkordProduktionsRegeln* rules = track.Rules.get();
    const auto k = static_cast<size_t>(pair);
    DatenProStimmenPaar& p = rules->Pairs[k];
    PlayerReceiveParameter* maxParameter = nullptr;
    PlayerReceiveParameter* minParameter = nullptr;
    // A pair beyond the track's voice parameters still gets its row; both parameter pointers then
    // stay null.
    if (k < track.VoiceParameters.size()) {
        maxParameter = track.VoiceParameters[k]->Parameters[kVoiceMaxVertical].get();
        minParameter = track.VoiceParameters[k]->Parameters[kVoiceMinVertical].get();
    }
    UserDialogs& dialogs = DialogsOf(track);
    Arrow = new ChordsPfeilLabel(panel, QStringLiteral("o"), top + 7, 10);
    Title = ChordCaption(panel, QStringLiteral("Vertical Interval between Chord Voices (Semitones):"), 30,
                         top + 3);
    MinLabel = ChordCaption(panel, QStringLiteral("Min:"), 306, top + 4);
    MaxLabel = ChordCaption(panel, QStringLiteral("Max:"), 416, top + 4);
    MaxField = PlayerEditorTEdit::CreateIntForParameter(panel, {.left = 446, .top = top + 1}, &p.MaxVertical,
                                                        {.minimum = 0, .maximum = 127},
                                                        ChordsTEdit::kUpperField, 0, maxParameter, dialogs);
    // The post-increment gives each button a group number of its own, the maximum's before the
    // minimum's.
    MaxButton = PlayerRemoteEditor::ButtonFor(panel, 486, top + 2, panel->AreaGroupIndex++, maxParameter);
    MinField = PlayerEditorTEdit::CreateIntForParameter(panel, {.left = 336, .top = top + 1}, &p.MinVertical,
                                                        {.minimum = 0, .maximum = 127},
                                                        ChordsTEdit::kLowerField, 0, minParameter, dialogs);
    MinButton = PlayerRemoteEditor::ButtonFor(panel, 376, top + 2, panel->AreaGroupIndex++, minParameter);
    // Each field needs the other's address, so the two are linked only once both exist.
    MaxField->Partner = MinField;
    MinField->Partner = MaxField;
    // The fields stand in the track panel itself: a change prepares the track's next search.
    MaxField->Rules = rules;
    MinField->Rules = rules;
    // Qt keeps a child hidden when it is added to a parent already on screen, so each part is
    // shown explicitly.
    for (QWidget* w : std::initializer_list<QWidget*>{Arrow, Title, MinLabel, MaxLabel, MaxField, MinField,
                                                      MaxButton, MinButton})
        w->show();
}

// Deleting a Qt child also takes it off its parent's list, so the panel does not delete it a
// second time. The row must therefore go before the panel's QWidget part does.
GrafikVertikaleWuensche::~GrafikVertikaleWuensche() {
    delete MaxField;
    delete MinField;
    delete Arrow;
    delete MinLabel;
    delete MaxLabel;
    delete Title;
    delete MinButton;
    delete MaxButton;
}

// Stacks the voices from top to bottom, with `y` as the next free line. With three voices and
// melody 1, the first voice panel stands at 8, its interval row at 59 and the main row at 82.
// VoicePanels slots are overwritten without deleting their old panels, so a rebuild needs them
// cleared first.
void EinSpurFeld::BuildChordArea() {
    DatOnePlayerTrack& t = *track_;
    AkkordProduktionsRegeln& r = *t.Rules;
    ChordAreaBuilt = 1;
    // The voice records follow a new count at once (the voice-count field changes them
    // through the track), so there is nothing left to carry over here.
    r.PrepareCandidateSearch();
    int32_t voices = 0;
    int32_t melody = 0;
    r.Inspect([&](const AkkordProduktionsRegeln& rules) {
        voices = static_cast<int32_t>(rules.Voices.size());
        melody = rules.MelodyVoice;
    });
    // The slots are indexed by voice, so a larger count is cut to the number the panel can hold.
    voices = std::min(voices, kMaxChordVoices);
    int y = 8;
    for (int i = 0; i < voices; ++i) {
        const auto slot = static_cast<size_t>(i);
        if (i != melody) {
            VoicePanelLabels[slot] =
                new PlayerEditLabel(this, QStringLiteral("Chord\nTrack:"), 2, y + 5, 38, 30, 8, false);
            VoicePanelLabels[slot]->show();
            VoicePanels[slot] = new EinPlayerAkkordSpurFeld(this, i, y);
            VoicePanels[slot]->show();
            y += kVoicePanelHeight;
        } else {
            // The main row already exists and is only moved into its voice's place.
            ShiftMainRow(y);
            ShowExpandedRow();
            y += ExpandedHeight;
        }
        // Interval rows stand between voices only, so the last voice gets a margin of 8 instead.
        if (i < voices - 1) {
            IntervalRows[slot] = std::make_unique<GrafikVertikaleWuensche>(this, y - 1, i);
            y += kIntervalRowHeight;
        } else {
            y += 8;
        }
    }
    // The height must be set before BuildChordSettings, which adds its growth to the current
    // height; without this, each rebuild would make the panel taller.
    resize(width(), y);
    BuildChordSettings(y);
    ShownVoiceCount = voices;
    ShownMainTrack = melody;
}

void EinSpurFeld::BuildChordSettings(int top) {
    DatOnePlayerTrack& t = *track_;
    // The interval rows have taken their numbers by now, so the settings group starts from a fixed
    // one whatever the voice count.
    AreaGroupIndex = 100;
    if (!t.ChordsChosen()) t.AskChords(true);
    resize(width(), height() + kChordSettingsGrowth);
    // Built once, then moved below the voices of each new build.
    if (ChordSettings != nullptr) {
        // The growth above is applied before this early return, so a reused group gets its room
        // too.
        ChordSettings->move(5, top + 5);
        ChordSettings->show();
        return;
    }
    ChordSettings = new EinChordSettingsFeld(this, kChordSettingsHeight, width() - 15, top + 5, 5,
                                             QStringLiteral(" CHORD SETTINGS "), kChordSettingsColour);
    TrackPanelBuilder build(*this);
    for (const TrackPanelRow& row : ChordSettingsRows()) build.Make(row);
    ChordSettings->show();
}

// The item number itself is stored, so the order of the list's entries decides what a stored value
// means.
void EinSpurFeld::MuteOrderChange(int item) {
    track_->OneByOneMuteOrder = item;
}

}  // namespace zelvo
