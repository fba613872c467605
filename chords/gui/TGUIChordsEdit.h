#pragma once
// The MidiChords module's editor window: voice count and melody voice, the dissonance window
// and voice-leading switches, the five priorities, the Active switch and the one-by-one mute
// bar, and a row per voice with the vertical interval between neighbours. Every control
// writes the module's rule set as it changes, while the module plays. GUI thread only.
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "ChordsWidgets.h"
#include "MidiChordsView.h"

class QComboBox;

namespace zelvo {

class DatPlayMidiChords;
class GUIPlayMidiChords;
class PlayerEditRemoteButton;

// One voice's row of the chords editor (Ein = one, Akkord = chord, Ton = note, Feld = field).
class EinAkkordTonFeld : public QFrame {
public:
    EinAkkordTonFeld(QWidget* owner, AkkordProduktionsRegeln* rules, int voice, bool melody, int top,
                     UserDialogs& dialogs);
    // Grey for a muted voice, white otherwise.
    void ShowMuted(bool muted);

    const int Voice;
    ChordsTEdit* MaxHorizontalField = nullptr;
    ChordsTEdit* MinHorizontalField = nullptr;
    ChordsTEdit* MaxRangeField = nullptr;
    ChordsTEdit* MinRangeField = nullptr;
};

// The chords editor window (TGUI = a window, Chords Edit = the chords editor).
class TGUIChordsEdit : public QWidget, public MidiChordsEditorView {
public:
    TGUIChordsEdit(GUIPlayMidiChords* owner, UserDialogs& dialogs);
    ~TGUIChordsEdit() override;

    // Rebuilds the rows after the voice count or the melody voice changed.
    void RebuildVoiceRows();
    // OneByOneOrder := the order combo box's item.
    void OrderChange();
    // Greys the rows of muted voices (notification 2).
    void RecolourVoiceRows() override;
    // The Active button shows the module's flag.
    void ShowActive(bool down) override;

    AkkordProduktionsRegeln* Rules;
    DatPlayMidiChords* MidiChords;
    int BuiltVoiceCount = -1;
    int BuiltMelodyVoice = -1;
    // What the window scrolls when it is smaller than its widgets; they are built on it.
    QWidget* Page = nullptr;
    ChordsScroller* Scroller = nullptr;
    std::vector<EinAkkordTonFeld*> VoiceRows;
    ChordsTEdit* VoiceCountField = nullptr;
    ChordsTEdit* MelodyField = nullptr;
    ChordsTEdit* RestLimitField = nullptr;
    ChordsDissonanzBar* UpperDissonanceBar = nullptr;
    ChordsDissonanzBar* LowerDissonanceBar = nullptr;
    std::array<ChordsDissonanzBar*, 5> PriorityBars{};
    ChordsAktivMuteKnopf* ActiveButton = nullptr;
    ChordsDissonanzBar* OneByOneBar = nullptr;
    QComboBox* OrderBox = nullptr;
    // The fields of the last interval row built.
    ChordsTEdit* UpperIntervalField = nullptr;
    ChordsTEdit* LowerIntervalField = nullptr;

private:
    void AddIntervalRow(QWidget* box, int pair, int top);
    void BuildBasicGroup();
    void BuildAttributesGroup();
    void BuildPrioritiesGroup();
    void BuildActiveGroup(GUIPlayMidiChords* owner);

    UserDialogs& dialogs_;
};

}  // namespace zelvo
