#include "EinSpurFeld.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QMouseEvent>
#include <algorithm>
#include <memory>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinPlayAlgEditFeld.h"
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
constexpr int kPlainField = ChordsTEdit::kPlainValue;

// The activity-link list, filled when it drops down.
class FollowComboBox : public QComboBox {
public:
    explicit FollowComboBox(QWidget* owner) : QComboBox(owner) {}
    std::function<void()> BeforePopup;
    std::function<void()> AfterPopup;  // queued, so a choice is handled first

    void showPopup() override {
        if (BeforePopup) BeforePopup();
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (AfterPopup) QMetaObject::invokeMethod(this, AfterPopup, Qt::QueuedConnection);
    }
};

// The activity-link text: track names are stored text, the lost-link text is the program's own.
QString LinkText(const std::string& s) {
    return s == kFollowedTrackDeleted ? QString::fromUtf8(kFollowedTrackDeleted) : ShownText(s);
}

// A caption in a box, drawn at (left, top).
PlayerEditLabel* PanelCaption(QWidget* box, const QString& text, int left, int top, bool bold = false) {
    QFontMetrics m(PanelFont(8, bold));
    return new PlayerEditLabel(box, text, left, top - 3, m.horizontalAdvance(text) + 6, m.height() + 2, 8,
                               bold);
}

// A caption that ends where the control right of it begins: the words that the box's
// one-line captions spaced out with blanks stand before their fields in any font.
PlayerEditLabel* CaptionBefore(QWidget* box, const QString& text, int right, int top) {
    const int width = QFontMetrics(PanelFont(8)).horizontalAdvance(text) + 6;
    return PanelCaption(box, text, right - width, top);
}

QString FieldText(const ChordsTEdit& f) {
    const int32_t v = f.BoundInt().Load();
    if (v == -1 && f.Kind != ChordsTEdit::kMelodyVoice) return QStringLiteral(" - ");
    QString t = QString::number(f.Kind == ChordsTEdit::kMelodyVoice ? v + 1 : v);
    if (f.PlusSign != 0 && v >= 1) t.prepend('+');
    return t;
}

}  // namespace

