/*
 * Provides the controls from which the player editor's track panels are built: number fields, drag
 * labels, priority bars, the name memo, buttons and chord voice rows. Most controls write straight
 * into a bound word of the track or voice. One made for a parameter is also paired by BindControl,
 * which tells whether it is the panel's own control or the copy in a real-time control editor;
 * SyncBoundControls then carries changes between the two. Only the panel's control acts on the
 * track. Controls find their panel, track and desktop through their parents, so their place in the
 * widget tree matters.
 */
#include "PlayerEditWidgets.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTextBlock>
#include <algorithm>
#include <memory>
#include <string>

#include "Connectors.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinPlayAlgEditFeld.h"
#include "EinSpurFeld.h"
#include "GUIPlayer.h"
#include "Meter.h"
#include "PanelLook.h"
#include "PanelMeters.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerEditorRules.h"
#include "PlayerReceiveParameter.h"
#include "PlayerRemoteEditor.h"
#include "StoredText.h"
#include "TPlayerEdit.h"
#include "TZelvoDesktop.h"
#include "TrackEmission.h"
#include "TrackOutputRole.h"
#include "UserDialogs.h"
#include "WireKinds.h"

namespace zelvo {

namespace {

// The desktop a widget belongs to: windows keep their owners as parents, so the chain
// from any editor's control leads to the player editor or to the main window.
TZelvoDesktop* DesktopOf(QWidget* w) {
    // Starts at the widget itself, so a window may be passed as well; the nearest match going up
    // wins.
    for (QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (auto* e = dynamic_cast<TPlayerEdit*>(p)) return &e->Desktop();
        if (auto* d = dynamic_cast<TZelvoDesktop*>(p)) return d;
    }
    return nullptr;
}

// Outside an editor window (a widget shown on its own) nothing is asked.
UserDialogs& DialogsOf(QWidget* w) {
    // Static because a reference to it is returned; it is shared by all widgets that have no
    // desktop above them.
    static ScriptedDialogs silent;
    TZelvoDesktop* d = DesktopOf(w);
    return d != nullptr ? d->Dialogs() : silent;
}

// Begins at the parent, so a panel passed in does not find itself. Null means that the widget
// stands outside a track panel.
EinSpurFeld* PanelAbove(const QWidget* w) {
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
        if (auto* panel = dynamic_cast<EinSpurFeld*>(p)) return panel;
    return nullptr;
}

// The cast is unchecked: a track's Panel may hold nothing but an EinSpurFeld or null.
EinSpurFeld* PanelOfTrack(const DatOnePlayerTrack* t) {
    return t != nullptr ? static_cast<EinSpurFeld*>(t->Panel) : nullptr;
}

// Does nothing when the Player has no view or a view that keeps no room hint.
void UpdateRoomHint(DatPlayer& player) {
    if (auto* owner = dynamic_cast<RoomHintOwner*>(player.View)) owner->UpdateHintInRoomAnsicht();
}

// Ctrl stores a Mode, and so does Alt, as the Mode buttons' hint says; Shift does not.
bool StoreKeyHeld() {
    return (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
}

// Shows a flag the Player set, and its copy in an open real-time control editor follows.
void ShowFlag(PlayerEditButton* b, bool down) {
    // setChecked does not emit clicked, so StateButtonClick does not run and the Player is not
    // asked a second time for what it has just done. ShowState also writes the flag to the bound
    // word.
    if (b == nullptr) return;
    b->setChecked(down);
    b->ShowState();
    if (b->Parameter != nullptr) SyncBoundControls(b->Parameter, b);
}

}  // namespace

// --- PlayerEditorTEdit ---

PlayerEditorTEdit* PlayerEditorTEdit::CreateInt(QWidget* owner, FieldPlace place, ChordsBoundInt bound,
                                                ValueRange range, int kind, int plusSign,
                                                UserDialogs& dialogs) {
    return new PlayerEditorTEdit(owner, place, bound, range, kind, plusSign, dialogs);
}
PlayerEditorTEdit* PlayerEditorTEdit::CreateFloat(QWidget* owner, FieldPlace place, Relaxed<double>* bound,
                                                  ValueRange range, int kind, int plusSign,
                                                  UserDialogs& dialogs) {
    return new PlayerEditorTEdit(owner, place, bound, range, kind, plusSign, dialogs);
}
// The field is finished first and bound afterwards, because Bind reads its plus sign and its
// parents. Without a parameter the result is an ordinary field.
PlayerEditorTEdit* PlayerEditorTEdit::CreateIntForParameter(QWidget* owner, FieldPlace place,
                                                            ChordsBoundInt bound, ValueRange range, int kind,
                                                            int plusSign, AReceiveParameter* parameter,
                                                            UserDialogs& dialogs) {
    auto* f = CreateInt(owner, place, bound, range, kind, plusSign, dialogs);
    f->Bind(parameter);
    return f;
}
PlayerEditorTEdit* PlayerEditorTEdit::CreateFloatForParameter(QWidget* owner, FieldPlace place,
                                                              Relaxed<double>* bound, ValueRange range,
                                                              int kind, int plusSign,
                                                              AReceiveParameter* parameter,
                                                              UserDialogs& dialogs) {
    auto* f = CreateFloat(owner, place, bound, range, kind, plusSign, dialogs);
    f->Bind(parameter);
    return f;
}

// Pairs the field with its parameter. When BindControl answers true, this field is the copy in a
// real-time control editor; otherwise it is the panel's own field, and its look is noted for
// making copies.
void PlayerEditorTEdit::Bind(AReceiveParameter* parameter) {
    Parameter = parameter;
    HasParameter = parameter != nullptr;
    // ChordsTEdit keeps the twin in step after every accepted change.
    Remote = parameter;
    TZelvoDesktop* desktop = DesktopOf(this);
    // Read before the flag is cleared below, so this field still counts as made for the editor.
    if (desktop != nullptr && desktop->RemoteEditorBuilding != 0) MadeForRemoteEditor = true;
    if (parameter == nullptr) return;
    if (BindControl(*parameter, this)) {
        // The awaited copy now exists, and clearing the flag keeps the next field from being
        // marked as one.
        if (desktop != nullptr) desktop->RemoteEditorBuilding = 0;
        return;
    }
    ControlFace face;
    face.plusSign = PlusSign != 0;
    SetPanelFace(*parameter, face);
}

// --- PlayerEditLabel ---

PlayerEditLabel::PlayerEditLabel(QWidget* owner, const QString& caption, int left, int top, int width,
                                 int height, int fontSize, bool bold)
    : ChordsTopBassLabel(owner, caption, top + 3, left, PanelFont(fontSize, bold),
                         width > 0 && height > 0 ? QSize(width, height) : QSize()) {}

// The label is expected in a box that stands directly on a track panel, so the panel is its
// grandparent. Anywhere else this gives null and the label behaves like a plain QLabel.
EinSpurFeld* PlayerEditLabel::DragPanel() const {
    QWidget* box = parentWidget();
    return box != nullptr ? dynamic_cast<EinSpurFeld*>(box->parentWidget()) : nullptr;
}

// A left press on a label starts dragging its track panel; other buttons keep the QLabel
// behaviour.
void PlayerEditLabel::mousePressEvent(QMouseEvent* e) {
    EinSpurFeld* panel = DragPanel();
    if (panel == nullptr || e->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(e);
        return;
    }
    // Global coordinates stay comparable while the panel, and this label with it, moves under the
    // mouse.
    panel->PanelMouseDown(static_cast<int>(e->globalPosition().y()));
    e->accept();
}

// A move normally arrives only while a button is held, because widgets do not track the mouse
// unless told to.
void PlayerEditLabel::mouseMoveEvent(QMouseEvent* e) {
    EinSpurFeld* panel = DragPanel();
    if (panel == nullptr) {
        QLabel::mouseMoveEvent(e);
        return;
    }
    panel->PanelMouseMove(static_cast<int>(e->globalPosition().y()));
    e->accept();
}

void PlayerEditLabel::mouseReleaseEvent(QMouseEvent* e) {
    EinSpurFeld* panel = DragPanel();
    if (panel == nullptr) {
        QLabel::mouseReleaseEvent(e);
        return;
    }
    panel->PanelMouseUp();
    e->accept();
}

// --- PriorityBar ---

PriorityBar* PriorityBar::CreateForTrack(EinSpurFeld* owner, QWidget* box, PlayerReceiveParameter* parameter,
                                         int index, Relaxed<int32_t>* priority, int left, int top) {
    // The base gets null for its two pointers, because a priority is not kept the way a dissonance
    // value is: the bar uses Priority and its own change rule instead.
    auto* b = new PriorityBar(box, nullptr, index, nullptr, top, left);
    b->Priority = priority;
    b->Panel = owner;
    b->resize(28, 53);
    // Without a bound word the bar starts at 64, about the middle of 0 to 127.
    b->Init(parameter, priority != nullptr ? priority->Load() : 64);
    // The panel's table lets BarChange reach the other four bars. An index outside 0 to 4 is not
    // entered, so such a bar is not updated by them.
    if (owner != nullptr && index >= 0 && index < 5) owner->PriorityBars[static_cast<size_t>(index)] = b;
    return b;
}

// Builds the copy for a real-time control editor. It gets no panel and is marked as a copy, so a
// move on it reaches the track only through its twin on the panel.
PriorityBar* PriorityBar::CreateForRemoteEditor(QWidget* owner, PlayerReceiveParameter* parameter,
                                                Relaxed<int32_t>* bound, int index, int left, int top) {
    auto* b = new PriorityBar(owner, nullptr, index, nullptr, top, left);
    b->Priority = bound;
    b->RemoteCopy = true;
    b->resize(28, 45);
    b->Init(parameter, bound != nullptr ? bound->Load() : 64);
    return b;
}

// Called once by each of the two factories, after the size is set. The start position is set
// before the change handler is connected, so building a bar does not alter any priority.
void PriorityBar::Init(PlayerReceiveParameter* parameter, int position) {
    // The dissonance bar's own change rule does not apply to a priority.
    disconnect(this, &QSlider::valueChanged, this, nullptr);
    Parameter = parameter;
    {
        // Setting the start value is no change by the user, so receivers of the slider's signals
        // hear nothing of it.
        const QSignalBlocker quiet(this);
        // Values outside the slider's range are pulled in: 200 becomes 127 and -5 becomes 0.
        setValue(std::clamp(position, 0, 127));
    }
    setToolTip(QString::number(PriorityBarShown(value())));
    connect(this, &QSlider::valueChanged, this, [this] { BarChange(); });
    if (parameter != nullptr) BindControl(*parameter, this);
}

// Runs on each move of the slider. The twin follows first; then the panel's bar hands the position
// to the track, which may change the other priorities as well. If bar 2 is moved to 90, the track
// gets (2, 90), and bars 0, 1, 3 and 4 are then set to what it holds.
void PriorityBar::BarChange() {
    const int position = value();
    if (Parameter != nullptr) SyncBoundControls(Parameter, this);
    DatOnePlayerTrack* t = Panel != nullptr ? Panel->Track() : nullptr;
    if (!RemoteCopy && t != nullptr) {
        t->SetChordPriority(Kind, position);
        // The others take what the track made of them, without running their own rule.
        for (size_t k = 0; k < 5; ++k) {
            PriorityBar* bar = Panel->PriorityBars[k];
            const int v = t->ChordPriorities[k].Load();
            // The moved bar keeps the user's position, and a bar that already shows the right
            // value needs no update.
            if (bar == nullptr || bar == this || bar->value() == v) continue;
            {
                // Unblocked, each sibling would run BarChange and hand its value to the track as
                // if the user had moved it.
                const QSignalBlocker quiet(bar);
                bar->setValue(v);
            }
            bar->setToolTip(QString::number(PriorityBarShown(v)));
            // The blocked signal did not reach this bar's copy either, so the copy is brought
            // along here.
            if (bar->Parameter != nullptr) SyncBoundControls(bar->Parameter, bar);
        }
    }
    setToolTip(QString::number(PriorityBarShown(position)));
}

// Settles the track's held priority once the user leaves the bar, from the bar's position, its
// kind and the priority held so far. A copy in an editor has no panel and finds the track through
// its parameter.
void PriorityBar::BarExit() {
    DatOnePlayerTrack* t = Panel != nullptr ? Panel->Track() : nullptr;
    if (t == nullptr && Parameter != nullptr) t = Parameter->Track;
    if (t == nullptr) return;
    t->HeldPriority = HeldPriorityAfterExit(value(), Kind, t->HeldPriority.Load());
}

void PriorityBar::focusOutEvent(QFocusEvent* e) {
    ChordsDissonanzBar::focusOutEvent(e);
    BarExit();
}

// --- TrackNameMemo ---

namespace {
// Leaves the font alone when the size already fits, since NameChange asks for it on every change
// of the text.
void SetMemoFontSize(QPlainTextEdit* m, int size) {
    if (m->font().pointSize() != size) m->setFont(PanelFont(size, true));
}
}  // namespace

TrackNameMemo::TrackNameMemo(QWidget* owner, DatOnePlayerTrack* track, int left, int top, int width,
                             int height)
    : QPlainTextEdit(owner), Track(track) {
    setGeometry(left, top, width, height);
    const QString name = ShownText(track->Name);
    // Line breaks plus one: "Bass" is 1 line and gets size 12, "Bass\nLeft" is 2 lines and gets
    // size 10. The scroll bar comes with a third line.
    const auto lines = name.count('\n') + 1;
    setFont(PanelFont(lines >= 2 ? 10 : 12, true));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(lines > 2 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Set before textChanged is connected, so showing the stored name does not count as renaming
    // the track.
    setPlainText(name);
    setToolTip(QStringLiteral("Click to edit Track Name"));
    new StoredTextGuard(*this);  // names are stored as 8-bit text
    connect(this, &QPlainTextEdit::textChanged, this, [this] { NameChange(); });
}

// Follows each change of the text: fits the font, checks the name, stores it in the track, then
// renames the individual outputs of the track and of its voices. The memo holds a plain pointer to
// the track, so the track must outlive it.
void TrackNameMemo::NameChange() {
    if (settingBack_) return;
    DatOnePlayerTrack& t = *Track;
    QString text = toPlainText();
    if (blockCount() < 2) {
        // The track still has its old name here, so this compares new with old. Going from "Bass"
        // to "Bas" tries size 12 again, while "Bassy" keeps the present size; a text that wraps at
        // that size then goes to 10.
        if (text.size() <= static_cast<qsizetype>(t.Name.size())) SetMemoFontSize(this, 12);
        if (document()->firstBlock().lineCount() > 1) SetMemoFontSize(this, 10);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        SetMemoFontSize(this, 10);
    }
    // An empty result means that the text cannot be a track name; nothing has been stored up to
    // here.
    const std::optional<std::string> name = TrackNameOfText(StoredText(text));
    if (!name) {
        // At most two lines: the field shows the name it had.
        settingBack_ = true;
        // This emits textChanged again, and settingBack_ makes that inner call return at once. The
        // cursor goes to the end because setPlainText puts it at the start.
        setPlainText(ShownText(t.Name));
        moveCursor(QTextCursor::End);
        settingBack_ = false;
        return;
    }
    t.Name = *name;
    auto* panel = dynamic_cast<GUIPlayer*>(t.Player.View);
    // The name is stored by now; without a player panel there are just no captions to follow it.
    if (panel == nullptr) return;
    // Output numbers count from 1, and one outside the table, such as 0, means there is no
    // connector to rename. The hint takes the shown text and the caption is made from the stored
    // name.
    auto recaption = [&](int32_t number, int32_t kind, int voice, const QString& source) {
        if (number < 1 || number > kMaxPlayerOutputs) return;
        EinzelAusgangPlayer* c = panel->IndivOutputs[static_cast<size_t>(number - 1)];
        if (c == nullptr) return;
        c->TrackName = source;
        c->UpdateHintString();
        c->UpdateCaption(ShownText(RenamedOutputCaption(*name, kind, voice)));
    };
    recaption(t.IndivMidi.number.Load(), kKindTrackFirst, -1, text);
    recaption(t.IndivPb.number.Load(), kKindTrackFirst + 1, -1, text);
    recaption(t.IndivAudio.number.Load(), kKindTrackLast, -1, text);
    if (t.Rules != nullptr) {
        struct VoiceOutputs {
            int32_t midi, pb, audio;
        };
        // The numbers are copied out first, so the connectors are changed only after Inspect has
        // returned and not while it holds the rules.
        std::vector<VoiceOutputs> voices;
        t.Rules->Inspect([&](const AkkordProduktionsRegeln& r) {
            for (const DatenProStimme& v : r.Voices)
                voices.push_back(
                    {v.IndividualMidiConnector, v.IndividualControllerConnector, v.IndividualAudioConnector});
        });
        for (size_t i = 0; i < voices.size(); ++i) {
            const int voice = static_cast<int>(i);
            // A voice's source is the track's name, a hyphen and the voice's letter.
            const QString source = text + "-" + QString::fromStdString(VoiceLetter(voice));
            recaption(voices[i].midi, kKindTrackFirst, voice, source);
            recaption(voices[i].pb, kKindTrackFirst + 1, voice, source);
            recaption(voices[i].audio, kKindTrackLast, voice, source);
        }
    }
    // The hints list tracks by name, so they are out of date after a rename.
    panel->UpdateHintInRoomAnsicht();
}

// --- EditPAKnopf ---

QString CaptionOf(CommandRole role) {
    switch (role) {
        case CommandRole::NewTrack:
            return QStringLiteral("New Track");
        case CommandRole::OpenTrackfile:
            return QStringLiteral("Open Trackfile");
        case CommandRole::PlayerInfo:
            return QStringLiteral("Player Info");
        case CommandRole::Chords:
            return QStringLiteral("Chords");
        case CommandRole::Copy:
            return QStringLiteral("Copy");
        case CommandRole::Delete:
            return QStringLiteral("Delete");
        case CommandRole::Save:
            return QStringLiteral("Save");
        case CommandRole::TrackInfo:
            return QStringLiteral("Tr.Info");
        // The caption fits an open area, the state the button is made for; ToggleAlgorithmArea
        // swaps it from then on.
        case CommandRole::AlgorithmArea:
            return QStringLiteral("Close P.A-Edit");
    }
    // Reached only by a value outside the enumeration; the button then stays without text.
    return {};
}

EditPAKnopf::EditPAKnopf(QWidget* owner, CommandRole role, int left, int top)
    : QToolButton(owner), Role(role) {
    setGeometry(left, top, 82, 20);
    setFont(PanelFont(8));
    setText(CaptionOf(role));
    connect(this, &QToolButton::clicked, this, [this] { EditPAClick(); });
}

// Sends the click on by role: some commands belong to the editor window, the others to the track
// panel around the button. A button outside such a window, or on a panel without a track, does
// nothing. Every case returns straight after its action, so the button is not used again once the
// action has run.
void EditPAKnopf::EditPAClick() {
    const auto windowDoes = [this](void (TPlayerEdit::*action)()) {
        if (auto* editor = dynamic_cast<TPlayerEdit*>(window())) (editor->*action)();
    };
    EinSpurFeld* panel = PanelAbove(this);
    const auto panelDoes = [panel](void (EinSpurFeld::*action)()) {
        if (panel != nullptr && panel->Track() != nullptr) (panel->*action)();
    };
    switch (Role) {
        case CommandRole::NewTrack:
            windowDoes(&TPlayerEdit::NewTrackClick);
            return;
        case CommandRole::OpenTrackfile:
            windowDoes(&TPlayerEdit::OpenTrackfileClick);
            return;
        case CommandRole::PlayerInfo:
            windowDoes(&TPlayerEdit::PlayerInfoClick);
            return;
        case CommandRole::Chords:
            panelDoes(&EinSpurFeld::ChordsClick);
            return;
        case CommandRole::Copy:
            panelDoes(&EinSpurFeld::CopyClick);
            return;
        case CommandRole::Delete:
            panelDoes(&EinSpurFeld::DeleteClick);
            return;
        case CommandRole::Save:
            panelDoes(&EinSpurFeld::SaveClick);
            return;
        case CommandRole::TrackInfo:
            panelDoes(&EinSpurFeld::TrackInfoClick);
            return;
        case CommandRole::AlgorithmArea:
            if (panel != nullptr && panel->Track() != nullptr) ToggleAlgorithmArea(*panel);
            return;
    }
}

// Opening happens at once, but closing only shrinks the panel here and leaves the removal of the
// area to a posted notification.
void EditPAKnopf::ToggleAlgorithmArea(EinSpurFeld& panel) {
    DatOnePlayerTrack& t = *panel.Track();
    if (t.AlgorithmEditorOpen.Load() == 0) {
        panel.OpenAlgorithmEditor();
        // The opened area changes the panel's height, so the track panels are arranged anew.
        if (TPlayerEdit* editor = panel.Editor(); editor != nullptr && editor->Scroller != nullptr)
            editor->Scroller->ArrangeTrackFields();
        setText(QStringLiteral("Close P.A-Edit"));
    } else {
        // Set before the notification is posted, so that the marked track is already the right one
        // when it is handled.
        t.Player.MarkedTrack = &t;
        t.AlgorithmEditorOpen = 0;
        // The panel loses the area and its gap below the " VARIATION " box.
        const int area = panel.AlgorithmArea != nullptr ? panel.AlgorithmArea->height() : 0;
        // An area 200 pixels high takes 205 from the panel, its gap of 5 included. Without an area
        // the sizes stay as they are.
        if (area > 0) {
            panel.resize(panel.width(), panel.height() - area - 5);
            panel.ExpandedHeight -= area;
        }
        // The area goes after this click has returned (it may hold this button's neighbours).
        t.Player.PostNotification(kPlayerCloseAlgorithmEditor);
        setText(QStringLiteral("Open P.A-Edit"));
    }
}

// --- PlayerEditButton ---

bool DrawsRed(StateRole role) {
    switch (role) {
        case StateRole::Switch:
        case StateRole::Solo:
        case StateRole::Mode1:
        case StateRole::Mode2:
        case StateRole::Mode3:
            return true;
        case StateRole::Option:
        case StateRole::Hold:
        case StateRole::CollapseTrack:
            return false;
    }
    // The switch has no default, so a compiler can point out a role missing from it; this line is
    // for values outside the enumeration.
    return false;
}

StateRole ModeRole(size_t index) {
    constexpr StateRole kModes[] = {StateRole::Mode1, StateRole::Mode2, StateRole::Mode3};
    // 0 gives Mode1 and 2 gives Mode3; a larger index is held at Mode3 instead of reading past the
    // table.
    return kModes[std::min<size_t>(index, 2)];
}

// Counts the Modes from 1 so that 0 can mean "not a Mode". The track counts them from 0, and
// callers subtract one.
int ModeNumberOf(StateRole role) {
    switch (role) {
        case StateRole::Mode1:
            return 1;
        case StateRole::Mode2:
            return 2;
        case StateRole::Mode3:
            return 3;
        case StateRole::Switch:
        case StateRole::Option:
        case StateRole::Solo:
        case StateRole::Hold:
        case StateRole::CollapseTrack:
            return 0;
    }
    return 0;
}

PlayerEditButton::PlayerEditButton(QWidget* owner, StateRole role, int left, int top, ChordsBoundInt flag,
                                   int groupIndex, int width, const QString& downCaption,
                                   const QString& upCaption)
    : ChordsSetbutton(owner, 20, groupIndex, flag, top, left),
      Role(role),
      DownCaption(downCaption),
      UpCaption(upCaption) {
    Setup(width, nullptr, false);
}

// Unlike the version without a parameter, this one gives a Mode button its hint even when the
// parameter is null; pairing still needs a real one.
PlayerEditButton::PlayerEditButton(QWidget* owner, StateRole role, int left, int top, ChordsBoundInt flag,
                                   int groupIndex, int width, const QString& downCaption,
                                   const QString& upCaption, AReceiveParameter* parameter)
    : ChordsSetbutton(owner, 20, groupIndex, flag, top, left),
      Role(role),
      DownCaption(downCaption),
      UpCaption(upCaption) {
    Setup(width, parameter, true);
}

// Takes the state from the bound word, then lets a twin or the track's chosen Mode overrule it,
// and draws the result. Clicks are connected last, so none is handled by a half-made button.
void PlayerEditButton::Setup(int width, AReceiveParameter* parameter, bool withParameter) {
    // The switch's own click (YES/NO) gives way to the state button's.
    disconnect(this, &QToolButton::clicked, this, nullptr);
    resize(width, 20);
    setChecked(Bound.IsSet() && Bound.Load() != 0);
    const int mode = ModeNumberOf(Role);
    if (withParameter && mode != 0) setToolTip(kModeHint);
    if (withParameter && parameter != nullptr) {
        Parameter = parameter;
        // True means that the panel already has its button for this parameter, which makes this
        // one the copy.
        if (BindControl(*parameter, this)) {
            // The copy in a real-time control editor shows what the panel's button shows.
            EditorCopy = 1;
            if (auto* twin = qobject_cast<QAbstractButton*>(BoundControlsOf(*parameter).panel.data()))
                setChecked(twin->isChecked());
        } else {
            // The panel's own button leaves its captions, width, group and role with the
            // parameter, so that a copy can be built to look the same.
            SetPanelFace(*parameter, ControlFace{.downCaption = DownCaption,
                                                 .upCaption = UpCaption,
                                                 .width = width,
                                                 .groupIndex = GroupIndex,
                                                 .role = static_cast<int>(Role)});
            // The chosen Mode counts from 0: Mode2 is down when ChosenMode() gives 1.
            if (mode != 0 && Track() != nullptr) setChecked(mode - 1 == Track()->ChosenMode());
        }
    }
    // Also writes the final state to the bound word, which may differ from what was read above.
    ShowState();
    // "Collapse Track" made down: the track panel lays itself out once it has built its rows.
    if (isChecked() && EditorCopy == 0 && Role == StateRole::Hold)
        if (DatOnePlayerTrack* t = Track(); t != nullptr && t->Emission != nullptr)
            t->Emission->SetHold(0, true);
    connect(this, &QToolButton::clicked, this, [this] { StateButtonClick(); });
}

EinSpurFeld* PlayerEditButton::Panel() const {
    return PanelAbove(this);
}

// A track given directly goes before the panel's, so the button can work where no track panel lies
// above it.
DatOnePlayerTrack* PlayerEditButton::Track() const {
    if (OwnTrack != nullptr) return OwnTrack;
    EinSpurFeld* panel = Panel();
    return panel != nullptr ? panel->Track() : nullptr;
}

// Brings look and bound word in line with the checked state. It does not act on the track; that is
// left to StateButtonClick.
void PlayerEditButton::ShowState() {
    if (isChecked()) {
        const bool red = DrawsRed(Role);
        ShowButtonLook(this, DownCaption, red ? kRed : kBlack, 8, red);
        Bound.Store(1);
    } else {
        ShowButtonLook(this, UpCaption, kBlack, 8, false);
        Bound.Store(0);
    }
}

// Takes the number as shown, 1 to 3, and stores under 0 to 2: "Mode 2" becomes StoreMode(1). Any
// answer but OK leaves the stored Mode alone.
void PlayerEditButton::StoreModeAsked(int mode) {
    const std::string question = "Save Current Track Settings as 'Mode " + std::to_string(mode) + "'?";
    if (DialogsOf(this).MessageBox(question, "Message", DialogButtons::OkCancel) != DialogAnswer::Ok) return;
    if (DatOnePlayerTrack* t = Track()) t->StoreMode(mode - 1);
}

// Qt has already toggled the button when clicked arrives, so isChecked() is the new state. A panel
// button acts on the track itself; a copy passes the click to its twin and then only updates its
// own look and bound word.
void PlayerEditButton::StateButtonClick() {
    // The copy in an editor acts on the track through its twin on the panel.
    if (EditorCopy == 1 && Parameter != nullptr) SyncBoundControls(Parameter, this);
    const int mode = ModeNumberOf(Role);
    if (EditorCopy == 0 && ModifierToggle == 0 && mode != 0 && StoreKeyHeld()) {
        // A store click must not change the choice, so the toggle Qt has just made is taken back
        // before the question appears.
        setChecked(!isChecked());
        StoreModeAsked(mode);
        return;
    }
    EinSpurFeld* panel = Panel();
    DatOnePlayerTrack* t = Track();
    // A copy must not act as well, or the track would get the same command twice.
    const bool acts = EditorCopy == 0 && t != nullptr;
    if (!isChecked()) {
        // Clicking the chosen Mode again lifts the button; it is put back down and the Mode is not
        // recalled again.
        if (mode != 0) {
            // A Mode stays chosen until another one is chosen.
            setChecked(true);
            return;
        }
        ShowButtonLook(this, UpCaption, kBlack, 8, false);
        // The action runs while the bound word still holds the old state; only then is the word
        // cleared.
        if (acts) ActOnTrack(*t, panel, false);
        Bound.Store(0);
    } else {
        const bool red = DrawsRed(Role);
        ShowButtonLook(this, DownCaption, red ? kRed : kBlack, 8, red);
        if (acts) ActOnTrack(*t, panel, true);
        Bound.Store(1);
    }
    // Brings the twin to the state reached at the end, after the action has run.
    if (Parameter != nullptr) SyncBoundControls(Parameter, this);
    if (RefreshRoomHint != 0 && HintTrack != nullptr) UpdateRoomHint(HintTrack->Player);
    // Open editors of all three Mode parameters follow.
    if (EditorCopy == 0 && mode != 0 && panel != nullptr)
        for (PlayerEditButton* b : panel->ModeButtons)
            if (b != nullptr && b->Parameter != nullptr) SyncBoundControls(b->Parameter, b);
}

// Does what a role needs beyond its flag, for the panel's button only. A plain switch or option
// needs nothing more, since the caller stores its word.
void PlayerEditButton::ActOnTrack(DatOnePlayerTrack& t, EinSpurFeld* panel, bool down) {
    switch (Role) {
        case StateRole::Switch:
        case StateRole::Option:
            return;
        case StateRole::Solo:
            // Down: its own solo flag is still clear here, so the solo it starts does not
            // release it.
            ApplySolo(*this, down);
            return;
        case StateRole::CollapseTrack:
            if (down) {
                // Stored ahead of the caller, because Expand already needs it; the caller's later
                // store of the same value changes nothing.
                Bound.Store(1);  // the panel lays itself out for the expanded track
                if (panel != nullptr) panel->Expand();
            } else {
                t.PanelExpanded = 0;
                if (panel != nullptr) panel->Collapse();
            }
            return;
        case StateRole::Hold:
            if (t.Emission != nullptr) t.Emission->SetHold(0, down);
            return;
        case StateRole::Mode1:
        case StateRole::Mode2:
        case StateRole::Mode3:
            if (!down) return;  // never released: set down again before this
            // The Player's slow tick recalls it, and the refresh after shows its values; the
            // group shows the Mode chosen now.
            t.AskMode(ModeNumberOf(Role) - 1);
            setChecked(true);
            ShowButtonLook(this, DownCaption, kRed, 8, true);
            if (panel != nullptr)
                for (PlayerEditButton* other : panel->ModeButtons)
                    if (other != nullptr && other != this) {
                        // Releases the other Modes without a click, so their handlers do not run
                        // and only their look changes.
                        other->setChecked(false);
                        ShowButtonLook(other, other->UpCaption, kBlack, 8, false);
                    }
            return;
    }
}

// Hands the solo to the Player and then redraws every track's buttons, since one solo can change
// the solo and mute flags of others. A track button passes -1, a voice button its voice index.
void PlayerEditButton::ApplySolo(PlayerEditButton& button, bool on) {
    DatOnePlayerTrack* own = button.Track();
    if (own == nullptr) return;
    DatPlayer& player = own->Player;
    player.Solo(*own, button.VoiceSolo == 1 ? button.VoiceIndex : -1, on);
    // The panels show what the Player now holds.
    const int count = std::clamp(player.TrackCount.Load(), 0, kMaxPlayerTracks);
    for (int i = 0; i < count; ++i) {
        DatOnePlayerTrack* t = player.Tracks[static_cast<size_t>(i)];
        EinSpurFeld* p = PanelOfTrack(t);
        // A track without a panel has nothing to show; its flags are already set in the Player.
        if (p == nullptr) continue;
        ShowFlag(p->SoloButton, t->Solo.Load() != 0);
        ShowFlag(p->MuteButton, t->Mute.Load() != 0);
        // Voice rows exist only once the chord area has been built.
        if (p->ChordAreaBuilt == 0 || t->Rules == nullptr) continue;
        for (size_t v = 0; v < p->VoicePanels.size(); ++v) {
            EinPlayerAkkordSpurFeld* row = p->VoicePanels[v];
            if (row == nullptr) continue;
            bool solo = false;
            bool muted = false;
            t->Rules->Inspect([&](const AkkordProduktionsRegeln& r) {
                // A row may stand beyond the present voices; both flags then stay false and its
                // buttons show as up.
                if (v >= r.Voices.size()) return;
                solo = r.Voices[v].Solo != 0;
                muted = r.Voices[v].Mute.Load() != 0;
            });
            // Runs after Inspect has returned, because ShowFlag writes to bound words of the same
            // rules.
            ShowFlag(row->SoloButton, solo);
            ShowFlag(row->MuteButton, muted);
        }
    }
}

// --- EinPlayerAkkordSpurFeld ---

namespace {
void DressVoicePanel(QLabel* l) {
    l->setFont(PanelFont(8));
    FillBackground(l, kChordSettingsColour);
    l->setFrameStyle(QFrame::Panel | QFrame::Raised);
    l->setLineWidth(1);
}
// Takes top before left, the reverse of VoiceMeter below.
QLabel* LetterLabel(QWidget* owner, const QString& letter, int top, int left) {
    auto* l = new ChordsSpurNummerLabel(owner, letter, top, left);
    l->setFont(PanelFont(10, true));
    l->adjustSize();
    return l;
}
Meter* VoiceMeter(QWidget* owner, int left, int top, const QString& caption, const QString& hint) {
    auto* m = new Meter(owner, 128, left, top, 30, 20, caption, false, false);
    if (!hint.isEmpty()) m->setToolTip(hint);
    return m;
}
}  // namespace

// Lays out one chord voice at fixed pixel positions. The rows of a panel draw their button group
// indexes from the owner's shared AreaGroupIndex, so buttons that take one must keep counting it
// up.
EinPlayerAkkordSpurFeld::EinPlayerAkkordSpurFeld(EinSpurFeld* owner, int voice, int top)
    : QLabel(owner), Voice(voice) {
    setGeometry(40, top, 920, 52);
    DressVoicePanel(this);
    Letter = EinSpurFeld::VoiceLetters.mid(voice, 1);
    LetterLabel(this, Letter, 15, 8);
    DatOnePlayerTrack* t = owner->Track();
    // From here on a row may end with its letter alone: its fields, meters and buttons are then
    // not made, and users of the row must expect that.
    if (t == nullptr || t->Rules == nullptr || voice < 0) return;
    AkkordProduktionsRegeln* rules = t->Rules.get();
    int32_t melody = 0;
    size_t voices = 0;
    // The melody voice and the voice count are taken in one look at the rules, so they belong
    // together.
    rules->Inspect([&](const AkkordProduktionsRegeln& r) {
        melody = r.MelodyVoice;
        voices = r.Voices.size();
    });
    // The melody voice is the track's own row.
    if (voice == melody || static_cast<size_t>(voice) >= voices) return;
    // Only the GUI thread replaces the voice records, so their words stay put while this row exists.
    DatenProStimme* record = &rules->Voices[static_cast<size_t>(voice)];

    UserDialogs& dialogs = DialogsOf(owner);
    // A voice without a parameter set still gets its fields, only without real-time control.
    TrackVoiceParameters* parameters = static_cast<size_t>(voice) < t->VoiceParameters.size()
                                           ? t->VoiceParameters[static_cast<size_t>(voice)].get()
                                           : nullptr;
    auto parameter = [&](int n) -> PlayerReceiveParameter* {
        return parameters != nullptr ? parameters->Parameters[static_cast<size_t>(n)].get() : nullptr;
    };
    constexpr int kNarrowField = 30;
    // Makes a number field, and for n >= 0 also pairs it with voice parameter n and puts the
    // real-time button beside it; n = -1 gives a plain field.
    auto field = [&](ChordsBoundInt bound, int min, int max, int kind, int plus, int left, int top2, int n,
                     int width = 0) -> PlayerEditorTEdit* {
        PlayerEditorTEdit* f =
            n >= 0 ? PlayerEditorTEdit::CreateIntForParameter(this, {.left = left, .top = top2}, bound,
                                                              {.minimum = min, .maximum = max}, kind, plus,
                                                              parameter(n), dialogs)
                   : PlayerEditorTEdit::CreateInt(this, {.left = left, .top = top2}, bound,
                                                  {.minimum = min, .maximum = max}, kind, plus, dialogs);
        // Done before the button is placed, as the button stands one pixel past the field: left
        // 639 and width 30 put it at 670.
        if (width > 0) f->resize(width, f->height());
        if (n >= 0)
            PlayerRemoteEditor::ButtonFor(this, left + f->width() + 1, top2, owner->AreaGroupIndex++,
                                          parameter(n));
        return f;
    };
    auto label = [&](const char* caption, int left, int top2) {
        new ChordsLabel(this, QString::fromUtf8(caption), top2, left);
    };
    auto toggle = [&](int32_t DatenProStimme::*word, int left, int top2) {
        new ChordsSetbutton(this, 20, owner->AreaGroupIndex++, ChordsBoundInt(rules, voice, word), top2,
                            left);
    };

    label("Horizontal Interval\nBetween Consecutive\nNotes  (Semitones):", 30, 3);
    label("Max", 145, 5);
    label("Min", 145, 27);
    MaxHorizontalField =
        field(&record->MaxHorizontal, -127, 127, ChordsTEdit::kUpperField, 1, 175, 2, kVoiceMaxHorizontal);
    MinHorizontalField =
        field(&record->MinHorizontal, -127, 127, ChordsTEdit::kLowerField, 1, 175, 24, kVoiceMinHorizontal);
    label("Pitch Range:\nmiddle C = 60:", 238, 8);
    new ChordsPfeilLabel(this, QStringLiteral("o"), 19, 310);
    label("Max", 322, 5);
    label("Min", 322, 27);
    MaxRangeField = field(&record->MaxRange, 0, 127, ChordsTEdit::kUpperField, 0, 349, 2, kVoiceMaxRange);
    MinRangeField = field(&record->MinRange, 0, 127, ChordsTEdit::kLowerField, 0, 349, 24, kVoiceMinRange);
    for (auto [upper, lower] :
         {std::pair{MaxHorizontalField, MinHorizontalField}, {MaxRangeField, MinRangeField}}) {
        // Links the upper and lower field of each pair in both directions, which needs both to
        // exist.
        upper->Partner = lower;
        lower->Partner = upper;
        upper->Rules = lower->Rules = rules;
    }
    label("Volume/Velocity %", 409, 2);
    field(&record->VolumePercent, 1, 200, ChordsTEdit::kPlainValue, 0, 509, 2, kVoiceVolume);
    label("Transpose (+/-)", 409, 24);
    field(&record->Transpose, -127, 127, ChordsTEdit::kPlainValue, 1, 509, 24, kVoiceTranspose);
    // Each meter names its row itself (from the start), standing where its caption stood.
    Meters[2] = VoiceMeter(this, 566, 5, QStringLiteral("Audio"), {});
    label(" Auto Tune %", 569, 24);
    toggle(&DatenProStimme::AudioOn, 596, 5);
    label("Pan", 619, 2);
    // These and the channel fields are 30 wide, as in the track's OUT box: 40 put the real-time
    // buttons over the meters and the channel fields under Solo and Mute.
    field(&record->AudioPanning, -100, 100, ChordsTEdit::kPlainValue, 1, 639, 2, kVoiceAudioPanning,
          kNarrowField);
    field(&record->PitchCleanPercent, 0, 100, ChordsTEdit::kPlainValue, 0, 639, 24, kVoicePitchClean,
          kNarrowField);
    Meters[0] = VoiceMeter(this, 688, 5, QStringLiteral("Midi"), QStringLiteral("Midi Notes Only"));
    Meters[1] = VoiceMeter(this, 688, 27, QStringLiteral("Pb/Ct."),
                           QStringLiteral("Pitchbend and Controllers for Midi Notes"));
    // Called once all three meters are made, since a null entry would be skipped.
    AttachPanelMeters(this, Meters, *t, voice);
    toggle(&DatenProStimme::MidiOn, 720, 5);
    toggle(&DatenProStimme::ControllersOn, 720, 27);
    label("Ch.", 747, 2);
    label("No.", 745, 24);
    // Channel and controller pass -1, so they have no real-time button. Their AfterApply keeps a
    // plain pointer to the track, which must outlive this row.
    PlayerEditorTEdit* channel = field(ChordsBoundInt(rules, voice, &DatenProStimme::MidiChannel), 1, 16,
                                       ChordsTEdit::kPlainValue, 0, 764, 2, -1, kNarrowField);
    PlayerEditorTEdit* controller = field(ChordsBoundInt(rules, voice, &DatenProStimme::ControllerNumber), 0,
                                          99, ChordsTEdit::kPlainValue, 0, 764, 24, -1, kNarrowField);
    // The voice's individual outputs and the Player panel's hints name its channel and controller.
    for (PlayerEditorTEdit* f : {channel, controller})
        f->AfterApply = [t, voice] {
            ShowOutputChannels(*t, voice);
            UpdateRoomHint(t->Player);
        };
    SoloButton = new PlayerEditButton(
        this, StateRole::Solo, 796, 5, ChordsBoundInt(rules, voice, &DatenProStimme::Solo),
        owner->AreaGroupIndex++, 40, QStringLiteral("Solo"), QStringLiteral("Solo"));
    // Makes ApplySolo pass this voice's index; left at 0, the button would solo the whole track.
    SoloButton->VoiceSolo = 1;
    SoloButton->VoiceIndex = voice;
    MuteButton =
        new PlayerEditButton(this, StateRole::Switch, 796, 27, &record->Mute, owner->AreaGroupIndex++, 40,
                             QStringLiteral("Mute"), QStringLiteral("Mute"), parameter(kVoiceMute));
    PlayerRemoteEditor::ButtonFor(this, 837, 27, owner->AreaGroupIndex++, parameter(kVoiceMute));
    MuteButton->VoiceIndex = voice;
    // Inside the panel's top edge, the second line above the toggles.
    label("Indiv.Out", 854, 0);
    label("Aud.Mid.Ctr.", 852, 12);
    // Stands in the order of the heading, audio, MIDI, controllers; the numbers are the kinds 3, 1
    // and 2 that the outputs carry elsewhere.
    const std::pair<int32_t DatenProStimme::*, int> outputs[] = {
        {&DatenProStimme::IndividualAudioOutput, 3},
        {&DatenProStimme::IndividualMidiOutput, 1},
        {&DatenProStimme::IndividualControllerOutput, 2}};
    // The three buttons stand at 854, 875 and 896.
    int left = 854;
    for (const auto& [word, kind] : outputs) {
        new ChordsSetbutton(this, 20, owner->AreaGroupIndex++, ChordsBoundInt(rules, voice, word), 29, left,
                            std::make_unique<TrackOutputRole>(*t, voice, kind), dialogs);
        left += 21;
    }
}

// --- EineChordStimme ---

EineChordStimme::EineChordStimme(EinSpurFeld* owner, int voiceNumber, DatOnePlayerTrack* track, int top)
    : QLabel(owner), Track(track) {
    // Follows the owner's width: an owner 1000 wide gives a row of 700, starting at 168.
    setGeometry(168, top, owner->width() - 300, 24);
    DressVoicePanel(this);
    // The voice number counts from 1 here, so one is subtracted for the letter and again for the
    // meters: voice 1 takes letter 0.
    LetterLabel(this, EinSpurFeld::VoiceLetters.mid(voiceNumber - 1, 1), 1, 20);
    new ChordsLabel(this, QStringLiteral("Chord Track"), 3, 140);
    Meters[0] = VoiceMeter(this, 530, 2, QStringLiteral("Midi"), {});
    Meters[1] = VoiceMeter(this, 580, 2, QStringLiteral("Pb/Ct."), {});
    Meters[2] = VoiceMeter(this, 630, 2, QStringLiteral("Audio"), {});
    // Without a track the meters are still shown but stay unconnected.
    if (track != nullptr) AttachPanelMeters(this, Meters, *track, voiceNumber - 1);
}

}  // namespace zelvo
