/*
 * Builds the strip of a track panel that edits the track's phrase selection, played notes,
 * controller messages and sample choice. Most controls are bound directly to values inside the
 * track, so an edit needs no copying step here; the chord rule list goes through ChordRuleChange
 * instead. RefreshFromTrack handles the opposite direction for the fields and the list, after the
 * values changed elsewhere. The switches are left to the refresh of the enclosing panel, which
 * visits the tool buttons of all its descendants.
 */
#include "EinPlayAlgEditFeld.h"

#include <QFontMetrics>
#include <algorithm>
#include <functional>

#include "AktivKnopf.h"
#include "DatLines.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinSpurFeld.h"
#include "GUIPlayer.h"
#include "MTLoopDefine.h"
#include "PanelLook.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerEditWidgets.h"
#include "PlayerReceiveParameter.h"
#include "PlayerRemoteEditor.h"
#include "ReceiveParameter.h"
#include "TPlayerEdit.h"
#include "TZelvoDesktop.h"
#include "TrackParameters.h"

namespace zelvo {

namespace {

// Positions are pixels: the groups share one top and height, and the three row tops serve the
// controller rows, 21 pixels apart.
constexpr int kGroupTop = 5;
constexpr int kGroupHeight = 97;
constexpr int kRowTops[3] = {30, 51, 72};

// Measures with the same font the label will use, and takes the widest of the lines so that no
// line is cut at the side. The 4 extra pixels are a margin.
PlayerEditLabel* AlgorithmCaption(QWidget* owner, const QString& text, int left, int top, int size = 8,
                                  bool bold = false) {
    const QFontMetrics fm(PanelFont(size, bold));
    int width = 0;
    for (const QString& line : text.split(QChar('\n'))) width = std::max(width, fm.horizontalAdvance(line));
    return new PlayerEditLabel(owner, text, left, top, width + 4, fm.height(), size, bold);
}

}  // namespace

// The local lambdas capture locals by reference and are used up before the constructor returns.
// What outlives it, such as refreshHint_ and the AfterApply handlers, must hold its captures by
// value.
EinPlayAlgEditFeld::EinPlayAlgEditFeld(EinSpurFeld* panel, int left, int top, int width, int height)
    : QLabel(panel), track_(panel->Track()) {
    setGeometry(left, top, width, height);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    FillBackground(this, kAlgorithmAreaColour);
    DatOnePlayerTrack& t = *track_;
    Algorithm = t.Algorithm.get();
    TPlayerEdit* editor = panel->Editor();
    UserDialogs& dialogs = editor->Desktop().Dialogs();
    // The editor's panel and Player are looked up at each call rather than now, since either may
    // be null at the time of an edit.
    refreshHint_ = [editor] {
        if (editor->Panel() != nullptr && editor->Player != nullptr)
            editor->Panel()->UpdateHintInRoomAnsicht(editor->Player);
    };
    const std::function<void()>& refreshHint = refreshHint_;
    // The track keeps ownership of its parameters; the controls receive plain pointers. The index
    // is not checked, so it must be one of the track's parameter constants.
    const auto parameter = [&t](int index) { return t.Parameters[static_cast<size_t>(index)].get(); };
    const auto remoteButton = [this, &parameter](QWidget* group, int x, int y, int index) {
        PlayerRemoteEditor::ButtonFor(group, x, y, NextGroupIndex(this), parameter(index));
    };
    // Binds a field to both the track's value and its parameter, so typing and remote control work
    // on the same setting. The limits given here apply to what is typed.
    const auto numberField = [&](QWidget* group, Relaxed<int32_t>* bound, int min, int max, int x, int y,
                                 int index) {
        PlayerEditorTEdit* f = PlayerEditorTEdit::CreateIntForParameter(group, {.left = x, .top = y}, bound,
                                                                        {.minimum = min, .maximum = max}, -1,
                                                                        0, parameter(index), dialogs);
        // Widened by 8 pixels after creation, because the factory chooses the width itself.
        f->resize(f->width() + 8, f->height());
        return f;
    };

    AlgorithmCaption(this, QStringLiteral("LINES - Player Algorithm Edit:"), 5, 0, 10, true);

    // Which phrases are played and how long they may be.
    auto* phrases = new EinChordSettingsFeld(this, kGroupHeight, 305, kGroupTop, 226,
                                             QStringLiteral(" LINES - PHRASE SELECTION "));
    phrases->setToolTip(
        QStringLiteral("Set Minimum Rest before Phrases in Listener Edit ('Min. Rest before new Group')"));
    AlgorithmCaption(phrases, QStringLiteral("Phrases used"), 75, 30);
    PhraseFields[0] = numberField(phrases, &t.NumberOfUsedPhrases, 1, 100, 5, 30, kParamNumberOfUsedPhrases);
    remoteButton(phrases, 53, 30, kParamNumberOfUsedPhrases);
    AlgorithmCaption(phrases, QStringLiteral("% Phr.- Repeat"), 75, 51);
    PhraseFields[1] = numberField(phrases, &t.PhraseRepeatChance, 0, 100, 5, 51, kParamPhraseRepeatChance);
    remoteButton(phrases, 53, 51, kParamPhraseRepeatChance);
    AlgorithmCaption(phrases, QStringLiteral("Phrase Length Limits:"), 190, 8);
    AlgorithmCaption(phrases, QStringLiteral("Max (Notes)"), 170, 30);
    // At least one note, as its parameter: 0 would refuse every phrase.
    PhraseFields[2] = numberField(phrases, &t.MaxPhraseNotes, 1, 999, 240, 30, kParamMaxPhraseNotes);
    remoteButton(phrases, 288, 30, kParamMaxPhraseNotes);
    AlgorithmCaption(phrases, QStringLiteral("Min (ms.)"), 170, 51);
    // The two time limits use another field type than the note counts, and RefreshFromTrack
    // therefore formats their values with MTLoopDefine::Shown instead of as plain numbers.
    PhraseTimeFields[0] =
        MTLoopDefine::CreateLinkedIntEdit(phrases, parameter(kParamMinPhraseTime), {.left = 240, .top = 51},
                                          &t.MinPhraseTime, {.minimum = 0, .maximum = 100000});
    remoteButton(phrases, 288, 51, kParamMinPhraseTime);
    AlgorithmCaption(phrases, QStringLiteral("Max (ms.)"), 170, 72);
    PhraseTimeFields[1] =
        MTLoopDefine::CreateLinkedIntEdit(phrases, parameter(kParamMaxPhraseTime), {.left = 240, .top = 72},
                                          &t.MaxPhraseTime, {.minimum = 0, .maximum = 100000});
    remoteButton(phrases, 288, 72, kParamMaxPhraseTime);
    AlgorithmCaption(phrases, QStringLiteral("contain Chords"), 75, 72);
    ChordRuleCombo = new QComboBox(phrases);
    ChordRuleCombo->setGeometry(5, 72, 65, 20);
    ChordRuleCombo->setFont(PanelFont(8));
    // The position in the list is the stored rule: 0 must not, 1 may, 2 must. Reordering the
    // entries would change what the track's existing values mean.
    ChordRuleCombo->addItems(
        {QStringLiteral("must not"), QStringLiteral("   may"), QStringLiteral("   must")});
    // Selected before the signal is connected, so that building the strip does not write to the
    // track.
    ChordRuleCombo->setCurrentIndex(t.PhraseChords.Load());
    connect(ChordRuleCombo, &QComboBox::currentIndexChanged, this,
            [this](int item) { ChordRuleChange(item); });

    // Which notes of a phrase are played.
    auto* notes =
        new EinChordSettingsFeld(this, kGroupHeight, 150, kGroupTop, 536, QStringLiteral(" NOTES PLAYED "));
    AlgorithmCaption(notes, QStringLiteral("Melody Notes"), 5, 15);
    AlgorithmCaption(notes, QStringLiteral("Chord Notes - Top"), 5, 34);
    AlgorithmCaption(notes, QStringLiteral("- Middle"), 55, 53);
    AlgorithmCaption(notes, QStringLiteral("- Bottom"), 55, 72);
    // The order must match the captions above and the parameter constants, which are counted up
    // from kParamPlayMelodyNotes: k = 2 is the middle chord note, at y = 15 + 38 = 53.
    Relaxed<int32_t>* const played[4] = {&t.PlayMelodyNotes, &t.PlayChordTop, &t.PlayChordMiddle,
                                         &t.PlayChordBass};
    for (int k = 0; k < 4; ++k) {
        const int y = 15 + 19 * k;
        remoteButton(notes, 130, y, kParamPlayMelodyNotes + k);
        NoteSwitches[static_cast<size_t>(k)] = new PlayerEditButton(
            notes, StateRole::Switch, 108, y + 3, played[k], 201 + k, 22, QStringLiteral("Yes"),
            QStringLiteral("No"), parameter(kParamPlayMelodyNotes + k));
    }

    // Which algorithm events send a controller.
    auto* info = new EinChordSettingsFeld(this, kGroupHeight, 210, kGroupTop, 691,
                                          QStringLiteral(" SEND PLAYER ALGOR. INFO "));
    // Over the three fields of each row, ending inside the box's frame.
    PlayerEditLabel* header = AlgorithmCaption(info, QStringLiteral("Chan.Contr.Value"), 0, 12);
    // The caption starts at 128, where the first field stands, unless that would push its end past
    // the frame; then it moves left until 3 pixels remain. It is created first because its width
    // depends on the font.
    header->move(std::min(128, info->width() - 3 - header->width()), header->y());
    AlgorithmCaption(info, QStringLiteral("Before..."), 5, 15);
    AlgorithmCaption(info, QStringLiteral("...every Phrase"), 5, 30);
    AlgorithmCaption(info, QStringLiteral("...Phrase Repeat"), 5, 51);
    AlgorithmCaption(info, QStringLiteral("...playing last Input"), 5, 72);
    for (size_t r = 0; r < 3; ++r) {
        const int y = kRowTops[r];
        AlgorithmInfoRecord& record = t.AlgorithmInfo[r];
        // Each row binds to one AlgorithmInfo record, so the row order is also the order of the
        // track's records: every phrase, phrase repeat, last input.
        auto* on =
            new PlayerEditButton(info, StateRole::Switch, 105, y + 3, &record.on, 205 + static_cast<int>(r),
                                 22, QStringLiteral("Yes"), QStringLiteral("No"));
        // The room hint lists the tracks that send these messages, so switching one on or off must
        // refresh it too.
        on->RefreshRoomHint = 1;
        on->HintTrack = track_;
        InfoSwitches[r] = on;
        struct InfoField {
            Relaxed<int32_t>* bound;
            int min, max, left, width;
        };
        // A positive width is taken as it stands, a negative one is subtracted from the width the
        // field was created with. The channel field thus loses 20 pixels to make room for its two
        // neighbours.
        const InfoField places[3] = {{&record.channel, 1, 16, 128, -20},
                                     {&record.controller, 100, 127, 148, 30},
                                     {&record.value, 0, 127, 178, 30}};
        for (size_t c = 0; c < 3; ++c) {
            const InfoField& p = places[c];
            PlayerEditorTEdit* f =
                PlayerEditorTEdit::CreateInt(info, {.left = p.left, .top = y}, p.bound,
                                             {.minimum = p.min, .maximum = p.max}, -1, 0, dialogs);
            f->resize(p.width < 0 ? f->width() + p.width : p.width, f->height());
            // The handler the field already has is kept and runs first; replacing it outright
            // would lose what the factory installed.
            std::function<void()> before = f->AfterApply;
            // Capturing the reference by value copies the function it refers to, so the field
            // holds its own copy and does not depend on this object's member.
            f->AfterApply = [before, refreshHint] {
                if (before) before();
                refreshHint();
            };
            // Row by row, three to a row: the controller of the second row is at 3 * 1 + 1 = 4.
            InfoFields[3 * r + c] = f;
        }
    }

    // The sample an audio note uses.
    const QRect third = info->geometry();
    // Placed from the finished box's real geometry, so it stays 3 pixels to its right when the box
    // is moved or resized.
    SampleSwitch = new PlayerEditButton(
        this, StateRole::Switch, third.x() + third.width() + 3, 38, &t.UseOriginalSample, 208, 45,
        QStringLiteral("Use\noriginal\nSample\nif poss."), QStringLiteral("Use\nbest\nSample"));
    SampleSwitch->resize(45, 65);
}

void EinPlayAlgEditFeld::RefreshFromTrack() {
    // Reports whether the text really changed, and leaves equal fields alone, which saves
    // repainting on each refresh. A missing field counts as unchanged.
    const auto show = [](JK_TEdit_MausFunktion* field, const QString& text) {
        if (field == nullptr || field->text() == text) return false;
        field->Show(text);
        return true;
    };
    for (PlayerEditorTEdit* f : PhraseFields)
        if (f != nullptr) show(f, QString::number(f->BoundInt().Load()));
    bool infoChanged = false;
    // The |= evaluates its right side each time; a short-circuiting || would stop updating the
    // fields after the first change.
    for (PlayerEditorTEdit* f : InfoFields)
        if (f != nullptr) infoChanged |= show(f, QString::number(f->BoundInt().Load()));
    // One hint update after the loop covers all nine fields.
    if (infoChanged) refreshHint_();
    show(PhraseTimeFields[0], MTLoopDefine::Shown(track_->MinPhraseTime.Load()));
    show(PhraseTimeFields[1], MTLoopDefine::Shown(track_->MaxPhraseTime.Load()));
    const int rule = track_->PhraseChords.Load();
    // Changing the index fires ChordRuleChange, which stores the same rule back and so does no
    // harm.
    if (ChordRuleCombo->currentIndex() != rule) ChordRuleCombo->setCurrentIndex(rule);
}

void EinPlayAlgEditFeld::ChordRuleChange(int item) {
    // QComboBox reports -1 when nothing is selected; such an item leaves the track's rule as it
    // was.
    if (item >= 0 && item <= 2) track_->PhraseChords = item;
}

}  // namespace zelvo