EinSpurFeld::EinSpurFeld(PlayerEditScroller* scroller, DatOnePlayerTrack* track, int top)
    : QLabel(scroller->Content()), track_(track), scroller_(scroller) {
    // 1. Fields.
    DragStart = 0;
    track_->Panel = this;
    track_->UseParameterTables();  // every parameter's editor may be opened from here
    TrackNotePad.NotePadOpen = 0;
    CollapsedHeight = 24;
    MainRowOffset = 0;
    ExpandedHeight = MainRowOffset + 145;
    DatPlayer& player = track_->Player;
    UserDialogs& dialogs = Dialogs();
    int group = 0;  // every state button toggles alone

    // 2. The panel.
    QFont f = font();
    f.setFamily(QString::fromLatin1(kPanelFontFamily));
    setFont(f);
    setGeometry(kTrackPanelLeft, top, kTrackPanelWidth, CollapsedHeight);
    FillBackground(this, kWhite);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    const int W = width();

    const auto numberField = [&](QWidget* box, TrackWord* word, int min, int max, int plus, int left,
                                 int fieldTop, int n, int fieldWidth = 0) {
        PlayerReceiveParameter* p = n >= 0 ? Parameter(n) : nullptr;
        auto* field = p != nullptr ? PlayerEditorTEdit::CreateIntForParameter(
                                         box, {.left = left, .top = fieldTop}, word,
                                         {.minimum = min, .maximum = max}, kPlainField, plus, p, dialogs)
                                   : PlayerEditorTEdit::CreateInt(box, {.left = left, .top = fieldTop}, word,
                                                                  {.minimum = min, .maximum = max},
                                                                  kPlainField, plus, dialogs);
        if (fieldWidth > 0) field->resize(fieldWidth, field->height());
        EditFields.push_back(field);
        if (n >= 0) RemoteBeside(field, fieldTop, n);
        return field;
    };
    const auto loopField = [&](QWidget* box, TrackWord* word, int min, int max, int left, int fieldTop,
                               int n) {
        MTLoopDefine* field = MTLoopDefine::CreateLinkedIntEdit(
            box, Parameter(n), {.left = left, .top = fieldTop}, word, {.minimum = min, .maximum = max});
        EditFields.push_back(field);
        loopFields_.emplace_back(field, word);
        return field;
    };
    const auto stateButton = [&](QWidget* box, StateRole role, int left, int buttonTop, TrackWord* flag,
                                 int width, const QString& down, const QString& up, int n) {
        auto* b = new PlayerEditButton(box, role, left, buttonTop, flag, ++group, width, down, up,
                                       n >= 0 ? Parameter(n) : nullptr);
        b->OwnTrack = track_;
        if (n >= 0) RemoteBeside(b, buttonTop, n);
        return b;
    };
    const auto toggle = [&](QWidget* box, int left, int toggleTop, TrackWord* flag) {
        return new ChordsSetbutton(box, 20, ++group, flag, toggleTop, left);
    };

    // 3. The six boxes.
    OutBox = new EinChordSettingsFeld(this, 130, 150, 5, W - 160, QStringLiteral(" OUT "));
    SoloButton = stateButton(OutBox, StateRole::Solo, 2, 19, &track_->Solo, 32, QStringLiteral("Solo"),
                             QStringLiteral("Solo"), -1);
    MuteButton = stateButton(OutBox, StateRole::Switch, 34, 19, &track_->Mute, 41, QStringLiteral("Mute"),
                             QStringLiteral("Mute"), kParamMute);
    PanelCaption(OutBox, QStringLiteral("Indiv."), 116, 9);
    PanelCaption(OutBox, QStringLiteral("Out:"), 122, 22);
    const QString midiHint = QStringLiteral("Midi Notes Only\nto Output 'Midi-Nt>' or Individual Out");
    const QString pbHint =
        QStringLiteral("Pitchbend and Controllers for Midi Notes\nto Output 'Midi-Nt>' or Individual Out");
    const struct {
        const char* name;
        int top;
        TrackWord* on;
        IndivOutput* indiv;
        int kind;
        QString hint;
    } rows[] = {{"Midi", 41, &track_->MidiOn, &track_->IndivMidi, 1, midiHint},
                {"Pb/Ct.", 62, &track_->PbOn, &track_->IndivPb, 2, pbHint},
                {"Audio", 83, &track_->AudioOn, &track_->IndivAudio, 3, QString()}};
    for (size_t r = 0; r < 3; ++r) {
        const auto& row = rows[r];
        Meters[r] =
            new Meter(OutBox, 128, 2, row.top - 2, 30, 20, QString::fromLatin1(row.name), false, false);
        OutputToggles[r] = toggle(OutBox, 34, row.top, row.on);
        IndivOutputToggles[r] =
            new ChordsSetbutton(OutBox, 20, ++group, &row.indiv->on, row.top, 126,
                                std::make_unique<TrackOutputRole>(*track_, -1, row.kind), dialogs);
        if (!row.hint.isEmpty()) {
            Meters[r]->setToolTip(row.hint);
            OutputToggles[r]->setToolTip(row.hint);
        }
    }
    AttachPanelMeters(this, Meters, *track_, -1);
    PanelCaption(OutBox, QStringLiteral("Ch."), 54, 41);
    // The box's fields are 30 wide, so their buttons stay clear of the individual outputs.
    auto* channel = numberField(OutBox, &track_->MidiChannel, 1, 16, 0, 74, 38, -1, 30);
    PanelCaption(OutBox, QStringLiteral("No."), 55, 62);
    auto* controller = numberField(OutBox, &track_->CurveController, 0, 99, 0, 74, 59, -1, 30);
    PanelCaption(OutBox, QStringLiteral("Pan"), 55, 83);
    numberField(OutBox, &track_->AudioPanning, -100, 100, 1, 74, 80, kParamAudioPanning, 30);
    PanelCaption(OutBox, QStringLiteral("Auto Tune %"), 2, 104);
    numberField(OutBox, &track_->AudioPitchClean, 0, 100, 1, 74, 101, kParamAudioPitchClean, 30);

    VariationBox = new EinChordSettingsFeld(this, 130, 390, 5, W - 555, QStringLiteral(" VARIATION "));
    PanelCaption(VariationBox, QStringLiteral("Playing Speed - % +"), 5, 18);
    PlayerEditorTEdit* speed =
        numberField(VariationBox, &track_->PlaySpeed, -999, 999, 1, 130, 15, kParamPlaySpeed);
    PanelCaption(VariationBox, QStringLiteral("Pitch Register (Avg.)"), 5, 39);
    loopField(VariationBox, &track_->PitchRegister, 0, 127, 130, 36, kParamPitchRegister);
    RemoteBeside(EditFields.back(), 36, kParamPitchRegister);
    PanelCaption(VariationBox, QStringLiteral("Less/More Notes -100+"), 5, 60);
    numberField(VariationBox, &track_->MoreLess, 1, 200, 0, 130, 57, kParamMoreLess);
    PanelCaption(VariationBox, QStringLiteral("Rpt Vol:"), 5, 83);
    CaptionBefore(VariationBox, QStringLiteral("...Pitch:"), 102, 83);
    CaptionBefore(VariationBox, QStringLiteral("...Length:"), 170, 83);
    RepeatToggles = {toggle(VariationBox, 45, 83, &track_->KeepOrnamentVelocity),
                     toggle(VariationBox, 102, 83, &track_->KeepOrnamentPitch),
                     toggle(VariationBox, 170, 83, &track_->EvenOrnaments)};
    PanelCaption(VariationBox, QStringLiteral("Less/More Rhythm -100+"), 5, 106);
    loopField(VariationBox, &track_->MoveNotes, -100, 100, 130, 103, kParamMoveNotes);
    RemoteBeside(EditFields.back(), 103, kParamMoveNotes);
    PanelCaption(VariationBox, QStringLiteral("Transpose (Semitones)"), 205, 18);
    numberField(VariationBox, &track_->Transpose, -127, 127, 1, 330, 15, kParamTranspose);
    PanelCaption(VariationBox, QStringLiteral("Volume/Velocity %"), 205, 39);
    numberField(VariationBox, &track_->VelocityPercent, 1, 200, 0, 330, 36, kParamVelocity);
    PanelCaption(VariationBox, QStringLiteral("Less/More Legato -100+"), 205, 60);
    numberField(VariationBox, &track_->Legato, 1, 200, 0, 330, 57, kParamLegato);
    stateButton(VariationBox, StateRole::Option, 200, 85, &track_->StartStop, 40, QStringLiteral("Stop"),
                QStringLiteral("Start"), kParamStartStop);
    WaitButton = stateButton(VariationBox, StateRole::Hold, 200, 106, &track_->WaitContinue, 40,
                             QStringLiteral("Cont."), QStringLiteral("Wait"), kParamWaitContinue);
    ModeButtons[0] = stateButton(VariationBox, StateRole::Mode1, 260, 85, &track_->ModeButtons[0], 45,
                                 QStringLiteral("Mode 1"), QStringLiteral("Mode 1"), kParamMode1);
    stateButton(VariationBox, StateRole::Switch, 260, 106, &track_->Freeze, 45, QStringLiteral("Freeze"),
                QStringLiteral("Freeze"), kParamFreeze);
    ModeButtons[1] = stateButton(VariationBox, StateRole::Mode2, 325, 85, &track_->ModeButtons[1], 45,
                                 QStringLiteral("Mode 2"), QStringLiteral("Mode 2"), kParamMode2);
    ModeButtons[2] = stateButton(VariationBox, StateRole::Mode3, 325, 106, &track_->ModeButtons[2], 45,
                                 QStringLiteral("Mode 3"), QStringLiteral("Mode 3"), kParamMode3);
    // A speed and the room's hint name the track's channel and controller.
    const auto refreshHint = [this] {
        if (TPlayerEdit* e = Editor(); e != nullptr && e->Panel() != nullptr)
            e->Panel()->UpdateHintInRoomAnsicht(&track_->Player);
    };
    for (PlayerEditorTEdit* field : {channel, controller})
        field->AfterApply = [this, refreshHint] {
            ShowOutputChannels(*track_, -1);
            refreshHint();
        };
    speed->AfterApply = [this, refreshHint] {
        track_->PlaySpeedChanged(track_->PlaySpeed.Load());
        refreshHint();
    };

    QuickBox = new EinChordSettingsFeld(this, 68, 58, 5, W - 795, QStringLiteral(" Quick "));
    {
        QFontMetrics m(PanelFont(8, true));
        new PlayerEditLabel(QuickBox, QStringLiteral("Comment"), 5, 15, 50, m.height() + 2, 8, true);
    }
    MTLoopDefine* quick = loopField(QuickBox, &track_->QuickComment, 0, 999, 5, 40, kParamQuickComment);
    quick->resize(35, quick->height());
    RemoteBeside(quick, 40, kParamQuickComment);

    LinkBox = new EinChordSettingsFeld(this, 68, 170, 5, W - 730, QStringLiteral(" TRACK ACTIVITY LINK "));
    auto* follow = new FollowComboBox(LinkBox);
    follow->setGeometry(6, 19, 160, 19);
    follow->setFont(PanelFont(8));
    follow->setAutoFillBackground(true);
    follow->BeforePopup = [this] { FillFollowList(); };
    // Closed with or without a choice, the list shows the link in effect.
    follow->AfterPopup = [this] { ShowCurrentLink(); };
    FollowCombo = follow;
    connect(follow, &QComboBox::activated, this, [this](int item) { FollowChange(item); });
    FollowOptionButtons[0] =
        stateButton(LinkBox, StateRole::Option, 6, 43, &track_->ParallelRests, 79,
                    QStringLiteral("Parall. Rests"), QStringLiteral("Altern. Rests"), -1);
    FollowOptionButtons[1] =
        stateButton(LinkBox, StateRole::Option, 85, 43, &track_->CutoffPhrase, 80,
                    QStringLiteral("Cutoff Phrase"), QStringLiteral("Finish Phrase"), -1);
    for (PlayerEditButton* b : FollowOptionButtons) b->resize(b->width(), b->height() + 2);

    PhrasingBox = new EinChordSettingsFeld(this, 62, 235, 73, W - 795, QStringLiteral(" PHRASING ms. "));
    PanelCaption(PhrasingBox, QStringLiteral("Length  -  Min:"), 5, 18);
    CaptionBefore(PhrasingBox, QStringLiteral("Max:"), 170, 18);
    MTLoopDefine* maxLength =
        loopField(PhrasingBox, &track_->MaxPhraseLength, 0, 100000, 170, 15, kParamMaxPhraseLength);
    RemoteBeside(maxLength, 15, kParamMaxPhraseLength);
    MTLoopDefine* minLength =
        loopField(PhrasingBox, &track_->MinPhraseLength, 0, 100000, 78, 15, kParamMinPhraseLength);
    RemoteBeside(minLength, 15, kParamMinPhraseLength);
    PanelCaption(PhrasingBox, QStringLiteral("Rests   -   Min:"), 5, 39);
    CaptionBefore(PhrasingBox, QStringLiteral("Max:"), 170, 39);
    RestFields[0] = loopField(PhrasingBox, &track_->MinRest, 0, 100000, 78, 36, kParamMinRest);
    RestButtons[0] = RemoteBeside(RestFields[0], 36, kParamMinRest);
    RestFields[1] = loopField(PhrasingBox, &track_->MaxRest, 0, 100000, 170, 36, kParamMaxRest);
    RestButtons[1] = RemoteBeside(RestFields[1], 36, kParamMaxRest);

    AlgorithmBox = new EinChordSettingsFeld(this, 47, 170, 40, 1, QStringLiteral(" PLAYER ALGORITHM"));
    AlgorithmCombo = new QComboBox(AlgorithmBox);
    AlgorithmCombo->setGeometry(3, 20, 81, 20);
    AlgorithmCombo->setFont(PanelFont(8));
    AlgorithmCombo->addItem(QStringLiteral("LINES"));
    AlgorithmCombo->setCurrentIndex(0);
    AlgorithmButton = new EditPAKnopf(AlgorithmBox, CommandRole::AlgorithmArea, 84, 20);
    AlgorithmButton->resize(82, AlgorithmButton->height());
    if (track_->AlgorithmEditorOpen.Load() == 0) AlgorithmButton->setText(QStringLiteral("Open P.A-Edit"));

    // 4. The name area and the buttons.
    EditTrackButton =
        new PlayerEditButton(this, StateRole::CollapseTrack, 1, 2, &track_->PanelExpanded, ++group, 83,
                             QStringLiteral("Collapse Track"), QStringLiteral("Edit Track"));
    EditTrackButton->OwnTrack = track_;
    const int buttonHeight = EditTrackButton->height();
    const auto commandButton = [&](CommandRole role, int left, int buttonTop, int width, int height,
                                   const QString& hint) {
        auto* b = new EditPAKnopf(this, role, left, buttonTop);
        b->resize(width, height);
        if (!hint.isEmpty()) b->setToolTip(hint);
        return b;
    };
    ChordsButton = commandButton(CommandRole::Chords, 84, 0, 85, buttonHeight - 2, QString());
    LetterLabel = new PlayerEditLabel(this, QString(), 190, 1, 20, 20, 10, true);
    NameLabel = new PlayerEditLabel(this, ShownText(track_->Name), 215, 0, 100, 20, 10, true);
    NameMemo = new TrackNameMemo(this, track_, 1, 90, 170, 45);
    const int rowTop = EditTrackButton->y() + buttonHeight + 1;
    const int copyWidth = EditTrackButton->width() / 2;
    CopyButton = commandButton(CommandRole::Copy, 1, rowTop, copyWidth, buttonHeight,
                               QStringLiteral("Copy this Track"));
    DeleteButton = commandButton(CommandRole::Delete, 42, rowTop, copyWidth, buttonHeight - 2,
                                 QStringLiteral("Delete this Track"));
    SaveButton =
        commandButton(CommandRole::Save, 84, rowTop, 43, buttonHeight - 2, QStringLiteral("Save this Track"));
    InfoButton = commandButton(CommandRole::TrackInfo, 126, rowTop, 43, buttonHeight - 2,
                               QStringLiteral("Track Info"));
    TrackNotePad.Button = InfoButton;
    ColourNoteButton(*InfoButton, !track_->InfoText.empty());
    const struct {
        const char* caption;
        int left;
    } headers[] = {{"Midi", 700}, {"Pb/Ct.", 750}, {"Audio", 800}};
    for (size_t h = 0; h < 3; ++h) {
        // As wide as their text: each stands between two output buttons in the collapsed row.
        const QString caption = QString::fromLatin1(headers[h].caption);
        HeaderLabels[h] =
            new PlayerEditLabel(this, caption, headers[h].left, 5,
                                QFontMetrics(PanelFont(8)).horizontalAdvance(caption) + 6, 20, 8, false);
        HeaderLabels[h]->hide();
    }

    // 5. The two pairs of the phrasing box; both length fields then read alike.
    MTLoopDefine::LinkPair(minLength, maxLength, kLoopOffPair);
    MTLoopDefine::LinkPair(RestFields[0], RestFields[1], kLoopPlainPair);
    maxLength->PlayerFieldChange();

    // 6. Following (a lost link keeps its text until another is chosen).
    FollowCombo->addItem(LinkText(player.FollowLinkText(*track_)));
    FollowCombo->setCurrentIndex(0);
    ShowFollowState(track_->ChosenLeader() != nullptr);

    // 7. The algorithm area; a shown chord area that step 8 builds is built there once.
    const bool expanded = track_->PanelExpanded.Load() != 0;
    const bool chords = track_->ChordsChosen() && track_->Rules->VoiceCount > 1;
    if (track_->AlgorithmEditorOpen.Load() != 0) OpenAlgorithmEditor(!(expanded && chords));

    // 8. Height and chord area.
    if (!expanded) {
        resize(width(), std::max(CollapsedHeight, LayOutRows(false)));
    } else {
        ShowExpandedRow();
        resize(width(), ExpandedHeight);
        if (chords) {
            ClearChordArea();
            if (track_->ChordAreaShown.Load() == 1)
                BuildChordArea();
            else
                resize(width(), BuildCompactChordRows(true));
        }
    }
}

