/*
 * Turns the rows that describe a track panel into live controls bound to the track's words.
 * MakeBox has to run before the rows that stand in that box, because Place hands out whatever
 * pointer the panel holds at that moment. Make then picks a maker by the row's control kind, sets
 * the hint, adds a remote button where one is due and lets Keep store the control under its slot
 * in the panel. Callbacks hung on some fields carry an edit beyond the stored number. A
 * half-finished pair and a group counter pass from row to row, so the order of the rows matters.
 */
#include "EinSpurFeldBuild.h"

#include <QComboBox>
#include <QFontMetrics>
#include <functional>
#include <memory>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinSpurFeld.h"
#include "GUIPlayer.h"
#include "MTLoopDefine.h"
#include "Meter.h"
#include "PanelLook.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerReceiveParameter.h"
#include "PlayerRemoteEditor.h"
#include "StoredText.h"
#include "TPlayerEdit.h"
#include "TrackEmission.h"
#include "TrackOutputRole.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// The activity-link list, filled when it drops down.
class FollowComboBox : public QComboBox {
public:
    explicit FollowComboBox(QWidget* owner) : QComboBox(owner) {}
    std::function<void()> BeforePopup;
    std::function<void()> AfterPopup;  // queued, so a choice is handled first

    // The list is filled before the base class opens the popup, so the popup shows the fresh
    // items.
    void showPopup() override {
        if (BeforePopup) BeforePopup();
        QComboBox::showPopup();
    }
    // The queued call runs from the event loop after the current event, with this box as its
    // context, so Qt drops it if the box is destroyed first.
    void hidePopup() override {
        QComboBox::hidePopup();
        if (AfterPopup) QMetaObject::invokeMethod(this, AfterPopup, Qt::QueuedConnection);
    }
};

// A caption in a box, drawn at (left, top), as wide as its text unless `width` is given.
PlayerEditLabel* PanelCaption(QWidget* box, const QString& text, int left, int top, bool bold,
                              int width = 0) {
    // Measured with the same font size and weight the label gets, else bold text would be cut off.
    // The label starts 3 pixels above `top`, and a width of 0 means text width plus 6: a text of
    // 40 pixels gives a label of 46.
    QFontMetrics m(PanelFont(8, bold));
    return new PlayerEditLabel(box, text, left, top - 3, width > 0 ? width : m.horizontalAdvance(text) + 6,
                               m.height() + 2, 8, bold);
}

// Has to use the same sum as PanelCaption for plain text, since a CaptionBefore row is placed by
// this width and then sized by that one.
int CaptionWidth(const QString& text) {
    return QFontMetrics(PanelFont(8)).horizontalAdvance(text) + 6;
}

// The voice count and main track are in the group's small font, not the chord editor's large one.
void SetSmallFont(QWidget* field) {
    // The font is set before the height is taken from sizeHint, which depends on it. The width
    // stays as it was.
    QFont f = field->font();
    f.setPointSize(8);
    field->setFont(f);
    field->resize(field->width(), field->sizeHint().height());
}

// Rows may leave a text null, which becomes an empty string here; other texts are read as Latin-1,
// not UTF-8.
QString Text(const char* s) {
    return s != nullptr ? QString::fromLatin1(s) : QString();
}

// Output 0 is MIDI and 1 is Pb; any other index gives audio, so an index is not checked here.
IndivOutput& IndividualOutput(DatOnePlayerTrack& t, int k) {
    return k == 0 ? t.IndivMidi : k == 1 ? t.IndivPb : t.IndivAudio;
}

