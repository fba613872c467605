/*
 * Builds the chord editor's window, whose controls work directly on the module's rule set. The
 * constructor lays out four fixed groups and then calls RebuildVoiceRows for the part that depends
 * on the voice count and the melody voice; the fields for these two numbers are given a callback
 * that runs it again. The groups must come first, since RebuildVoiceRows also sets the tick
 * interval of a bar made by BuildActiveGroup. Rows take their mute colour from the rule set, when
 * built and later through RecolourVoiceRows. The window enters itself as the engine's Editor and
 * withdraws in its destructor.
 */
#include "TGUIChordsEdit.h"

#include <QComboBox>
#include <algorithm>

#include "DatPlayMidiChords.h"
#include "EditorWindow.h"
#include "GUIPlayMidiChords.h"
#include "PanelLook.h"
#include "PlayerEditRemoteButton.h"

namespace zelvo {

namespace {

constexpr int kVoiceRowHeight = 52;
constexpr int kIntervalRowHeight = 22;
// Both kinds of row end here: the melody row is 10 + 950 and the others are 40 + 920. Change those
// numbers in EinAkkordTonFeld together with this one, or the box will no longer match its rows.
constexpr int kRowsRight = 960;  // where every voice row ends
constexpr int kWindowWidth = 997;
constexpr int kWindowHeight = 711;
constexpr int kRowsTop = 335;
// The voice rows' box drawn 382 high would end 6 pixels below the window: it ends with it.
constexpr int kRowsHeight = std::min(382, kWindowHeight - kRowsTop);
constexpr TColor kVoiceRowColour = 12707839;
constexpr TColor kMutedColour = 0x808080;
constexpr TColor kUnmutedColour = 0xFFFFFF;

// The chord labels take top before left, the reverse of Qt's x, y order. The size is adjusted
// again at the end because bold text is wider than the text the label was made with.
ChordsLabel* BoldLabel(QWidget* owner, const QString& caption, int top, int left) {
    auto* l = new ChordsLabel(owner, caption, top, left);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->adjustSize();
    return l;
}

// Links a maximum field and a minimum field both ways, so that each can reach its opposite limit
// and the rule set both belong to.
void Pair(ChordsTEdit* upper, ChordsTEdit* lower, AkkordProduktionsRegeln* rules) {
    upper->Partner = lower;
    lower->Partner = upper;
    upper->Rules = rules;
    lower->Rules = rules;
}

}  // namespace

// --- EinAkkordTonFeld ---

EinAkkordTonFeld::EinAkkordTonFeld(QWidget* owner, AkkordProduktionsRegeln* rules, int voice, bool melody,
                                   int top, UserDialogs& dialogs)
    : QFrame(owner), Voice(voice) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setGeometry(melody ? 10 : 40, top, melody ? 950 : 920, kVoiceRowHeight);
    setFont(QFont(QStringLiteral("Comic Sans MS"), 8));
    // A new row keeps this colour until ShowMuted is first called; from then on it is either grey
    // or white.
    FillBackground(this, kVoiceRowColour);
    // Voices count from 0 in the rules and from 1 on the screen, so voice 0 is shown as 1.
    new ChordsSpurNummerLabel(this, QString::number(voice + 1), 8, 5);
    if (melody) {
        auto* input = new ChordsSpurNummerLabel(this, QStringLiteral("INPUT TRACK"), 8, 35);
        input->resize(60, 40);
        input->adjustSize();
        // The melody is the input and has no rules to edit here, so its row ends now and its four
        // field pointers stay null. Code that walks VoiceRows must test them before use.
        return;
    }
    // The fields below are given addresses inside this element, which is why the rows are built
    // anew after the voice count changes.
    DatenProStimme& v = rules->Voices[static_cast<size_t>(voice)];
    new ChordsLabel(this, QStringLiteral("Horizontal Interval\nBetween Consecutive\nNotes  (Semitones):"), 3,
                    30);
    new ChordsLabel(this, QStringLiteral("Max"), 5, 145);
    new ChordsLabel(this, QStringLiteral("Min"), 27, 145);
    // An interval is the difference of two MIDI pitches from 0 to 127, so it can run from -127 to
    // 127; the pitch range fields further down take plain pitches and start at 0.
    MaxHorizontalField =
        new ChordsTEdit(this, {.left = 175, .top = 2}, &v.MaxHorizontal, {.minimum = -127, .maximum = 127},
                        ChordsTEdit::kUpperField, 1, dialogs);
    MinHorizontalField =
        new ChordsTEdit(this, {.left = 175, .top = 24}, &v.MinHorizontal, {.minimum = -127, .maximum = 127},
                        ChordsTEdit::kLowerField, 1, dialogs);
    Pair(MaxHorizontalField, MinHorizontalField, rules);
    new ChordsLabel(this, QStringLiteral("Pitch Range:\nmiddle C = 60:"), 8, 238);
    new ChordsPfeilLabel(this, QStringLiteral("o"), 19, 310);
    new ChordsLabel(this, QStringLiteral("Max"), 5, 322);
    new ChordsLabel(this, QStringLiteral("Min"), 27, 322);
    MaxRangeField = new ChordsTEdit(this, {.left = 349, .top = 2}, &v.MaxRange,
                                    {.minimum = 0, .maximum = 127}, ChordsTEdit::kUpperField, 0, dialogs);
    MinRangeField = new ChordsTEdit(this, {.left = 349, .top = 24}, &v.MinRange,
                                    {.minimum = 0, .maximum = 127}, ChordsTEdit::kLowerField, 0, dialogs);
    Pair(MaxRangeField, MinRangeField, rules);
}