EinSpurFeld::~EinSpurFeld() {
    if (track_ != nullptr && track_->Panel == this) track_->Panel = nullptr;
}

TPlayerEdit* EinSpurFeld::Editor() const {
    return dynamic_cast<TPlayerEdit*>(window());
}

UserDialogs& EinSpurFeld::Dialogs() const {
    return track_->Player.Engine().Dialogs();
}

PlayerReceiveParameter* EinSpurFeld::Parameter(int n) const {
    return n >= 0 && static_cast<size_t>(n) < track_->Parameters.size()
               ? track_->Parameters[static_cast<size_t>(n)].get()
               : nullptr;
}

PlayerEditRemoteButton* EinSpurFeld::RemoteBeside(QWidget* control, int top, int n) {
    return PlayerRemoteEditor::ButtonFor(control->parentWidget(), control->x() + control->width(), top, n,
                                         Parameter(n));
}

std::array<EinChordSettingsFeld*, 6> EinSpurFeld::Boxes() const {
    return {OutBox, VariationBox, LinkBox, PhrasingBox, AlgorithmBox, QuickBox};
}

std::vector<QWidget*> EinSpurFeld::MainRowControls() const {
    const auto boxes = Boxes();
    std::vector<QWidget*> row(boxes.begin(), boxes.end());
    for (QWidget* w :
         std::initializer_list<QWidget*>{AlgorithmArea, CopyButton, DeleteButton, InfoButton, SaveButton,
                                         NameMemo, NameLabel, LetterLabel, EditTrackButton, ChordsButton})
        row.push_back(w);
    std::erase(row, nullptr);
    return row;
}