// The panel's handle of a state button, switch or command button kept in `slot`; null for
// the other slots.
PlayerEditButton** StateHandle(EinSpurFeld& p, PanelSlot slot, size_t i) {
    // The address of the panel's member is returned so that Keep can write through it. `i` counts
    // only for the array slots and must lie within their size: 0 to 2 for Mode, 0 to 1 for
    // FollowOption.
    switch (slot) {
        case PanelSlot::Solo:
            return &p.SoloButton;
        case PanelSlot::Mute:
            return &p.MuteButton;
        case PanelSlot::Wait:
            return &p.WaitButton;
        case PanelSlot::Mode:
            return &p.ModeButtons[i];
        case PanelSlot::FollowOption:
            return &p.FollowOptionButtons[i];
        case PanelSlot::EditTrack:
            return &p.EditTrackButton;
        default:
            return nullptr;
    }
}
ChordsSetbutton** SwitchHandle(EinSpurFeld& p, PanelSlot slot, size_t i) {
    // These three slots hold a ChordsSetbutton, a different type from the ones in StateHandle, so
    // a new switch slot belongs here or Keep would cast it wrongly.
    switch (slot) {
        case PanelSlot::OutputOn:
            return &p.OutputToggles[i];
        case PanelSlot::IndivOutput:
            return &p.IndivOutputToggles[i];
        case PanelSlot::Repeat:
            return &p.RepeatToggles[i];
        default:
            return nullptr;
    }
}
EditPAKnopf** CommandHandle(EinSpurFeld& p, CommandRole role) {
    // Goes by the command's role, not by a slot, so a command row needs no slot of its own to be
    // kept.
    switch (role) {
        case CommandRole::AlgorithmArea:
            return &p.AlgorithmButton;
        case CommandRole::Chords:
            return &p.ChordsButton;
        case CommandRole::Copy:
            return &p.CopyButton;
        case CommandRole::Delete:
            return &p.DeleteButton;
        case CommandRole::Save:
            return &p.SaveButton;
        case CommandRole::TrackInfo:
            return &p.InfoButton;
        default:  // the window's
            return nullptr;
    }
}

}  // namespace

// The label's constructor takes top before left, the reverse of this function. Bold text is wider,
// so the label is sized again after the font changes.
ChordsLabel* ChordCaption(QWidget* owner, const QString& text, int left, int top, bool bold) {
    auto* l = new ChordsLabel(owner, text, top, left);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->adjustSize();
    }
    return l;
}

// The panel's track must already be set, as it is dereferenced here. The builder keeps references,
// so it must not outlive the panel or the track.
TrackPanelBuilder::TrackPanelBuilder(EinSpurFeld& panel)
    : panel_(panel), track_(*panel.Track()), dialogs_(panel.Dialogs()) {}

// A nonzero fromRight places the box from the panel's right edge: with a panel 900 wide and
// fromRight 200, left becomes 700. The panel must therefore have its final width before this runs.
void TrackPanelBuilder::MakeBox(const PanelBoxRow& box) {
    const int left = box.fromRight != 0 ? panel_.width() - box.fromRight : box.left;
    panel_.BoxAt(box.place) =
        new EinChordSettingsFeld(&panel_, box.height, box.width, box.top, left, Text(box.title));
}

// The panel itself and the chord settings are not among the boxes BoxAt looks up, so they are
// answered first. The pointer may be null until that box or the chord settings exist.
QWidget* TrackPanelBuilder::Place(PanelPlace place) const {
    if (place == PanelPlace::Panel) return &panel_;
    if (place == PanelPlace::ChordSettings) return panel_.ChordSettings;
    return panel_.BoxAt(place);
}

// A row with a parameter finds its word through the parameter table; only a row without one uses
// its own member pointer. Call this just for rows that have one of the two.
TrackWord& TrackPanelBuilder::Word(const TrackPanelRow& row) const {
    if (row.parameter >= 0) return TrackParameterTable()[static_cast<size_t>(row.parameter)].word(track_);
    return track_.*row.word;
}

// With a parameter, the table's limits win and the row's own range is ignored, so typed values and
// the parameter keep the same limits.
ValueRange TrackPanelBuilder::Range(const TrackPanelRow& row) const {
    if (row.parameter < 0) return row.range;
    const TrackWordRow& p = TrackParameterTable()[static_cast<size_t>(row.parameter)];
    return {.minimum = p.minimum, .maximum = p.maximum};
}

