// A track panel's full chord area: a panel per chord voice, the vertical interval rows
// between them and the chord settings group; and the voices rebuilt when their number changes.
#include <QComboBox>
#include <QFont>
#include <algorithm>
#include <array>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinSpurFeld.h"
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

constexpr int kVoicePanelHeight = 52;
constexpr int kIntervalRowHeight = 22;
constexpr int kChordSettingsHeight = 95;
constexpr int kChordSettingsGrowth = 105;

UserDialogs& DialogsOf(DatOnePlayerTrack& track) {
    return track.Player.Engine().Dialogs();
}

PlayerReceiveParameter* TrackParameterOf(DatOnePlayerTrack& track, int index) {
    return static_cast<size_t>(index) < track.Parameters.size()
               ? track.Parameters[static_cast<size_t>(index)].get()
               : nullptr;
}

ChordsLabel* ChordCaption(QWidget* owner, const QString& text, int left, int top, bool bold = false,
                          const QString& hint = {}) {
    auto* l = new ChordsLabel(owner, text, top, left);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->adjustSize();
    }
    if (!hint.isEmpty()) l->setToolTip(hint);
    return l;
}

// The field's width, the rest of its look kept.
void SetFieldWidth(QWidget* field, int width) {
    field->resize(width, field->height());
}

// The voice count and main track are in the group's small font, not the chord editor's large one.
void SetSmallFont(QWidget* field) {
    QFont f = field->font();
    f.setPointSize(8);
    field->setFont(f);
    field->resize(field->width(), field->sizeHint().height());
}

}  // namespace

GrafikVertikaleWuensche::GrafikVertikaleWuensche(EinSpurFeld* panel, int top, int pair) {
    DatOnePlayerTrack& track = *panel->Track();
    AkkordProduktionsRegeln* rules = track.Rules.get();
    const auto k = static_cast<size_t>(pair);
    DatenProStimmenPaar& p = rules->Pairs[k];
    PlayerReceiveParameter* maxParameter = nullptr;
    PlayerReceiveParameter* minParameter = nullptr;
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
    MaxButton = PlayerRemoteEditor::ButtonFor(panel, 486, top + 2, panel->AreaGroupIndex++, maxParameter);
    MinField = PlayerEditorTEdit::CreateIntForParameter(panel, {.left = 336, .top = top + 1}, &p.MinVertical,
                                                        {.minimum = 0, .maximum = 127},
                                                        ChordsTEdit::kLowerField, 0, minParameter, dialogs);
    MinButton = PlayerRemoteEditor::ButtonFor(panel, 376, top + 2, panel->AreaGroupIndex++, minParameter);
    MaxField->Partner = MinField;
    MinField->Partner = MaxField;
    // The fields stand in the track panel itself: a change prepares the track's next search.
    MaxField->Rules = rules;
    MinField->Rules = rules;
    for (QWidget* w : std::initializer_list<QWidget*>{Arrow, Title, MinLabel, MaxLabel, MaxField, MinField,
                                                      MaxButton, MinButton})
        w->show();
}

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
            ShiftMainRow(y);
            ShowExpandedRow();
            y += ExpandedHeight;
        }
        if (i < voices - 1) {
            IntervalRows[slot] = std::make_unique<GrafikVertikaleWuensche>(this, y - 1, i);
            y += kIntervalRowHeight;
        } else {
            y += 8;
        }
    }
    resize(width(), y);
    BuildChordSettings(y);
    ShownVoiceCount = voices;
    ShownMainTrack = melody;
}