// --- reordering by dragging ---

void EinSpurFeld::PanelMouseDown(int globalY) {
    raise();
    dragging_ = true;
    DragStart = globalY;
    dragTop_ = y();
    DragIndex = track_->Index.Load();
}

void EinSpurFeld::PanelMouseMove(int globalY) {
    if (!dragging_) return;
    move(x(), dragTop_ + globalY - DragStart);
}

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
        if (other->y() > y()) break;
        ++to;
    }
    // The list changes through the Player's guarded move; the panels follow its order.
    player.MoveTrack(DragIndex, to);
    for (int32_t i = 0; i < count; ++i)
        scroller_->Panels[static_cast<size_t>(i)] =
            static_cast<EinSpurFeld*>(player.Tracks[static_cast<size_t>(i)]->Panel);
    scroller_->ArrangeTrackFields();
}

// --- the activity-link list ---

void EinSpurFeld::FillFollowList() {
    Follow = zelvo::FillFollowList(track_->Player, *track_);
    FollowCombo->clear();
    for (const std::string& item : Follow.Items) FollowCombo->addItem(ShownText(item));
}

// The Player's next slow tick links the track; the panel shows the choice meanwhile.
void EinSpurFeld::FollowChange(int item) {
    DatPlayer& player = track_->Player;
    if (item < 0 || item >= FollowCombo->count()) return;
    if (item == FollowCombo->count() - 1) {
        player.AskFollow(*track_, nullptr);
        ShowFollowState(false);
        return;
    }
    const int32_t t =
        item < static_cast<int>(Follow.FollowMap.size()) ? Follow.FollowMap[static_cast<size_t>(item)] : -1;
    if (t < 0 || t >= player.TrackCount.Load()) return;
    player.AskFollow(*track_, player.Tracks[static_cast<size_t>(t)]);
    ShowFollowState(true);
}