// Each control kind needs a case here, because `control` is used after the switch without a null
// check.
void TrackPanelBuilder::Make(const TrackPanelRow& row) {
    QWidget* control = nullptr;
    switch (row.control) {
        case PanelControl::Caption:
        case PanelControl::BoldCaption:
        case PanelControl::CaptionBefore:
            control = MakeCaption(row);
            break;
        case PanelControl::Number:
            control = MakeNumber(row);
            break;
        case PanelControl::LongNumber:
            control = MakeLongNumber(row);
            break;
        case PanelControl::Toggle:
        case PanelControl::StateButton:
        case PanelControl::Command:
        case PanelControl::LockSwitch:
            control = MakeButton(row);
            break;
        case PanelControl::Meter:
        case PanelControl::OutputToggle:
        case PanelControl::HeaderLabel:
            control = MakeOutputPart(row);
            break;
        case PanelControl::FollowList:
        case PanelControl::AlgorithmList:
        case PanelControl::MuteOrder:
            control = MakeList(row);
            break;
        case PanelControl::LetterLabel:
        case PanelControl::NameLabel:
        case PanelControl::NameMemo:
            control = MakeNamePart(row);
            break;
        case PanelControl::Remote:
        case PanelControl::VoiceCount:
        case PanelControl::MainTrack:
        case PanelControl::PriorityBar:
            control = MakeChordRulePart(row);
            break;
    }
    if (row.hint != nullptr) control->setToolTip(Text(row.hint));
    QWidget* remote = nullptr;
    // Chord settings rows get no button here because that area has separate Remote rows for them,
    // and a Remote row is already the button itself.
    if (row.parameter >= 0 && row.place != PanelPlace::ChordSettings && row.control != PanelControl::Remote)
        remote = panel_.RemoteBeside(control, row.at.top, row.parameter);
    Keep(row, control, remote);
}

QWidget* TrackPanelBuilder::MakeCaption(const TrackPanelRow& row) {
    const QString text = Text(row.caption);
    const bool bold = row.control == PanelControl::BoldCaption;
    QWidget* in = Place(row.place);
    // In the chord settings a CaptionBefore row is drawn from its left edge like a plain caption,
    // and row.width is not used.
    if (row.place == PanelPlace::ChordSettings) return ChordCaption(in, text, row.at.left, row.at.top, bold);
    // Here `left` is where the caption ends: with left 100 and a caption 40 wide, it starts at 60
    // and stops right at the control beside it.
    if (row.control == PanelControl::CaptionBefore)
        return PanelCaption(in, text, row.at.left - CaptionWidth(text), row.at.top, false);
    return PanelCaption(in, text, row.at.left, row.at.top, bold, row.width);
}

// A row whose parameter is found gets a field tied to that parameter; without one, the field is
// tied to the word alone. Both take the same word, range and kind.
QWidget* TrackPanelBuilder::MakeNumber(const TrackPanelRow& row) {
    QWidget* in = Place(row.place);
    const FieldPlace at = row.at;
    PlayerReceiveParameter* p = panel_.Parameter(row.parameter);
    PlayerEditorTEdit* field =
        p != nullptr
            ? PlayerEditorTEdit::CreateIntForParameter(in, at, &Word(row), Range(row), row.kind, row.plusSign,
                                                       p, dialogs_)
            : PlayerEditorTEdit::CreateInt(in, at, &Word(row), Range(row), row.kind, row.plusSign, dialogs_);
    if (row.width > 0) field->resize(row.width, field->height());
    // The chord settings' pairs move together while locked and prepare the next search.
    if (row.kind == ChordsTEdit::kUpperField || row.kind == ChordsTEdit::kLowerField) {
        // The fields share the rules' lock flag that the LockSwitch button in MakeButton sets, so
        // one switch governs them all.
        field->Lock = &track_.Rules->MinMaxLock;
        field->Rules = track_.Rules.get();
        Pair(field);
    }
    AddEffect(*field, row);
    // Creation order is kept here because a Mode recall walks this list.
    panel_.EditFields.push_back(field);
    return field;
}

// The callbacks take no value and read it back from the track's words, so they rely on the field
// having stored the new number before AfterApply runs. They hold the track and panel by address
// and must not be called after either is gone.
void TrackPanelBuilder::AddEffect(PlayerEditorTEdit& field, const TrackPanelRow& row) {
    DatOnePlayerTrack& t = track_;
    EinSpurFeld* panel = &panel_;
    // A speed and the room's hint name the track's channel and controller.
    const auto refreshHint = [panel, &t] {
        // The editor is looked up at each call, not when the field is made, so the hint is simply
        // skipped while there is no editor or no panel in it.
        if (TPlayerEdit* e = panel->Editor(); e != nullptr && e->Panel() != nullptr)
            e->Panel()->UpdateHintInRoomAnsicht(&t.Player);
    };
    PlayerReceiveParameter* p = panel_.Parameter(row.parameter);
    switch (row.effect) {
        case FieldEffect::None:
            break;
        case FieldEffect::OutputChannels:
            field.AfterApply = [&t, refreshHint] {
                ShowOutputChannels(t, -1);
                refreshHint();
            };
            break;
        case FieldEffect::PlaySpeed:
            field.AfterApply = [&t, refreshHint] {
                t.PlaySpeedChanged(t.PlaySpeed.Load());
                refreshHint();
            };
            break;
        // The parameter's word is looked up on each edit, so a parameter pointed at another word
        // later is still followed. Without a parameter no callback is set.
        case FieldEffect::PairRule:
            // The pair's rule is the Player's: a typed value goes to it as a controller's would.
            if (p != nullptr)
                field.AfterApply = [&t, p] { t.Player.TypeParameterValue(*p, p->Word.load()->Load()); };
            break;
        case FieldEffect::OneByOneMute:
            // A new percentage mutes the voices at once.
            field.AfterApply = [&t] {
                // Percentage and order are passed together, both as they stand now, so a changed
                // percentage is applied with the order chosen in the MuteOrder list.
                t.Emission->ApplyOneByOneMute(t.OneByOneMute.Load(), t.OneByOneMuteOrder.Load());
            };
            break;
    }
}

