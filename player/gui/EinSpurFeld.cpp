/*
 * Shows and edits one track as a panel in the scroller, either as a slim row or expanded with its
 * boxes, algorithm area and chord voices. Layout changes follow one pattern: ClearChordArea
 * removes the voice rows and brings the main row back to the top, a build method places the rows
 * again and yields a height, and the scroller then rearranges the panels. The track holds the
 * lasting state, such as PanelExpanded, ChordAreaShown and AlgorithmEditorOpen, from which
 * LayOutAtStart restores the view. RefreshFromTrack updates the controls after the track's values
 * changed elsewhere.
 */
#include "EinSpurFeld.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QMouseEvent>
#include <algorithm>
#include <memory>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinPlayAlgEditFeld.h"
#include "EinSpurFeldBuild.h"
#include "GUIPlayer.h"
#include "MTLoopDefine.h"
#include "Meter.h"
#include "PanelLook.h"
#include "PanelMeters.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerNotePads.h"
#include "PlayerReceiveParameter.h"
#include "PlayerRemoteEditor.h"
#include "StoredText.h"
#include "SyncBoundControls.h"
#include "TPlayerEdit.h"
#include "TrackOutputRole.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

constexpr TColor kFollowingColour = 2317054;

// The activity-link text: track names are stored text, the lost-link text is the program's own.
QString LinkText(const std::string& s) {
    // The lost-link text is compared first, so it bypasses the conversion meant for stored names.
    return s == kFollowedTrackDeleted ? QString::fromUtf8(kFollowedTrackDeleted) : ShownText(s);
}

// A value of -1 means unset and is shown as a dash, except for the melody voice, which is stored
// from 0 and shown from 1: a stored 0 reads "1". With PlusSign set, a 3 reads "+3".
QString FieldText(const ChordsTEdit& f) {
    const int32_t v = f.BoundInt().Load();
    if (v == -1 && f.Kind != ChordsTEdit::kMelodyVoice) return QStringLiteral(" - ");
    QString t = QString::number(f.Kind == ChordsTEdit::kMelodyVoice ? v + 1 : v);
    if (f.PlusSign != 0 && v >= 1) t.prepend('+');
    return t;
}

}  // namespace

// The order matters: the track's parameter tables come before the controls that look parameters
// up, the controls before the linking and the follow list, and the layout last because it moves
// and measures what was built.
EinSpurFeld::EinSpurFeld(PlayerEditScroller* scroller, DatOnePlayerTrack* track, int top)
    : QLabel(scroller->Content()), track_(track), scroller_(scroller) {
    // 1. Fields.
    DragStart = 0;
    // The track points back to its panel; PanelMouseUp relies on this to rebuild the panel order,
    // and the destructor takes it back.
    track_->Panel = this;
    track_->UseParameterTables();  // every parameter's editor may be opened from here
    TrackNotePad.NotePadOpen = 0;
    CollapsedHeight = 24;
    MainRowOffset = 0;
    // The height of the expanded main row alone. OpenAlgorithmEditor adds the algorithm area to
    // it, so later layouts must read this field rather than assume 145.
    ExpandedHeight = MainRowOffset + 145;

    // 2. The panel.
    QFont f = font();
    f.setFamily(QString::fromLatin1(kPanelFontFamily));
    setFont(f);
    setGeometry(kTrackPanelLeft, top, kTrackPanelWidth, CollapsedHeight);
    FillBackground(this, kWhite);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);

    // 3, 4. The six boxes and their controls, the name area and the buttons.
    TrackPanelBuilder build(*this);
    for (const PanelBoxRow& box : TrackPanelBoxes()) build.MakeBox(box);
    for (const TrackPanelRow& row : TrackPanelRows()) build.Make(row);
    AttachPanelMeters(this, Meters, *track_, -1);

    // 5. The two pairs of the phrasing box; both length fields then read alike.
    MTLoopDefine::LinkPair(LengthFields[0], LengthFields[1], kLoopOffPair);
    MTLoopDefine::LinkPair(RestFields[0], RestFields[1], kLoopPlainPair);
    // Run by hand once after linking, because no edit has yet brought the two fields into line.
    LengthFields[1]->PlayerFieldChange();

    // 6. Following (a lost link keeps its text until another is chosen).
    FollowCombo->addItem(LinkText(track_->Player.FollowLinkText(*track_)));
    FollowCombo->setCurrentIndex(0);
    ShowFollowState(track_->ChosenLeader() != nullptr);

    LayOutAtStart();
}