// The list shows the link in effect alone until it drops down again.
void EinSpurFeld::ShowCurrentLink() {
    if (FollowCombo->view()->isVisible()) return;  // the user is choosing
    const QString link = LinkText(track_->Player.FollowLinkText(*track_));
    if (FollowCombo->count() != 1 || FollowCombo->currentIndex() != 0 || FollowCombo->itemText(0) != link) {
        FollowCombo->clear();
        FollowCombo->addItem(link);
    }
    ShowFollowState(track_->ChosenLeader() != nullptr);
}

void EinSpurFeld::ShowFollowState(bool follows) {
    // Set only when they differ: a refresh passes here for every panel.
    QFont f = FollowCombo->font();
    if (!FollowCombo->testAttribute(Qt::WA_SetFont) || f.bold() != follows) {
        f.setBold(follows);
        FollowCombo->setFont(f);
    }
    QPalette pal = FollowCombo->palette();
    const QColor c = ToQColor(follows ? kFollowingColour : kWhite);
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Button, c);
    if (!FollowCombo->testAttribute(Qt::WA_SetPalette) || pal != FollowCombo->palette() ||
        pal.resolveMask() != FollowCombo->palette().resolveMask())
        FollowCombo->setPalette(pal);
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
    AlgorithmArea->setVisible(track_->PanelExpanded.Load() != 0);
    resize(width(), height() + AlgorithmArea->height() + 5);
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
        ClearChordArea();
        BuildChordArea();
        track_->ChordAreaShown = 1;
    }
    scroller_->ArrangeTrackFields();
}