// The first call only remembers its field; the second links the two both ways and clears the
// memory. With fields A, B, C, D in that order, A pairs with B and C with D. Partners must
// therefore follow each other among the paired rows: a single one left over would shift all later
// pairs.
void TrackPanelBuilder::Pair(PlayerEditorTEdit* field) {
    if (upper_ == nullptr) {
        upper_ = field;
        return;
    }
    upper_->Partner = field;
    field->Partner = upper_;
    upper_ = nullptr;
}

// The field is kept twice: in EditFields for the walk over number fields, and with its word in
// loopFields_ for RefreshFromTrack. The word is held by address and must live as long as the
// panel.
QWidget* TrackPanelBuilder::MakeLongNumber(const TrackPanelRow& row) {
    TrackWord& word = Word(row);
    MTLoopDefine* field = MTLoopDefine::CreateLinkedIntEdit(Place(row.place), panel_.Parameter(row.parameter),
                                                            row.at, &word, Range(row));
    if (row.width > 0) field->resize(row.width, field->height());
    panel_.EditFields.push_back(field);
    panel_.loopFields_.emplace_back(field, &word);
    return field;
}

QWidget* TrackPanelBuilder::MakeButton(const TrackPanelRow& row) {
    QWidget* in = Place(row.place);
    // Command buttons have no word and no group, so they return before Word is called or a group
    // number is used up.
    if (row.control == PanelControl::Command) {
        auto* b = new EditPAKnopf(in, row.command, row.at.left, row.at.top);
        b->resize(row.width, row.height);
        return b;
    }
    // Rows with the same nonzero group share that number; a zero draws the next one from the
    // counter, so the button stands alone. Fixed group numbers must stay clear of the counted
    // ones, or an independent button would land in another's group.
    const int group = row.group != 0 ? row.group : ++group_;
    if (row.control == PanelControl::Toggle)
        return new ChordsSetbutton(in, 20, group, &Word(row), row.at.top, row.at.left);
    // The lock flag lives in the chord rules, not in a track word, so it bypasses Word and Range.
    ChordsBoundInt flag = row.control == PanelControl::LockSwitch ? ChordsBoundInt(&track_.Rules->MinMaxLock)
                                                                  : ChordsBoundInt(&Word(row));
    auto* b = new PlayerEditButton(in, row.state, row.at.left, row.at.top, flag, group, row.width,
                                   Text(row.caption), Text(row.upCaption), panel_.Parameter(row.parameter));
    // The chord settings' switches find the track through the panel they stand in.
    if (row.place != PanelPlace::ChordSettings) b->OwnTrack = &track_;
    // Only the height is replaced; the width the constructor settled on is kept.
    if (row.height > 0) b->resize(b->width(), row.height);
    return b;
}

