#pragma once
// The Metronome's editor window: the panel's transport buttons and fields again, the
// swing rate and the "Mark 1" accent, the master-track editor and the real-time
// assignment of the seven parameters. It edits the clock through its atomics and its
// master track under the clock's mutex. GUI thread only.
#include <QGroupBox>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>
#include <vector>

#include "FieldPlace.h"
#include "JK_TEdit_MausFunktion.h"

namespace zelvo {

// The channel or controller field of an assignment row.
class AssignControllerFeld;
class DatTempo;
class GUIMetronome;
class MTLoopDefine;
class TempoFlagKnopf;
class ZahlEingabeFeld;
class TMetronomeEdit;

// One number field of a master-track row (MT Eintrag Feld = master-track entry field):
// bar, numerator, denominator or tempo of the entry at its row.
class MTEintragFeld : public JK_TEdit_MausFunktion {
public:
    enum Kind { kBar = 1, kNumerator = 2, kDenominator = 3, kTempo = 4 };
    MTEintragFeld(TMetronomeEdit* editor, QWidget* parent, int row, Kind kind, int value, FieldPlace place);
    int Row() const { return row_; }
    Kind FieldKind() const { return kind_; }

    // Entering stops a running clock and marks the entry selected; leaving clears the mark.
    void FieldEnter();
    void FieldExit() override;
    void FieldChange();

protected:
    void focusInEvent(QFocusEvent* e) override;

private:
    TMetronomeEdit* editor_;
    int row_;
    Kind kind_;
};

// The Metronome's editor window (T = a form, Metronome Edit = the Metronome's editor).
class TMetronomeEdit : public QWidget {
public:
    explicit TMetronomeEdit(GUIMetronome* panel);
    ~TMetronomeEdit() override;

    DatTempo* Tempo() const;
    GUIMetronome* Panel() const { return panel_; }

    // The values in force in the fields, the transport captions and the switches.
    void ShowSettings();
    // Removes the master track's rows and builds them again from the list.
    void RebuildRows();

    // The master-track buttons.
    void NewMasterTrackClick();
    void NewEntryClick();
    void DeleteEntryClick();
    void OpenMasterTrackClick();
    void SaveMasterTrackClick();
    // Stops a running clock without a notification (an edit of the list follows).
    void StopClock();

    QToolButton* StartButton = nullptr;
    QToolButton* ContinueButton = nullptr;
    ZahlEingabeFeld* TempoField = nullptr;
    ZahlEingabeFeld* NumeratorField = nullptr;
    ZahlEingabeFeld* DenominatorField = nullptr;
    ZahlEingabeFeld* SwingRateField = nullptr;
    TempoFlagKnopf* SwingButton = nullptr;
    TempoFlagKnopf* ClickButton = nullptr;
    TempoFlagKnopf* MarkOneButton = nullptr;
    TempoFlagKnopf* MasterTrackButton = nullptr;
    MTLoopDefine* LoopField = nullptr;
    // What the window scrolls when it is smaller than its widgets; they are built on it.
    QWidget* Page = nullptr;
    AssignControllerFeld* Assign = nullptr;
    QScrollArea* EntriesFrame = nullptr;
    std::vector<std::vector<MTEintragFeld*>> Rows;

    int TempoShown = 120;
    int NumeratorShown = 4;
    int DenominatorShown = 4;
    int SwingRateShown = 16;
    int LoopShown = 0;

private:
    void BuildMetronomeGroup();
    void BuildMasterTrackGroup();

    QPointer<GUIMetronome> panel_;
    QWidget* rowsContent_ = nullptr;
};

}  // namespace zelvo