void EinSpurFeld::CopyClick() {
    DatPlayer& player = track_->Player;
    DatOnePlayerTrack* copy = player.CopyTrack(*track_);
    if (copy == nullptr) return;  // the list is full; the Player said so
    scroller_->CreateTrackPanel(copy->Index.Load(), 0);
    scroller_->ArrangeTrackFields();
    if (TPlayerEdit* e = Editor(); e != nullptr && e->Panel() != nullptr)
        e->Panel()->UpdateHintInRoomAnsicht(&player);
}

void EinSpurFeld::DeleteClick() {
    if (Dialogs().MessageBox("Delete this track?", "", DialogButtons::YesNo) != DialogAnswer::Yes) return;
    track_->Player.MarkedTrack = track_;
    track_->Player.PostNotification(kPlayerDeleteTrack);
}

void EinSpurFeld::SaveClick() {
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
    MainRowOffset += dy;
    for (QWidget* w : MainRowControls()) w->move(w->x(), w->y() + dy);
    const AkkordProduktionsRegeln& r = *track_->Rules;
    if (r.VoiceCount <= 0 || !track_->ChordsChosen())
        LetterLabel->setText(QString());
    else
        LetterLabel->setText(VoiceLetters.mid(r.MelodyVoice, 1));
}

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
    ShiftMainRow(-MainRowOffset);
    resize(width(), ExpandedHeight);
}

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

