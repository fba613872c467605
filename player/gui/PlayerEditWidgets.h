#pragma once
// The widgets of the player editor: number fields, captions, priority bars, the track-name
// field, the command buttons, the two-state buttons of a track (solo, mute, Mode presets,
// ...), and the rows of a track's chord voices. GUI thread only.
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <QToolButton>
#include <array>
#include <cstddef>
#include <cstdint>

#include "ChordsWidgets.h"
#include "SyncBoundControls.h"

namespace zelvo {

class AReceiveParameter;
class DatOnePlayerTrack;
class DatPlayer;
class EinSpurFeld;
class Meter;
class PlayerReceiveParameter;
class UserDialogs;

// A number field of the player editor, optionally bound to a real-time parameter: the
// track panel's field becomes its panel control, a real-time control editor's copy its
// editor control.
class PlayerEditorTEdit : public ChordsTEdit {
public:
    static PlayerEditorTEdit* CreateInt(QWidget* owner, FieldPlace place, ChordsBoundInt bound,
                                        ValueRange range, int kind, int plusSign, UserDialogs& dialogs);
    static PlayerEditorTEdit* CreateFloat(QWidget* owner, FieldPlace place, Relaxed<double>* bound,
                                          ValueRange range, int kind, int plusSign, UserDialogs& dialogs);
    static PlayerEditorTEdit* CreateIntForParameter(QWidget* owner, FieldPlace place, ChordsBoundInt bound,
                                                    ValueRange range, int kind, int plusSign,
                                                    AReceiveParameter* parameter, UserDialogs& dialogs);
    static PlayerEditorTEdit* CreateFloatForParameter(QWidget* owner, FieldPlace place,
                                                      Relaxed<double>* bound, ValueRange range, int kind,
                                                      int plusSign, AReceiveParameter* parameter,
                                                      UserDialogs& dialogs);

    AReceiveParameter* Parameter = nullptr;
    bool HasParameter = false;
    bool MadeForRemoteEditor = false;

    using ChordsTEdit::ChordsTEdit;

private:
    // Keeps the parameter and binds the field as its panel or editor control.
    void Bind(AReceiveParameter* parameter);
};

// A caption of the player editor (size, bold); inside a track panel's box it passes the
// mouse on to the panel, so dragging a caption drags the panel.
class PlayerEditLabel : public ChordsTopBassLabel {
public:
    PlayerEditLabel(QWidget* owner, const QString& caption, int left, int top, int width, int height,
                    int fontSize, bool bold);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // The track panel that owns the box this caption stands in; none elsewhere.
    EinSpurFeld* DragPanel() const;
};

// A priority bar of a track's chord settings, or its copy in a real-time control editor.
class PriorityBar : public ChordsDissonanzBar {
public:
    static PriorityBar* CreateForTrack(EinSpurFeld* owner, QWidget* box, PlayerReceiveParameter* parameter,
                                       int index, Relaxed<int32_t>* priority, int left, int top);
    static PriorityBar* CreateForRemoteEditor(QWidget* owner, PlayerReceiveParameter* parameter,
                                              Relaxed<int32_t>* bound, int index, int left, int top);
    void BarChange();
    void BarExit();

    Relaxed<int32_t>* Priority = nullptr;
    PlayerReceiveParameter* Parameter = nullptr;
    bool RemoteCopy = false;
    EinSpurFeld* Panel = nullptr;  // none for the copy

    using ChordsDissonanzBar::ChordsDissonanzBar;

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Init(PlayerReceiveParameter* parameter, int position);
};

// The track's name, at most two lines; renaming re-captions the track's individual outputs.
class TrackNameMemo : public QPlainTextEdit {
public:
    TrackNameMemo(QWidget* owner, DatOnePlayerTrack* track, int left, int top, int width, int height);
    void NameChange();

    DatOnePlayerTrack* Track;

private:
    bool settingBack_ = false;  // the field is being set back to the track's name
};

// What a command button of the player editor does; its caption is only shown.
enum class CommandRole : uint8_t {
    NewTrack,  // the window's three
    OpenTrackfile,
    PlayerInfo,
    Chords,  // a track panel's
    Copy,
    Delete,
    Save,
    TrackInfo,
    AlgorithmArea,  // opens or closes the track's play-algorithm area
};

// The caption a command button of `role` is made with. The algorithm area's names the next
// click's action and starts as "Close P.A-Edit".
QString CaptionOf(CommandRole role);

// A command button of the player editor (EditPA = edit player algorithm, Knopf = button):
// what a click does depends only on its role. The window and the track panels act on it.
class EditPAKnopf : public QToolButton {
public:
    // Captioned as its role says.
    EditPAKnopf(QWidget* owner, CommandRole role, int left, int top);
    void EditPAClick();