// Row index 0, 1, 2 selects the MIDI, Pb/Ct. or audio output.
QWidget* TrackPanelBuilder::MakeOutputPart(const TrackPanelRow& row) {
    QWidget* in = Place(row.place);
    QWidget* made = nullptr;
    if (row.control == PanelControl::Meter) {
        made = new Meter(in, 128, row.at.left, row.at.top, row.width, row.height, Text(row.caption), false,
                         false);
    } else if (row.control == PanelControl::OutputToggle) {
        // The role counts outputs from 1 while the row counts from 0, so index 0, MIDI, passes 1.
        // The button gets a fresh group so that the outputs switch independently.
        made = new ChordsSetbutton(in, 20, ++group_, &IndividualOutput(track_, row.index).on, row.at.top,
                                   row.at.left, std::make_unique<TrackOutputRole>(track_, -1, row.index + 1),
                                   dialogs_);
    } else {
        // As wide as their text: each stands between two output buttons in the collapsed row.
        const QString caption = Text(row.caption);
        made = new PlayerEditLabel(in, caption, row.at.left, row.at.top, CaptionWidth(caption), 20, 8, false);
        // Hidden from the start, because these labels belong to the collapsed row alone.
        made->hide();
    }
    return made;
}

QWidget* TrackPanelBuilder::MakeList(const TrackPanelRow& row) {
    QWidget* in = Place(row.place);
    if (row.control == PanelControl::FollowList) {
        auto* follow = new FollowComboBox(in);
        follow->setGeometry(row.at.left, row.at.top, row.width, row.height);
        follow->setFont(PanelFont(8));
        follow->setAutoFillBackground(true);
        EinSpurFeld* panel = &panel_;
        follow->BeforePopup = [panel] { panel->FillFollowList(); };
        // Closed with or without a choice, the list shows the link in effect.
        follow->AfterPopup = [panel] { panel->ShowCurrentLink(); };
        // activated fires only for a user's choice, even of the item already shown, and not when
        // the program sets the index. Filling the list or showing the current link thus does not
        // change the link.
        QObject::connect(follow, &QComboBox::activated, panel,
                         [panel](int item) { panel->FollowChange(item); });
        panel_.FollowCombo = follow;
        return follow;
    }
    auto* list = new QComboBox(in);
    list->setGeometry(row.at.left, row.at.top, row.width, row.height);
    list->setFont(PanelFont(8));
    if (row.control == PanelControl::AlgorithmList) {
        list->addItem(QStringLiteral("LINES"));
        list->setCurrentIndex(0);
        panel_.AlgorithmCombo = list;
        return list;
    }
    // The item's position is the stored order number, as the index set below shows, so entries
    // must not be moved or inserted in between.
    list->addItems({QStringLiteral("Inner->Bass->Top"), QStringLiteral("Inner>Top>Bass"),
                    QStringLiteral("Bass>Inner>Top"), QStringLiteral("Top>Inner>Bass")});
    // Wider when the program's font puts the longest order under the drop-down arrow.
    list->resize(std::max(list->width(), list->sizeHint().width()), list->height());
    // Set before the signal is connected: currentIndexChanged also fires for changes made by the
    // program, and showing the stored order must not count as a new choice.
    list->setCurrentIndex(track_.OneByOneMuteOrder.Load());
    EinSpurFeld* panel = &panel_;
    QObject::connect(list, &QComboBox::currentIndexChanged, panel,
                     [panel](int item) { panel->MuteOrderChange(item); });
    return list;
}

// These controls are children of the panel itself whatever place the row names. The letter label
// starts empty, while the name label starts with the track's name.
QWidget* TrackPanelBuilder::MakeNamePart(const TrackPanelRow& row) {
    const FieldPlace at = row.at;
    switch (row.control) {
        case PanelControl::LetterLabel:
            return panel_.LetterLabel = new PlayerEditLabel(&panel_, QString(), at.left, at.top, row.width,
                                                            row.height, 10, true);
        case PanelControl::NameLabel:
            return panel_.NameLabel = new PlayerEditLabel(&panel_, ShownText(track_.Name), at.left, at.top,
                                                          row.width, row.height, 10, true);
        default:
            return panel_.NameMemo =
                       new TrackNameMemo(&panel_, &track_, at.left, at.top, row.width, row.height);
    }
}