void EinSpurFeld::PlaceOutputButtons(bool collapsed) {
    // Individual MIDI, Pb/Ct. and audio outputs; in the box they stand in the rows' last column.
    constexpr int kCollapsedLeft[3] = {700, 750, 800};
    constexpr int kBoxTop[3] = {41, 62, 83};
    int clear = 0;  // where the caption left of the button ends, and a gap
    for (size_t i = 0; i < 3; ++i) {
        ChordsSetbutton* b = IndivOutputToggles[i];
        if (collapsed) {
            const int top = MainRowOffset + 5;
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
        b->show();
    }
}

int EinSpurFeld::BuildCompactChordRows(bool expanded) {
    track_->ChordAreaShown = 0;
    const AkkordProduktionsRegeln& r = *track_->Rules;
    const bool chordsOn = track_->ChordsChosen();
    int y = 0;
    for (int i = 0; i < r.VoiceCount && i < 20; ++i) {
        if (i == r.MelodyVoice) {
            ShiftMainRow(y);
            if (expanded) {
                ShowExpandedRow();
                y += ExpandedHeight - 26;
            } else {
                ShowCollapsedRow();
            }
            y += 26;
        } else if (chordsOn) {
            CompactRows[static_cast<size_t>(i)] = new EineChordStimme(this, i + 1, track_, y);
            CompactRows[static_cast<size_t>(i)]->show();
            y += 26;
        }
    }
    return y + 3;
}

int EinSpurFeld::LayOutRows(bool expanded) {
    if (track_->ChordsChosen() && track_->Rules->VoiceCount > 1) return BuildCompactChordRows(expanded);
    if (expanded)
        ShowExpandedRow();
    else
        ShowCollapsedRow();
    return 0;
}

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
            state->setChecked(mode != 0 ? mode - 1 == track_->ChosenMode() : down);
            state->ShowState();
            // Its copy in an open real-time control editor shows the same (a Mode given up too).
            if (state->Parameter != nullptr) SyncBoundControls(state->Parameter, state);
        } else if (b->isChecked() != down) {
            b->setChecked(down);
            ShowButtonLook(b, down ? QStringLiteral("YES") : QStringLiteral("NO"), down ? kRed : kBlack, 6,
                           down);
        }
    }
    for (size_t k = 0; k < PriorityBars.size(); ++k)
        if (PriorityBars[k] != nullptr) {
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
    PanelMouseMove(static_cast<int>(e->globalPosition().y()));
    QLabel::mouseMoveEvent(e);
}
void EinSpurFeld::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) PanelMouseUp();
    QLabel::mouseReleaseEvent(e);
}

}  // namespace zelvo
