#pragma once
// The widgets the chords editor is built from, and the player editor derives its own from:
// number fields, bars, YES/NO switches, the Active/Mute switch, labels, the voice rows'
// scroll box and the titled group box. Each binds to an engine word that it reads when
// built and writes, one store at a time, when changed. GUI thread only.
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "AkkordProduktionsRegeln.h"
#include "FieldPlace.h"
#include "JK_TEdit_MausFunktion.h"
#include "Relaxed.h"
#include "TColor.h"

namespace zelvo {

class AReceiveParameter;
class DatPlayMidiChords;
class GUIModul;
class UserDialogs;

// Where a chords widget's int lives: a relaxed word, a plain word of a rule set, or a plain
// word of one of its voices. The rule set's plain words are read and written under its lock;
// its voice count goes through SetVoiceCount, which carries the voices over.
class ChordsBoundInt {
public:
    ChordsBoundInt() = default;
    ChordsBoundInt(Relaxed<int32_t>* word) : word_(word) {}  // NOLINT(google-explicit-constructor)
    ChordsBoundInt(AkkordProduktionsRegeln* rules, int32_t AkkordProduktionsRegeln::*word)
        : rules_(rules), ruleWord_(word) {}
    ChordsBoundInt(AkkordProduktionsRegeln* rules, int voice, int32_t DatenProStimme::*word)
        : rules_(rules), voice_(voice), voiceWord_(word) {}

    bool IsSet() const { return word_ != nullptr || rules_ != nullptr; }
    int32_t Load() const;
    void Store(int32_t v) const;

private:
    Relaxed<int32_t>* word_ = nullptr;
    AkkordProduktionsRegeln* rules_ = nullptr;
    int32_t AkkordProduktionsRegeln::*ruleWord_ = nullptr;
    int voice_ = -1;
    int32_t DatenProStimme::*voiceWord_ = nullptr;
};

// A number field of the chords editor (TEdit = text field) bound to an int or a double.
class ChordsTEdit : public JK_TEdit_MausFunktion {
public:
    // Kinds.
    enum : int {
        kMelodyVoice = -3,  // shown from 1, stored from 0; not above the voice count
        kVoiceCount = -2,
        kPlainValue = -1,
        kUpperField = 0,  // maximum of a pair: never below its partner
        kLowerField = 1,  // minimum of a pair: never above its partner
    };

    // Integer field; an unset `bound` shows "129".
    ChordsTEdit(QWidget* owner, FieldPlace place, ChordsBoundInt bound, ValueRange range, int kind,
                int plusSign, UserDialogs& dialogs);
    // Floating-point field (the player editor's).
    ChordsTEdit(QWidget* owner, FieldPlace place, Relaxed<double>* bound, ValueRange range, int kind,
                int plusSign, UserDialogs& dialogs);

    // OnChange: checks the text and applies an accepted value.
    void ApplyText();
    void CaptureValue() override;
    void ApplyDragDelta(int change) override;

    bool IsFloat() const { return boundDouble_ != nullptr; }
    const ChordsBoundInt& BoundInt() const { return boundInt_; }
    Relaxed<double>* BoundDouble() const { return boundDouble_; }

    const int Kind;
    ChordsTEdit* Partner = nullptr;    // the other field of a pair; the voice count's melody field
    Relaxed<int32_t>* Lock = nullptr;  // while it holds 1 the pair moves together
    // The other word of a pair whose field stands elsewhere (a real-time control editor's
    // copy keeps to the pair through its twin, which moves the partner).
    const Relaxed<int32_t>* PartnerWord = nullptr;
    AReceiveParameter* Remote = nullptr;
    bool SkipNextChange = false;  // the next change event does nothing
    // Kinds 0 and 1 prepare its next candidate search.
    AkkordProduktionsRegeln* Rules = nullptr;
    // Kinds -2 and -3: the voice rows follow the new count or melody voice.
    std::function<void()> RebuildVoiceRows;
    // The player editor's own effects of an accepted value.
    std::function<void()> AfterApply;

protected:
    void FieldExit() override;
    void ShowCopies() override;

private:
    void Init(FieldPlace place, int width, int pointSize);
    void Refuse();
    bool CheckInt(const QString& t, int32_t& v, bool& notANumber) const;
    void ApplyInt(int32_t v);

    ChordsBoundInt boundInt_;
    Relaxed<double>* boundDouble_ = nullptr;
    UserDialogs& dialogs_;
};

class EinChordSettingsFeld;

// A 0..127 bar (Dissonanz = dissonance): the dissonance pair, a priority bar, the one-by-one
// mute bar.
class ChordsDissonanzBar : public QSlider {
public:
    // Vertical: kinds below 0 are the dissonance pair, 10 and above the one-by-one mute bar.
    ChordsDissonanzBar(QWidget* owner, Relaxed<int32_t>* lock, int kind, Relaxed<int32_t>* bound, int top,
                       int left);
    // Horizontal priority bar `index` (0..4) of the group box it stands in.
    ChordsDissonanzBar(QWidget* owner, int index, Relaxed<float>* weight, int top, int left);

    void BarChange();
    void BarExit();
    // The weight of a priority bar's position: 0 at 0, 1.0 at 64, 10.0 at 127.
    static float WeightOfPosition(int position);