// The algorithm area has to come first, since it raises ExpandedHeight, which the chord rows and
// the final size depend on.
void EinSpurFeld::LayOutAtStart() {
    // 7. The algorithm area; a shown chord area that step 8 builds is built there once.
    const bool expanded = track_->PanelExpanded.Load() != 0;
    const bool chords = track_->ChordsChosen() && track_->Rules->VoiceCount > 1;
    // The argument is false when the chord area is about to be built below, which avoids building
    // it twice.
    if (track_->AlgorithmEditorOpen.Load() != 0) OpenAlgorithmEditor(!(expanded && chords));

    // 8. Height and chord area.
    if (!expanded) {
        // LayOutRows answers 0 when there are no voice rows, and the maximum then selects the
        // plain row height.
        resize(width(), std::max(CollapsedHeight, LayOutRows(false)));
        return;
    }
    ShowExpandedRow();
    resize(width(), ExpandedHeight);
    if (!chords) return;
    ClearChordArea();
    if (track_->ChordAreaShown.Load() == 1)
        BuildChordArea();
    else
        resize(width(), BuildCompactChordRows(true));
}

EinSpurFeld::~EinSpurFeld() {
    // The pointer is cleared only while it still names this panel, so a newer panel of the same
    // track keeps its link.
    if (track_ != nullptr && track_->Panel == this) track_->Panel = nullptr;
}

TPlayerEdit* EinSpurFeld::Editor() const {
    // Null when the panel sits in some other top-level window; callers must check.
    return dynamic_cast<TPlayerEdit*>(window());
}

UserDialogs& EinSpurFeld::Dialogs() const {
    return track_->Player.Engine().Dialogs();
}

// An index outside the table gives null instead of reading past its end.
PlayerReceiveParameter* EinSpurFeld::Parameter(int n) const {
    return n >= 0 && static_cast<size_t>(n) < track_->Parameters.size()
               ? track_->Parameters[static_cast<size_t>(n)].get()
               : nullptr;
}

PlayerEditRemoteButton* EinSpurFeld::RemoteBeside(QWidget* control, int top, int n) {
    // The button is created in the control's own parent, so the control's coordinates hold for it
    // and its right edge becomes the button's left.
    return PlayerRemoteEditor::ButtonFor(control->parentWidget(), control->x() + control->width(), top, n,
                                         Parameter(n));
}

// Returns a reference to the member pointer itself, so a caller can store a new box through it.
// Places without a case of their own share AlgorithmBox.
EinChordSettingsFeld*& EinSpurFeld::BoxAt(PanelPlace place) {
    switch (place) {
        case PanelPlace::Out:
            return OutBox;
        case PanelPlace::Variation:
            return VariationBox;
        case PanelPlace::Quick:
            return QuickBox;
        case PanelPlace::Link:
            return LinkBox;
        case PanelPlace::Phrasing:
            return PhrasingBox;
        default:
            return AlgorithmBox;
    }
}

std::array<EinChordSettingsFeld*, 6> EinSpurFeld::Boxes() const {
    return {OutBox, VariationBox, LinkBox, PhrasingBox, AlgorithmBox, QuickBox};
}