    const CommandRole Role;

private:
    void ToggleAlgorithmArea(EinSpurFeld& panel);
};

// What a two-state button of a track setting does besides writing its flag, and how it
// looks while down; its captions are only shown.
enum class StateRole : uint8_t {
    Switch,         // red and bold while down: "Yes", "Mute", "Freeze", "Locked", "Active", ...
    Option,         // black while down: "Stop"/"Start", "Parall. Rests"/"Altern. Rests", ...
    Solo,           // red; solos its track, or its chord voice (the voice-solo flag)
    Hold,           // black; "Cont." holds the track's note while down
    CollapseTrack,  // black; "Collapse Track" shows the expanded panel while down
    Mode1,          // red; the three Mode presets of a track, one of them down
    Mode2,
    Mode3,
};

// Red and bold while down.
bool DrawsRed(StateRole role);
// 1..3 for the Mode presets, else 0.
int ModeNumberOf(StateRole role);
// The role of Mode preset `index` (0..2) of a track.
StateRole ModeRole(size_t index);

// A two-state button of a track setting, bound to a flag of the track and optionally to
// the real-time parameter of the same flag.
class PlayerEditButton : public ChordsSetbutton, public BoundStateButton {
public:
    PlayerEditButton(QWidget* owner, StateRole role, int left, int top, ChordsBoundInt flag, int groupIndex,
                     int width, const QString& downCaption, const QString& upCaption);
    PlayerEditButton(QWidget* owner, StateRole role, int left, int top, ChordsBoundInt flag, int groupIndex,
                     int width, const QString& downCaption, const QString& upCaption,
                     AReceiveParameter* parameter);

    void StateButtonClick();
    static void ApplySolo(PlayerEditButton& button, bool on);
    void ApplyBoundState() override { StateButtonClick(); }
    int ModeNumber() const override { return ModeNumberOf(Role); }

    const StateRole Role;
    AReceiveParameter* Parameter = nullptr;
    int RefreshRoomHint = 0;
    DatOnePlayerTrack* HintTrack = nullptr;
    QString DownCaption;
    QString UpCaption;
    int EditorCopy = 0;
    int ModifierToggle = 0;
    int VoiceSolo = 0;
    DatOnePlayerTrack* OwnTrack = nullptr;  // the track whose setting it is
    int VoiceIndex = -1;                    // a voice row's button: its voice

    // The track panel it stands in (its owner or its owner's owner); none in an editor.
    EinSpurFeld* Panel() const;
    // OwnTrack, else the panel's track.
    DatOnePlayerTrack* Track() const;
    // Caption and look of the present state; writes the bound flag.
    void ShowState();

    static inline const QString kModeHint = QStringLiteral(
        "Track Modes/Presets 1-3\nTo store press Alt or Ctrl and Preset Button\nRemote Control can only "
        "activate and NOT deactivate Modes/Presets");

private:
    void Setup(int width, AReceiveParameter* parameter, bool withParameter);
    void StoreModeAsked(int mode);
    // What the role does to the track when a click leaves the button down or up.
    void ActOnTrack(DatOnePlayerTrack& t, EinSpurFeld* panel, bool down);
};

// The panel of one chord voice in a track's full chord area (Ein = one, Akkord = chord,
// Spur = track, Feld = field).
class EinPlayerAkkordSpurFeld : public QLabel {
public:
    EinPlayerAkkordSpurFeld(EinSpurFeld* owner, int voice, int top);

    int Voice;
    QString Letter;
    PlayerEditButton* SoloButton = nullptr;
    PlayerEditButton* MuteButton = nullptr;
    // The pairs: horizontal interval and voice range, maximum and minimum.
    PlayerEditorTEdit* MaxHorizontalField = nullptr;
    PlayerEditorTEdit* MinHorizontalField = nullptr;
    PlayerEditorTEdit* MaxRangeField = nullptr;
    PlayerEditorTEdit* MinRangeField = nullptr;
    std::array<Meter*, 3> Meters{};  // MIDI, Pb/Ct., audio
};

// One compact row of a chord voice (Eine = one, Chord-Stimme = chord voice).
class EineChordStimme : public QLabel {
public:
    EineChordStimme(EinSpurFeld* owner, int voiceNumber, DatOnePlayerTrack* track, int top);

    DatOnePlayerTrack* Track;
    std::array<Meter*, 3> Meters{};  // MIDI, Pb/Ct., audio
};

}  // namespace zelvo