void EinAkkordTonFeld::ShowMuted(bool muted) {
    FillBackground(this, muted ? kMutedColour : kUnmutedColour);
}

// --- TGUIChordsEdit ---

TGUIChordsEdit::TGUIChordsEdit(GUIPlayMidiChords* owner, UserDialogs& dialogs)
    : QWidget(owner, Qt::Window),
      Rules(owner->Engine()->Rules.get()),
      MidiChords(owner->Engine()),
      dialogs_(dialogs) {
    // Closing destroys the window instead of hiding it, which also clears the owning panel's
    // QPointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the editor must not count as closing the program's last window, which would let Qt
    // quit.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Editor ") + owner->ModuleName);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(kWindowWidth, kWindowHeight);
    Page = EditorPage::Install(*this);
    BuildBasicGroup();
    BuildAttributesGroup();
    BuildPrioritiesGroup();
    BuildActiveGroup(owner);
    MidiChords->Editor = this;
    RebuildVoiceRows();
}

TGUIChordsEdit::~TGUIChordsEdit() {
    // The entry is cleared only if it is still this window's, so that another editor entered since
    // then keeps its place.
    if (MidiChords->Editor == this) MidiChords->Editor = nullptr;
}

void TGUIChordsEdit::ShowActive(bool down) {
    ActiveButton->setChecked(down);
    ActiveButton->Refresh();
}

void TGUIChordsEdit::BuildBasicGroup() {
    // The four numbers are height, width, top and left. The groups stand 10 apart: this one ends
    // at 120 and the Active group starts at 130, while the other two start at 220 and 430 from the
    // left. The lowest groups end at 330, just above the voice rows at 335.
    auto* g = new EinChordSettingsFeld(Page, 110, 200, 10, 10, QStringLiteral(" Basic Chord Settings: "));
    BoldLabel(g, QStringLiteral("Number Of Voices:"), 30, 10);
    VoiceCountField = new ChordsTEdit(
        g, {.left = 120, .top = 25}, ChordsBoundInt(Rules, &AkkordProduktionsRegeln::VoiceCount),
        {.minimum = 1, .maximum = kMaxChordVoices}, ChordsTEdit::kVoiceCount, 0, dialogs_);
    BoldLabel(g, QStringLiteral("Melody is\nVoice Number:"), 60, 10);
    MelodyField = new ChordsTEdit(
        g, {.left = 120, .top = 60}, ChordsBoundInt(Rules, &AkkordProduktionsRegeln::MelodyVoice),
        {.minimum = 1, .maximum = kMaxChordVoices}, ChordsTEdit::kMelodyVoice, 0, dialogs_);
    // The two numbers depend on each other, since the melody must be one of the existing voices,
    // so each field can reach the other.
    VoiceCountField->Partner = MelodyField;
    MelodyField->Partner = VoiceCountField;
    // Either number changes which rows exist or which one is the melody's, so both fields get the
    // same callback.
    VoiceCountField->RebuildVoiceRows = [this] { RebuildVoiceRows(); };
    MelodyField->RebuildVoiceRows = [this] { RebuildVoiceRows(); };
}