// The widgets that move together when voice rows are put above the main row. The individual output
// buttons are not among them; PlaceOutputButtons positions those from MainRowOffset.
std::vector<QWidget*> EinSpurFeld::MainRowControls() const {
    const auto boxes = Boxes();
    std::vector<QWidget*> row(boxes.begin(), boxes.end());
    for (QWidget* w :
         std::initializer_list<QWidget*>{AlgorithmArea, CopyButton, DeleteButton, InfoButton, SaveButton,
                                         NameMemo, NameLabel, LetterLabel, EditTrackButton, ChordsButton})
        row.push_back(w);
    // AlgorithmArea is null until the algorithm editor is first opened, so missing widgets are
    // dropped and callers can use the rest unchecked.
    std::erase(row, nullptr);
    return row;
}

// --- reordering by dragging ---

void EinSpurFeld::PanelMouseDown(int globalY) {
    // Raised so that the dragged panel passes over its neighbours, not under them.
    raise();
    dragging_ = true;
    // Screen coordinates are needed because the panel moves with the mouse; a position relative to
    // the panel would change with each move. Pressed at 500 with the panel at 100, a mouse at 560
    // puts it at 160.
    DragStart = globalY;
    dragTop_ = y();
    DragIndex = track_->Index.Load();
}

void EinSpurFeld::PanelMouseMove(int globalY) {
    if (!dragging_) return;
    move(x(), dragTop_ + globalY - DragStart);
}

// Turns the dropped position into a list index by counting the other panels at or above it. With
// tops at 0, 24 and 48, dropping the first panel at 30 counts the one at 24 and stops at 48, so it
// goes to index 1.
void EinSpurFeld::PanelMouseUp() {
    if (!dragging_) return;
    dragging_ = false;
    DragStart = 0;
    if (y() == dragTop_) return;  // a click: the order stays
    DatPlayer& player = track_->Player;
    const int32_t count = player.TrackCount.Load();
    int32_t to = 0;
    for (int32_t i = 0; i < count; ++i) {
        EinSpurFeld* other = scroller_->Panels[static_cast<size_t>(i)];
        if (other == this || other == nullptr) continue;
        // Stopping at the first lower panel relies on Panels being sorted from top to bottom.
        if (other->y() > y()) break;
        ++to;
    }
    // The list changes through the Player's guarded move; the panels follow its order.
    player.MoveTrack(DragIndex, to);
    // Rebuilt from the track list after the move, so both lists share one order and an index means
    // the same track in each.
    for (int32_t i = 0; i < count; ++i)
        scroller_->Panels[static_cast<size_t>(i)] =
            static_cast<EinSpurFeld*>(player.Tracks[static_cast<size_t>(i)]->Panel);
    // Also snaps the dropped panel from its free position into the row.
    scroller_->ArrangeTrackFields();
}

// --- the activity-link list ---

void EinSpurFeld::FillFollowList() {
    // The result is kept because FollowChange needs its FollowMap to turn a list position into a
    // track index; list and map must therefore be filled together. The zelvo:: prefix reaches the
    // free function, which this method's name would otherwise hide.
    Follow = zelvo::FillFollowList(track_->Player, *track_);
    FollowCombo->clear();
    for (const std::string& item : Follow.Items) FollowCombo->addItem(ShownText(item));
}

// The Player's next slow tick links the track; the panel shows the choice meanwhile.
void EinSpurFeld::FollowChange(int item) {
    DatPlayer& player = track_->Player;
    if (item < 0 || item >= FollowCombo->count()) return;
    // The last entry stands for following no track.
    if (item == FollowCombo->count() - 1) {
        player.AskFollow(*track_, nullptr);
        ShowFollowState(false);
        return;
    }
    const int32_t t =
        item < static_cast<int>(Follow.FollowMap.size()) ? Follow.FollowMap[static_cast<size_t>(item)] : -1;
    // The track list may have become shorter since the list was filled, so the index is checked
    // against the present count.
    if (t < 0 || t >= player.TrackCount.Load()) return;
    player.AskFollow(*track_, player.Tracks[static_cast<size_t>(t)]);
    ShowFollowState(true);
}