void EinSpurFeld::BuildChordSettings(int top) {
    DatOnePlayerTrack& t = *track_;
    AreaGroupIndex = 100;
    if (!t.ChordsChosen()) t.AskChords(true);
    resize(width(), height() + kChordSettingsGrowth);
    // Built once, then moved below the voices of each new build.
    if (ChordSettings != nullptr) {
        ChordSettings->move(5, top + 5);
        ChordSettings->show();
        return;
    }
    AkkordProduktionsRegeln* rules = t.Rules.get();
    UserDialogs& dialogs = DialogsOf(t);
    auto* g = new EinChordSettingsFeld(this, kChordSettingsHeight, width() - 15, top + 5, 5,
                                       QStringLiteral(" CHORD SETTINGS "), kChordSettingsColour);
    ChordSettings = g;
    // The real-time control buttons of the group, by their parameter's index.
    auto remote = [&](int index, int left, int y) {
        PlayerRemoteEditor::ButtonFor(g, left, y, index, TrackParameterOf(t, index));
    };
    // A "Yes"/"No" switch with its parameter and the real-time control button beside it.
    auto yesNo = [&](Relaxed<int32_t>* flag, int group, int index, int left, int y, int buttonLeft,
                     int buttonTop) {
        new PlayerEditButton(g, StateRole::Switch, left, y, flag, group, 22, QStringLiteral("Yes"),
                             QStringLiteral("No"), TrackParameterOf(t, index));
        remote(index, buttonLeft, buttonTop);
    };
    // The rebuild after a new voice count or main track.
    auto rebuild = [this] {
        ClearChordArea();
        BuildChordArea();
        if (TPlayerEdit* e = Editor(); e != nullptr && e->Scroller != nullptr)
            e->Scroller->ArrangeTrackFields();
    };

    ChordCaption(g, QStringLiteral("Number of Voices:"), 13, 35, false, QStringLiteral("incl. Maintrack"));
    auto* count = PlayerEditorTEdit::CreateInt(
        g, {.left = 113, .top = 33}, ChordsBoundInt(rules, &AkkordProduktionsRegeln::VoiceCount),
        {.minimum = 1, .maximum = kMaxChordVoices}, ChordsTEdit::kVoiceCount, 0, dialogs);
    SetSmallFont(count);
    SetFieldWidth(count, 25);
    ChordCaption(g, QStringLiteral("Maintrack Position\nin Chord:"), 13, 56, false,
                 QStringLiteral("Top Voice ('A') = 1"));
    auto* main = PlayerEditorTEdit::CreateInt(
        g, {.left = 113, .top = 54}, ChordsBoundInt(rules, &AkkordProduktionsRegeln::MelodyVoice),
        {.minimum = 1, .maximum = std::max<int32_t>(1, rules->VoiceCount)}, ChordsTEdit::kMelodyVoice, 0,
        dialogs);
    SetSmallFont(main);
    SetFieldWidth(main, 25);
    count->Partner = main;
    main->Partner = count;
    count->RebuildVoiceRows = rebuild;
    main->RebuildVoiceRows = rebuild;
    EditFields.push_back(count);
    EditFields.push_back(main);

    ChordCaption(g, QStringLiteral("Chord Attributes:"), 150, 10, true);
    ChordCaption(g, QStringLiteral("Max. Dissonance:"), 150, 30);
    ChordCaption(g, QStringLiteral("Min. Dissonance:"), 150, 51);
    auto* maxDissonance = PlayerEditorTEdit::CreateIntForParameter(
        g, {.left = 245, .top = 28}, &rules->MaxDissonance, {.minimum = 0, .maximum = 127},
        ChordsTEdit::kUpperField, 0, TrackParameterOf(t, kParamMaxDissonance), dialogs);
    auto* minDissonance = PlayerEditorTEdit::CreateIntForParameter(
        g, {.left = 245, .top = 49}, &rules->MinDissonance, {.minimum = 0, .maximum = 127},
        ChordsTEdit::kLowerField, 0, TrackParameterOf(t, kParamMinDissonance), dialogs);
    maxDissonance->Partner = minDissonance;
    minDissonance->Partner = maxDissonance;
    for (int k = 0; k < 2; ++k) {
        PlayerEditorTEdit* f = k == 0 ? maxDissonance : minDissonance;
        f->Lock = &rules->MinMaxLock;
        f->Rules = rules;
        // The pair's rule is the Player's: a typed value goes to it as a controller's would.
        if (PlayerReceiveParameter* p = TrackParameterOf(t, kParamMaxDissonance + k))
            f->AfterApply = [&t, p] { t.Player.TypeParameterValue(*p, p->Word.load()->Load()); };
        EditFields.push_back(f);
    }
    remote(kParamMaxDissonance, 285, 28);
    remote(kParamMinDissonance, 285, 49);
    auto* lock = new PlayerEditButton(g, StateRole::Switch, 245, 74, &rules->MinMaxLock, 101, 55,
                                      QStringLiteral("Locked"), QStringLiteral("Unlocked"));
    lock->resize(55, 18);

    ChordCaption(g, QStringLiteral("Prefer..."), 313, 20);
    ChordCaption(g, QStringLiteral("...Contrary Motion\n   of Outer Voices:"), 313, 37);
    ChordCaption(g, QStringLiteral("...Rich Chords:"), 313, 71, false,
                 QStringLiteral("Avoid vertical note  doublings/octaves\nWITHIN chords, if possible"));
    yesNo(&rules->ContraryMotion, 102, kParamContraryMotion, 411, 47, 433, 44);
    yesNo(&rules->RichChords, 103, kParamRichChords, 411, 70, 433, 67);

    ChordCaption(g, QStringLiteral("Allow..."), 453, 19);
    ChordCaption(g, QStringLiteral("Parallel Motion of\nEntire Chords:"), 461, 37);
    ChordCaption(g, QStringLiteral("Horiz. Pitch Repet.:"), 461, 71, false,
                 QStringLiteral("Allow horizontal pitch repetitions\nin one voice from chord to chord"));
    yesNo(&rules->ParallelsAllowed, 104, kParamParallelChords, 561, 47, 583, 44);
    yesNo(&rules->RepetitionsAllowed, 105, kParamHorizontalRepetition, 561, 70, 583, 67);

    ChordCaption(g, QStringLiteral("Priorities:"), 560, 10, true);
    static const std::array<const char*, 4> kPriorityCaptions{"Vertic.\nIntvl.", "Horiz.\nIntvl.",
                                                              "Disso-\nnance", "Contrar.\nMotion"};
    for (int k = 0; k < 5; ++k) {
        const int index = kFirstPriorityParameter + k;
        const auto slot = static_cast<size_t>(k);
        PriorityBar* bar = PriorityBar::CreateForTrack(this, g, TrackParameterOf(t, index), k,
                                                       &t.ChordPriorities[slot], 635 + 43 * k, 40);
        bar->setValue(t.ChordPriorities[slot].Load());
        PriorityBars[slot] = bar;
        g->PriorityBars[slot] = bar;
        remote(index, 619 + 43 * k, 66);
        if (k < 4) ChordCaption(g, QString::fromLatin1(kPriorityCaptions[slot]), 622 + 43 * k, 12);
    }
    ChordCaption(g, QStringLiteral("Range"), 794, 22);

    ChordCaption(g, QStringLiteral("1 by 1 Mute:"), 844, 10, true);
    ChordCaption(g, QStringLiteral("Mute Sequence:"), 844, 25);
    auto* order = new QComboBox(g);
    order->setGeometry(844, 43, 110, 20);
    order->setFont(PanelFont(8));
    order->addItems({QStringLiteral("Inner->Bass->Top"), QStringLiteral("Inner>Top>Bass"),
                     QStringLiteral("Bass>Inner>Top"), QStringLiteral("Top>Inner>Bass")});
    // Wider when the program's font puts the longest order under the drop-down arrow.
    order->resize(std::max(order->width(), order->sizeHint().width()), order->height());
    order->setCurrentIndex(t.OneByOneMuteOrder.Load());
    connect(order, &QComboBox::currentIndexChanged, this, [this](int item) { MuteOrderChange(item); });
    ChordCaption(g, QStringLiteral("Mute %:"), 844, 72);
    auto* mute = PlayerEditorTEdit::CreateIntForParameter(
        g, {.left = 897, .top = 68}, &t.OneByOneMute, {.minimum = 0, .maximum = 100},
        ChordsTEdit::kPlainValue, 0, TrackParameterOf(t, kParamOneByOneMute), dialogs);
    // The one-by-one mute field: a new percentage mutes the voices at once.
    mute->AfterApply = [&t] {
        t.Emission->ApplyOneByOneMute(t.OneByOneMute.Load(), t.OneByOneMuteOrder.Load());
    };
    EditFields.push_back(mute);
    remote(kParamOneByOneMute, 937, 68);
    g->show();
}

void EinSpurFeld::MuteOrderChange(int item) {
    track_->OneByOneMuteOrder = item;
}

}  // namespace zelvo