void TGUIChordsEdit::BuildAttributesGroup() {
    auto* g =
        new EinChordSettingsFeld(Page, 320, 200, 10, 220, QStringLiteral(" Chord Attributes/Voice Leading:"));
    // The two bars share the lock flag and are made partners below, so that each can find the
    // other end of the dissonance window. The upper bar edits MaxDissonance and the lower one
    // MinDissonance.
    UpperDissonanceBar = new ChordsDissonanzBar(g, &Rules->MinMaxLock, -1, &Rules->MaxDissonance, 40, 75);
    LowerDissonanceBar = new ChordsDissonanzBar(g, &Rules->MinMaxLock, -2, &Rules->MinDissonance, 40, 10);
    LowerDissonanceBar->IsMinimum = true;
    UpperDissonanceBar->Partner = LowerDissonanceBar;
    LowerDissonanceBar->Partner = UpperDissonanceBar;
    new ChordsLabel(g, QStringLiteral("DISSONANCE % :"), 25, 13);
    new ChordsLabel(g, QStringLiteral("Triads"), 85, 40);
    new ChordsLabel(g, QStringLiteral("Fifths"), 100, 40);
    new ChordsLabel(g, QStringLiteral("Max"), 117, 85);
    new ChordsLabel(g, QStringLiteral("Min"), 117, 10);
    new ChordsLabel(g, QStringLiteral("Min/Max\nLock:"), 75, 125);
    new ChordsSetbutton(g, 20, 0, &Rules->MinMaxLock, 97, 165);
    new ChordsLabel(g, QStringLiteral("CONTRARY MOTION\nof Bass and Top Voice\n(if possible):"), 145, 10);
    new ChordsSetbutton(g, 20, 0, &Rules->ContraryMotion, 175, 165);
    BoldLabel(g, QStringLiteral("Allow:"), 195, 10);
    new ChordsLabel(g, QStringLiteral("Horizontal Pitch Repetitions"), 215, 10);
    new ChordsSetbutton(g, 20, 0, &Rules->RepetitionsAllowed, 215, 165);
    new ChordsLabel(g, QStringLiteral("Preferring Rich Chords"), 235, 10);
    new ChordsSetbutton(g, 20, 0, &Rules->RichChords, 235, 165);
    new ChordsLabel(g, QStringLiteral("Parallel Chords"), 255, 10);
    new ChordsSetbutton(g, 20, 0, &Rules->ParallelsAllowed, 255, 165);
    new ChordsLabel(g, QStringLiteral("Max. Rest for\nHorizontal Rules (ms)"), 275, 10);
    RestLimitField = new ChordsTEdit(g, {.left = 140, .top = 280},
                                     ChordsBoundInt(Rules, &AkkordProduktionsRegeln::RestLimitMs),
                                     {.minimum = 1, .maximum = 10000}, ChordsTEdit::kPlainValue, 0, dialogs_);
}