// The list shows the link in effect alone until it drops down again.
void EinSpurFeld::ShowCurrentLink() {
    // Replacing the entries now would take the open list away under the mouse.
    if (FollowCombo->view()->isVisible()) return;  // the user is choosing
    const QString link = LinkText(track_->Player.FollowLinkText(*track_));
    // Rebuilt only on a difference, because this runs on each refresh.
    if (FollowCombo->count() != 1 || FollowCombo->currentIndex() != 0 || FollowCombo->itemText(0) != link) {
        FollowCombo->clear();
        FollowCombo->addItem(link);
    }
    ShowFollowState(track_->ChosenLeader() != nullptr);
}

void EinSpurFeld::ShowFollowState(bool follows) {
    // Set only when they differ: a refresh passes here for every panel.
    QFont f = FollowCombo->font();
    // The attribute test makes the first call set the font even when its weight already matches;
    // from then on the combo box has a font of its own and the comparison is enough.
    if (!FollowCombo->testAttribute(Qt::WA_SetFont) || f.bold() != follows) {
        f.setBold(follows);
        FollowCombo->setFont(f);
    }
    QPalette pal = FollowCombo->palette();
    const QColor c = ToQColor(follows ? kFollowingColour : kWhite);
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Button, c);
    // Equal colours are not sufficient: the resolve mask tells which roles were set explicitly and
    // which were inherited, so it has to match as well.
    if (!FollowCombo->testAttribute(Qt::WA_SetPalette) || pal != FollowCombo->palette() ||
        pal.resolveMask() != FollowCombo->palette().resolveMask())
        FollowCombo->setPalette(pal);
    // A following track gets its rests from its leader, as PhraseEnds shows, so its own rest
    // limits are locked while it follows. The follow options work the other way round.
    for (MTLoopDefine* field : RestFields)
        if (field != nullptr) field->setEnabled(!follows);
    for (PlayerEditRemoteButton* b : RestButtons)
        if (b != nullptr) b->setEnabled(!follows);
    for (PlayerEditButton* b : FollowOptionButtons)
        if (b != nullptr) b->setEnabled(follows);
}

// --- the algorithm area ---

void EinSpurFeld::OpenAlgorithmEditor(bool rebuildChordArea) {
    track_->AlgorithmEditorOpen = 1;
    if (AlgorithmArea != nullptr) return;
    const int top = VariationBox->y() + VariationBox->height() + 5;
    AlgorithmArea = new EinPlayAlgEditFeld(this, 5, top, width() - 15, 110);
    // A child added to a visible parent stays hidden until it is shown, and in a collapsed panel
    // it should remain so; ShowExpandedRow reveals it later.
    AlgorithmArea->setVisible(track_->PanelExpanded.Load() != 0);
    resize(width(), height() + AlgorithmArea->height() + 5);
    // Must precede the rebuild below, since ClearChordArea resizes the panel to this height.
    ExpandedHeight += AlgorithmArea->height();
    AlgorithmButton->setText(QStringLiteral("Close P.A-Edit"));
    if (rebuildChordArea && track_->ChordAreaShown.Load() == 1) {
        ClearChordArea();
        BuildChordArea();
    }
}

// --- the command buttons ---

void EinSpurFeld::ChordsClick() {
    if (ChordAreaBuilt != 0) {
        const DialogAnswer answer = Dialogs().MessageBox(
            "Do you want to disable chords for this track (Yes)\n\n or collapse chord track display (No)?",
            "Disable Chords or Collapse Chords-Display?", DialogButtons::YesNo);
        // Both answers need the area gone, and clearing hides the main row too, so each branch
        // below has to show that row again.
        ClearChordArea();
        int h = 0;
        if (answer == DialogAnswer::Yes) {
            // Chords off first: the rows then hold the main row only, as with one voice.
            track_->AskChords(false);
            h = BuildCompactChordRows(true);
        } else if (track_->ChordsChosen()) {
            h = BuildCompactChordRows(true);
        } else {
            ShowExpandedRow();
        }
        track_->ChordAreaShown = 0;
        resize(width(), std::max(h, ExpandedHeight));
    } else {
        EditTrackButton->setChecked(true);
        EditTrackButton->setText(QStringLiteral("Collapse Track"));
        track_->PanelExpanded = 1;
        track_->AskChords(true);
        // Removes the compact rows that may still stand there before the full area takes their
        // place.
        ClearChordArea();
        BuildChordArea();
        track_->ChordAreaShown = 1;
    }
    scroller_->ArrangeTrackFields();
}