// The chord settings must exist before these rows are made, since `g` is the parent of what is
// built here.
QWidget* TrackPanelBuilder::MakeChordRulePart(const TrackPanelRow& row) {
    EinChordSettingsFeld* g = panel_.ChordSettings;
    PlayerReceiveParameter* p = panel_.Parameter(row.parameter);
    if (row.control == PanelControl::Remote)
        return PlayerRemoteEditor::ButtonFor(g, row.at.left, row.at.top, row.parameter, p);
    if (row.control == PanelControl::PriorityBar) {
        const auto k = static_cast<size_t>(row.index);
        PriorityBar* bar =
            PriorityBar::CreateForTrack(&panel_, g, p, row.index, &Word(row), row.at.left, row.at.top);
        // The bar is given the stored value explicitly, then kept by both the panel and the chord
        // settings under the same index, so both arrays point to one control.
        bar->setValue(Word(row).Load());
        panel_.PriorityBars[k] = bar;
        g->PriorityBars[k] = bar;
        return bar;
    }
    // The number of voices and the main track's place among them, each other's partners.
    AkkordProduktionsRegeln* rules = track_.Rules.get();
    // The voice count runs from 1 to kMaxChordVoices, the main track from 1 to the voice count at
    // the time the field is made: with 4 voices, 1 to 4. A count of 0 still gives the range 1 to
    // 1, not an upside-down one.
    const bool count = row.control == PanelControl::VoiceCount;
    auto* field = PlayerEditorTEdit::CreateInt(
        g, row.at,
        ChordsBoundInt(rules,
                       count ? &AkkordProduktionsRegeln::VoiceCount : &AkkordProduktionsRegeln::MelodyVoice),
        {.minimum = 1, .maximum = count ? kMaxChordVoices : std::max<int32_t>(1, rules->VoiceCount)},
        count ? ChordsTEdit::kVoiceCount : ChordsTEdit::kMelodyVoice, 0, dialogs_);
    SetSmallFont(field);
    field->resize(row.width, field->height());
    EinSpurFeld* panel = &panel_;
    // The area is built anew for a new voice count or main track.
    field->RebuildVoiceRows = [panel] {
        // The old area is cleared before the new one is built, and the scroller arranges the
        // tracks last, when this panel's new height is known.
        panel->ClearChordArea();
        panel->BuildChordArea();
        if (TPlayerEdit* e = panel->Editor(); e != nullptr && e->Scroller != nullptr)
            e->Scroller->ArrangeTrackFields();
    };
    // The voice count and main track rows must follow each other, as Pair joins whichever two
    // fields arrive in turn.
    Pair(field);
    panel_.EditFields.push_back(field);
    return field;
}

// The rows give each handle a control of its type (checked where the rows are).
void TrackPanelBuilder::Keep(const TrackPanelRow& row, QWidget* control, QWidget* remote) {
    // The lookups return null for slots that are not theirs, so a row is stored only under the
    // handle it names, and a row without a kept slot passes through untouched.
    EinSpurFeld& p = panel_;
    const auto i = static_cast<size_t>(row.index);
    if (PlayerEditButton** h = StateHandle(p, row.slot, i)) *h = static_cast<PlayerEditButton*>(control);
    if (ChordsSetbutton** h = SwitchHandle(p, row.slot, i)) *h = static_cast<ChordsSetbutton*>(control);
    if (row.control == PanelControl::Command) KeepCommand(row.command, static_cast<EditPAKnopf*>(control));
    switch (row.slot) {
        case PanelSlot::Meter:
            p.Meters[i] = static_cast<Meter*>(control);
            break;
        case PanelSlot::PhraseLength:
            p.LengthFields[i] = static_cast<MTLoopDefine*>(control);
            break;
        case PanelSlot::Rest:
            p.RestFields[i] = static_cast<MTLoopDefine*>(control);
            // The button beside the rest field, which Make created; it stays null for a row
            // without a parameter.
            p.RestButtons[i] = static_cast<PlayerEditRemoteButton*>(remote);
            break;
        case PanelSlot::Header:
            p.HeaderLabels[i] = static_cast<PlayerEditLabel*>(control);
            break;
        default:
            break;
    }
}

void TrackPanelBuilder::KeepCommand(CommandRole role, EditPAKnopf* button) {
    // Roles without a handle in the panel, such as the window's commands, are passed over here.
    if (EditPAKnopf** h = CommandHandle(panel_, role)) *h = button;
    // While the algorithm area is closed the button offers to open it; otherwise it keeps the text
    // it was made with.
    if (role == CommandRole::AlgorithmArea && track_.AlgorithmEditorOpen.Load() == 0)
        button->setText(QStringLiteral("Open P.A-Edit"));
    if (role == CommandRole::TrackInfo) {
        // The note pad needs its button from the start, and the colour shows at once whether the
        // track already has an info text.
        panel_.TrackNotePad.Button = button;
        ColourNoteButton(*button, !track_.InfoText.empty());
    }
}

}  // namespace zelvo