void TGUIChordsEdit::BuildPrioritiesGroup() {
    auto* g = new EinChordSettingsFeld(Page, 320, 200, 10, 430, QStringLiteral(" Priorities: "));
    // The order must match Rules->Weights, because the loop uses one index for the caption, the
    // bar and the weight it edits.
    static const std::array<const char*, 5> kCaptions{
        "Vertical Intervals:", "Horizontal Intervals:", "Dissonance:", "Contrary/Parallel Motion:",
        "Voice Range:"};
    for (int i = 0; i < 5; ++i) {
        // Bars stand at 53, 103, 153, 203 and 253, and each caption 16 higher, at 37 and so on
        // down to 237.
        const int line = 53 + 50 * i;
        PriorityBars[static_cast<size_t>(i)] =
            new ChordsDissonanzBar(g, i, &Rules->Weights[static_cast<size_t>(i)], line, 25);
        BoldLabel(g, QStringLiteral("-"), line, 18);
        BoldLabel(g, QStringLiteral("+"), line, 175);
        new ChordsLabel(g, QString::fromLatin1(kCaptions[static_cast<size_t>(i)]), 37 + 50 * i, 35);
    }
    BoldLabel(g, QStringLiteral("Ignore            Observe"), 287, 35);
    auto* arrow = new ChordsPfeilLabel(g, QStringLiteral("o"), 280, 85);
    QFont f = arrow->font();
    f.setPointSize(24);
    arrow->setFont(f);
    arrow->adjustSize();
}

void TGUIChordsEdit::BuildActiveGroup(GUIPlayMidiChords* owner) {
    auto* g = new EinChordSettingsFeld(Page, 200, 200, 130, 10, QStringLiteral(" Active/Muted: "));
    // The button is given the address of the engine's own flag, so there is no separate copy in
    // the window to keep in step.
    ActiveButton = new ChordsAktivMuteKnopf(g, 0, QStringLiteral("Active"), QStringLiteral("Thru"), 180, 30,
                                            10, &MidiChords->active);
    ActiveButton->ModulePanel = owner;
    new ChordsLabel(g, QStringLiteral("Mute Voices One by One:"), 60, 10);
    OrderBox = new QComboBox(g);
    OrderBox->setGeometry(10, 80, 180, 15);
    QFont f = OrderBox->font();
    f.setPointSize(8);
    OrderBox->setFont(f);
    // The position in this list is the value stored in OneByOneOrder, 0 to 3, so reordering the
    // items would change what a stored order means.
    OrderBox->addItems(
        {QStringLiteral("Inner V. First-Top V. Last"), QStringLiteral("Inner V. First - Bass Last"),
         QStringLiteral("Bottom - Up     Top V.Last"), QStringLiteral("Top - Down       Bass Last")});
    // The index is set before the signal is connected, so that showing the present order does not
    // run OrderChange.
    OrderBox->setCurrentIndex(MidiChords->OneByOneOrder.load(std::memory_order_relaxed));
    connect(OrderBox, &QComboBox::currentIndexChanged, this, [this] { OrderChange(); });
    // This bar has no lock and no rule value to edit, hence the two null pointers; it works
    // through the engine pointer set on the next line.
    OneByOneBar = new ChordsDissonanzBar(g, nullptr, 10, nullptr, 110, 10);
    OneByOneBar->MidiChords = MidiChords;
}

void TGUIChordsEdit::OrderChange() {
    // A combo box without a selection reports -1, which is not an order, so the previous one is
    // kept. Relaxed ordering is enough for a lone number that announces no other data.
    if (OrderBox->currentIndex() >= 0)
        MidiChords->OneByOneOrder.store(OrderBox->currentIndex(), std::memory_order_relaxed);
}