void EinSpurFeld::CopyClick() {
    DatPlayer& player = track_->Player;
    DatOnePlayerTrack* copy = player.CopyTrack(*track_);
    // Without a copy there is no new track index to build a panel for, so the layout stays as it
    // is.
    if (copy == nullptr) return;  // the list is full; the Player said so
    scroller_->CreateTrackPanel(copy->Index.Load(), 0);
    scroller_->ArrangeTrackFields();
    if (TPlayerEdit* e = Editor(); e != nullptr && e->Panel() != nullptr)
        e->Panel()->UpdateHintInRoomAnsicht(&player);
}

void EinSpurFeld::DeleteClick() {
    if (Dialogs().MessageBox("Delete this track?", "", DialogButtons::YesNo) != DialogAnswer::Yes) return;
    // The track is marked before the notification is posted, since the message itself does not say
    // which track is meant. The panel is not deleted here, inside its own button's handler.
    track_->Player.MarkedTrack = track_;
    track_->Player.PostNotification(kPlayerDeleteTrack);
}

void EinSpurFeld::SaveClick() {
    // Uses the same mark as deleting, so it too has to be set before posting.
    track_->Player.MarkedTrack = track_;
    track_->Player.PostNotification(kPlayerSaveTrack);
}

void EinSpurFeld::TrackInfoClick() {
    TPlayerEdit* editor = scroller_->Editor;
    if (editor == nullptr) return;
    ShowNotePad(TrackNotePad,
                [this, editor] { new TNotizBlockTrack(editor->Desktop(), TrackNotePad, *track_); });
}

// --- layout ---

void EinSpurFeld::ShiftMainRow(int dy) {
    // The shift is relative and added up in MainRowOffset, so passing the negated offset brings
    // the row back to the top.
    MainRowOffset += dy;
    for (QWidget* w : MainRowControls()) w->move(w->x(), w->y() + dy);
    const AkkordProduktionsRegeln& r = *track_->Rules;
    // The letter names the melody's voice and is left blank when the track has no voices or chords
    // are off.
    if (r.VoiceCount <= 0 || !track_->ChordsChosen())
        LetterLabel->setText(QString());
    else
        LetterLabel->setText(VoiceLetters.mid(r.MelodyVoice, 1));
}

// Returns the panel to a bare state: voice widgets deleted, main row hidden and at offset 0. The
// caller must show the row again through one of the layout methods. Repeated calls are fine, as
// the pointers are nulled and deleting null does nothing.
void EinSpurFeld::ClearChordArea() {
    for (QWidget* w : std::initializer_list<QWidget*>{NameLabel, NameMemo, LetterLabel, CopyButton,
                                                      DeleteButton, InfoButton, SaveButton})
        w->hide();
    for (EinChordSettingsFeld* box : Boxes()) box->hide();
    for (size_t i = 0; i < 20; ++i) {
        delete VoicePanels[i];
        VoicePanels[i] = nullptr;
        delete VoicePanelLabels[i];
        VoicePanelLabels[i] = nullptr;
        IntervalRows[i].reset();
        delete CompactRows[i];
        CompactRows[i] = nullptr;
    }
    if (ChordSettings != nullptr) ChordSettings->hide();
    ChordAreaBuilt = 0;
    // The builders shift downward from 0, so an offset left over here would be added to the next
    // layout.
    ShiftMainRow(-MainRowOffset);
    resize(width(), ExpandedHeight);
}