    const int Kind;
    const int ThumbLength;
    ChordsDissonanzBar* Partner = nullptr;
    bool IsMinimum = false;
    Relaxed<int32_t>* Lock;
    Relaxed<int32_t>* Bound = nullptr;
    Relaxed<float>* Weight = nullptr;
    AReceiveParameter* Remote = nullptr;
    // The one-by-one mute bar of a MidiChords editor; a player track's sets the hook.
    DatPlayMidiChords* MidiChords = nullptr;
    std::function<void(int)> OneByOneMute;

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    EinChordSettingsFeld* Group() const;
};

// The individual output a YES/NO switch makes and deletes, as its owner (a track of a
// Player or one of its chord voices) keeps it. GUI thread.
class OutputRole {
public:
    virtual ~OutputRole() = default;
    // The number of the output; 0 = none.
    virtual int32_t StoredOutput() const = 0;
    virtual void StoreOutput(int32_t number) = 0;
    // True when no wire leaves output `number` (from 1).
    virtual bool Unwired(int32_t number) const = 0;
    // Makes the output; its number.
    virtual int32_t MakeOutput() = 0;
    // Removes output `number`: the later ones move down one number, on the panel, in the
    // wires and in the owners that keep them.
    virtual void DeleteOutput(int32_t number) = 0;
    // Renews the room's hint of the outputs' module.
    virtual void RenewRoomHint() = 0;
};

// A square YES/NO switch bound to an int flag; with an output role it makes the output when
// switched on and offers to delete an unwired one when switched off.
class ChordsSetbutton : public QToolButton {
public:
    ChordsSetbutton(QWidget* owner, int size, int groupIndex, ChordsBoundInt bound, int top, int left);
    ChordsSetbutton(QWidget* owner, int size, int groupIndex, ChordsBoundInt bound, int top, int left,
                    std::unique_ptr<OutputRole> output, UserDialogs& dialogs);
    ~ChordsSetbutton() override;

    void SetbuttonClick();

    // The output number stored for this button's output; 0 = none.
    int32_t StoredOutput() const;

    int GroupIndex;
    ChordsBoundInt Bound;
    bool RefreshRoomHint = false;
    AReceiveParameter* Remote = nullptr;

private:
    void ShowLook(bool down);
    std::unique_ptr<OutputRole> output_;  // none: a plain switch
    UserDialogs* dialogs_ = nullptr;
};

// The switch of a module's active (kind 0) or mute (kind 1) flag (Aktiv = active, Knopf =
// button).
class ChordsAktivMuteKnopf : public QToolButton {
public:
    ChordsAktivMuteKnopf(QWidget* owner, int kind, const QString& downCaption, const QString& upCaption,
                         int width, int top, int left, std::atomic<int32_t>* bound);
    void AktivMuteClick();
    // Caption, look and flag of the down state.
    void Refresh();

    const int Kind;
    const QString DownCaption;
    const QString UpCaption;
    int GroupIndex;
    std::atomic<int32_t>* Bound;
    GUIModul* ModulePanel = nullptr;  // its own Active or Mute button follows
};

// A plain label with its hint shown.
class ChordsLabel : public QLabel {
public:
    ChordsLabel(QWidget* owner, const QString& caption, int top, int left);
};

// A label in size 10 (the "Top" and "Bass" marks).
class ChordsTopBassLabel : public QLabel {
public:
    ChordsTopBassLabel(QWidget* owner, const QString& caption, int top, int left);

protected:
    // A label in its own font and size: the text is measured only when no size is given.
    ChordsTopBassLabel(QWidget* owner, const QString& caption, int top, int left, const QFont& font,
                       QSize size);
};

// A voice number in size 16 (Spur = track, Nummer = number).
class ChordsSpurNummerLabel : public QLabel {
public:
    ChordsSpurNummerLabel(QWidget* owner, const QString& caption, int top, int left);
};

// An arrow glyph (Pfeil = arrow), 3 pixels above the top given. The caption is the
// arrow font's letter; the label shows the arrow it stands for.
class ChordsPfeilLabel : public QLabel {
public:
    ChordsPfeilLabel(QWidget* owner, const QString& letter, int top, int left);
    static QString ArrowOf(const QString& letter);
};

// The scroll box of the voice rows: the wheel scrolls it one step per notch.
class ChordsScroller : public QScrollArea {
public:
    ChordsScroller(QWidget* owner, int height, int top, int left);
    QWidget* Content() const { return content_; }

    void ScrollerMouseMove();
    // `down`: the wheel turned toward the user.
    void ScrollerMouseWheel(bool down);
    // The player editor's scroller no longer takes the focus on a mouse move.
    bool FocusOnMouseMove = true;

protected:
    bool viewportEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    QWidget* content_;
};

// A titled group box (Ein = one, Feld = field); it keeps which priority bar is held.
class EinChordSettingsFeld : public QGroupBox {
public:
    // Filled with `fill` when one is given.
    EinChordSettingsFeld(QWidget* owner, int height, int width, int top, int left, const QString& caption,
                         std::optional<TColor> fill = std::nullopt);

    int HeldBar = -1;
    std::array<ChordsDissonanzBar*, 5> PriorityBars{};
};

inline constexpr TColor kChordsScrollerColour = 0x95FFFF;
inline constexpr TColor kChordSettingsColour = 8637950;

}  // namespace zelvo