// Adds the limits for one pair of neighbouring voices below the upper one's row. The two field
// members are overwritten at each call, while the earlier rows' fields live on as children of the
// box.
void TGUIChordsEdit::AddIntervalRow(QWidget* box, int pair, int top) {
    DatenProStimmenPaar& p = Rules->Pairs[static_cast<size_t>(pair)];
    new ChordsPfeilLabel(box, QStringLiteral("o"), top + 7, 436);
    new ChordsLabel(box, QStringLiteral("Vertical Interval between Chord Voices (Semitones):"), top + 3, 156);
    new ChordsLabel(box, QStringLiteral("Min:"), top + 5, 456);
    new ChordsLabel(box, QStringLiteral("Max:"), top + 5, 566);
    LowerIntervalField =
        new ChordsTEdit(box, {.left = 486, .top = top + 2}, &p.MinVertical, {.minimum = 0, .maximum = 127},
                        ChordsTEdit::kLowerField, 0, dialogs_);
    UpperIntervalField =
        new ChordsTEdit(box, {.left = 596, .top = top + 2}, &p.MaxVertical, {.minimum = 0, .maximum = 127},
                        ChordsTEdit::kUpperField, 0, dialogs_);
    Pair(UpperIntervalField, LowerIntervalField, Rules);
    // The buttons stand 40 to the right of their fields, at 526 for 486 and at 636 for 596.
    PlayerEditRemoteButton::CreateUnbound(box, 526, top + 2, 0);
    PlayerEditRemoteButton::CreateUnbound(box, 636, top + 2, 0);
}

void TGUIChordsEdit::RebuildVoiceRows() {
    // The count field has already resized the rule set (SetVoiceCount carries the voices over).
    if (Scroller != nullptr) {
        // deleteLater leaves the old rows alive until control returns to the event loop, so they
        // are hidden now; otherwise old and new would show together.
        Scroller->hide();
        Scroller->deleteLater();
    }
    // These pointers lead into the old scroller and would dangle once it is deleted.
    VoiceRows.clear();
    Rules->PrepareCandidateSearch();
    int count = 0;
    int melody = 0;
    int pairs = 0;
    // The three numbers are read in one Inspect call so that they belong together; the widgets are
    // then built from the copies, outside the callback.
    Rules->Inspect([&](const AkkordProduktionsRegeln& r) {
        count = r.VoiceCount;
        melody = r.MelodyVoice;
        pairs = r.PairCount;
    });
    Scroller = new ChordsScroller(Page, kRowsHeight, kRowsTop, 10);
    QWidget* box = Scroller->Content();
    // With 3 voices and 2 pairs, voice rows start at 8, 82 and 156, interval rows at 59 and 133,
    // and y ends at 208, so the box gets the full height of 376. With 6 voices and 5 pairs y ends
    // at 430 and the box scrolls.
    int y = 8;
    for (int i = 0; i < count; ++i) {
        VoiceRows.push_back(new EinAkkordTonFeld(box, Rules, i, i == melody, y, dialogs_));
        y += kVoiceRowHeight;
        if (i < pairs) {
            AddIntervalRow(box, i, y - 1);
            y += kIntervalRowHeight;
        }
    }
    // As wide as the rows, so that the box scrolls only up and down.
    box->resize(kRowsRight, std::max(y, kRowsHeight));
    Scroller->show();
    BuiltVoiceCount = count;
    BuiltMelodyVoice = melody;
    // Divides the bar into about one step per voice, 32 for 4 voices and 42 for 3; the maximum
    // keeps a count of 0 from dividing by zero.
    OneByOneBar->setTickInterval(128 / std::max(1, count));
    Rules->Inspect([&](const AkkordProduktionsRegeln& r) {
        for (EinAkkordTonFeld* row : VoiceRows)
            if (r.Voices[static_cast<size_t>(row->Voice)].Mute.Load() != 0) row->ShowMuted(true);
    });
}

void TGUIChordsEdit::RecolourVoiceRows() {
    std::vector<int32_t> mutes;
    // The flags are copied first and the rows repainted afterwards, so that no widget work happens
    // inside Inspect.
    Rules->Inspect([&](const AkkordProduktionsRegeln& r) {
        for (const DatenProStimme& v : r.Voices) mutes.push_back(v.Mute.Load());
    });
    // The rows may have been built for more voices than the rule set holds now; a row without a
    // flag keeps its colour.
    for (EinAkkordTonFeld* row : VoiceRows)
        if (static_cast<size_t>(row->Voice) < mutes.size())
            row->ShowMuted(mutes[static_cast<size_t>(row->Voice)] != 0);
}

}  // namespace zelvo