// The area and boxes are hidden rather than destroyed, so expanding again needs no rebuild. The
// name label takes over from the editable name field.
void EinSpurFeld::ShowCollapsedRow() {
    track_->PanelExpanded = 0;
    for (EinChordSettingsFeld* box : Boxes()) box->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{AlgorithmArea, CopyButton, DeleteButton, InfoButton,
                                                      SaveButton, NameMemo})
        if (w != nullptr) w->hide();
    NameLabel->setText(ShownText(track_->Name));
    NameLabel->show();
    LetterLabel->setVisible(!LetterLabel->text().isEmpty());
    PlaceOutputButtons(true);
}

void EinSpurFeld::ShowExpandedRow() {
    track_->PanelExpanded = 1;
    NameLabel->hide();
    LetterLabel->hide();
    PlaceOutputButtons(false);
    for (EinChordSettingsFeld* box : Boxes()) box->show();
    for (QWidget* w : std::initializer_list<QWidget*>{AlgorithmArea, CopyButton, DeleteButton, InfoButton,
                                                      SaveButton, NameMemo, ChordsButton})
        if (w != nullptr) w->show();
}

// The three output buttons belong to the panel while it is collapsed and to the output box while
// it is expanded. The collapsed position reads MainRowOffset, so ShiftMainRow must have run
// before.
void EinSpurFeld::PlaceOutputButtons(bool collapsed) {
    // Individual MIDI, Pb/Ct. and audio outputs; in the box they stand in the rows' last column.
    constexpr int kCollapsedLeft[3] = {700, 750, 800};
    constexpr int kBoxTop[3] = {41, 62, 83};
    int clear = 0;  // where the caption left of the button ends, and a gap
    for (size_t i = 0; i < 3; ++i) {
        ChordsSetbutton* b = IndivOutputToggles[i];
        if (collapsed) {
            const int top = MainRowOffset + 5;
            // A long caption pushes the next button to the right: if the first caption ends at
            // 757, the second button stands at 760 instead of 750.
            const int left = std::max(kCollapsedLeft[i], clear);
            b->setParent(this);
            b->move(left, top - 2);
            // The caption stands right of its button, so both stay readable.
            PlayerEditLabel* caption = HeaderLabels[i];
            caption->move(left + b->width() + 2, top);
            caption->show();
            clear = caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()) + 3;
        } else {
            b->setParent(OutBox);
            b->move(126, kBoxTop[i] - 2);
            HeaderLabels[i]->hide();
        }
        // Changing a widget's parent hides it in Qt, so it has to be shown again on both paths.
        b->show();
    }
}

// Stacks the voices in order, 26 pixels each, with the main row in the melody voice's place, and
// returns the height needed. Four collapsed voices give 4 * 26 + 3 = 107. Existing rows must be
// cleared first, because the pointers are overwritten.
int EinSpurFeld::BuildCompactChordRows(bool expanded) {
    track_->ChordAreaShown = 0;
    const AkkordProduktionsRegeln& r = *track_->Rules;
    const bool chordsOn = track_->ChordsChosen();
    int y = 0;
    for (int i = 0; i < r.VoiceCount && i < 20; ++i) {
        if (i == r.MelodyVoice) {
            // Expects MainRowOffset to be 0 on entry, as ClearChordArea leaves it; y is then the
            // row's distance from the top.
            ShiftMainRow(y);
            if (expanded) {
                ShowExpandedRow();
                // Together with the 26 added below, the main row takes exactly ExpandedHeight.
                y += ExpandedHeight - 26;
            } else {
                ShowCollapsedRow();
            }
            // Skipped voices add no height: with chords off, the main row stays at the top and is
            // the sole one counted.
            y += 26;
        } else if (chordsOn) {
            CompactRows[static_cast<size_t>(i)] = new EineChordStimme(this, i + 1, track_, y);
            CompactRows[static_cast<size_t>(i)]->show();
            y += 26;
        }
    }
    return y + 3;
}

// A result of 0 means that no voice rows were built, so callers combine it with the minimum height
// of their state.
int EinSpurFeld::LayOutRows(bool expanded) {
    if (track_->ChordsChosen() && track_->Rules->VoiceCount > 1) return BuildCompactChordRows(expanded);
    if (expanded)
        ShowExpandedRow();
    else
        ShowCollapsedRow();
    return 0;
}

// Afterwards the voices are compact even if the full chord area was open before, because the
// compact builder clears ChordAreaShown.
void EinSpurFeld::Expand() {
    ClearChordArea();
    resize(width(), std::max(ExpandedHeight, LayOutRows(true)));
    scroller_->ArrangeTrackFields();
}

void EinSpurFeld::Collapse() {
    track_->PanelExpanded = 0;
    ClearChordArea();
    const int h = LayOutRows(false);
    if (!track_->ChordsChosen()) LetterLabel->setText(QString());
    // Clearing has set the panel to its expanded height, so the smaller size has to be set
    // explicitly.
    resize(width(), std::max(CollapsedHeight, h));
    scroller_->ArrangeTrackFields();
}

// --- refresh ---

void EinSpurFeld::RefreshFromTrack() {
    for (JK_TEdit_MausFunktion* f : EditFields)
        if (auto* field = dynamic_cast<ChordsTEdit*>(f); field != nullptr && !field->IsFloat())
            field->Show(FieldText(*field));
    for (auto& [field, word] : loopFields_) field->Show(MTLoopDefine::Shown(word->Load()));
    // The widgets are not meta-objects of their own: they are told apart by their C++ type.
    for (QToolButton* button : findChildren<QToolButton*>()) {
        auto* b = dynamic_cast<ChordsSetbutton*>(button);
        if (b == nullptr || !b->Bound.IsSet()) continue;
        const bool down = b->Bound.Load() == 1;
        if (auto* state = dynamic_cast<PlayerEditButton*>(b)) {
            // The Mode down is the track's chosen one, whatever the flags say.
            const int mode = state->ModeNumber();
            // Mode numbers start at 1 and the chosen mode at 0: the button with number 3 is down
            // when the chosen mode is 2. Number 0 marks a button that is no Mode and follows its
            // own flag.
            state->setChecked(mode != 0 ? mode - 1 == track_->ChosenMode() : down);
            state->ShowState();
            // Its copy in an open real-time control editor shows the same (a Mode given up too).
            if (state->Parameter != nullptr) SyncBoundControls(state->Parameter, state);
        } else if (b->isChecked() != down) {
            // Touched only when the state differs, which avoids restyling each button on each
            // refresh.
            b->setChecked(down);
            ShowButtonLook(b, down ? QStringLiteral("YES") : QStringLiteral("NO"), down ? kRed : kBlack, 6,
                           down);
        }
    }
    for (size_t k = 0; k < PriorityBars.size(); ++k)
        if (PriorityBars[k] != nullptr) {
            // Keeps setValue from emitting a signal, so showing a priority is not taken for a
            // change by the user.
            const QSignalBlocker quiet(PriorityBars[k]);
            PriorityBars[k]->setValue(track_->ChordPriorities[k].Load());
        }
    // A recall may have changed the link.
    ShowCurrentLink();
    if (AlgorithmArea != nullptr) AlgorithmArea->RefreshFromTrack();
}

// --- the panel's mouse ---

void EinSpurFeld::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) PanelMouseDown(static_cast<int>(e->globalPosition().y()));
    QLabel::mousePressEvent(e);
}
void EinSpurFeld::mouseMoveEvent(QMouseEvent* e) {
    // Passed on without checking the button, since PanelMouseMove ignores movement unless a left
    // press has started a drag.
    PanelMouseMove(static_cast<int>(e->globalPosition().y()));
    QLabel::mouseMoveEvent(e);
}
void EinSpurFeld::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) PanelMouseUp();
    QLabel::mouseReleaseEvent(e);
}

}  // namespace zelvo
