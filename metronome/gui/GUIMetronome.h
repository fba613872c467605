#pragma once
// The Metronome's panel: it builds the clock, shows its counters, tempo and signature,
// carries its transport and switch buttons and its connectors, binds the seven parameter
// tables, and writes and reads the save image with the master track after it. It is the
// clock's view on the GUI thread. GUI thread only.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include "DatTempo.h"
#include "GUIModul.h"

namespace zelvo {

// The integer entry field (Zahl = number, Eingabe = input, Feld = field).
class JK_TEdit_MausFunktion;
class ZahlEingabeFeld;
class TMetronomeEdit;

// A counter or "/" label of the Metronome's panel: font size 10, right-aligned.
class TempoLabel : public QLabel {
public:
    TempoLabel(QWidget* owner, int left, int top, int width, const QString& text);
};

// A speed button of the Metronome's panel and editor: caption in font size 8, never
// takes the focus, shown at once.
QToolButton* SpeedButton(QWidget* owner, const QString& caption, int left, int top, int width, int height);

// A two-state speed button bound to one of the clock's flags (Knopf = button): down while
// the flag is 1.
class TempoFlagKnopf : public QToolButton {
public:
    TempoFlagKnopf(QWidget* owner, const QString& caption, std::atomic<int32_t>* flag, int left, int top,
                   int width, int height);
    // Shows the flag again.
    void ShowFlag();
    std::atomic<int32_t>* Flag() const { return flag_; }

private:
    std::atomic<int32_t>* flag_;
};

// The Metronome panel (GUI + Metronome).
class GUIMetronome : public GUIModul, public TempoView {
public:
    explicit GUIMetronome(TSchnappschuss* owner);
    ~GUIMetronome() override;

    DatTempo* Tempo() const;

    // --- GUIModul ---
    void OpenEditor() override;
    SpiegelDescriptor SaveToSpiegel() override;
    void LoadFromSpiegel(std::span<const uint8_t> image) override;
    void WeiterLesen(ByteReader& in) override;
    void WeiterSchreiben(ByteWriter& out) override;

    // --- TempoView ---
    void ShowCounters() override;
    void ShowSettings() override;
    void ShowEqualBarsMessage() override;
    void RebuildMasterTrackRows() override;

    // Binds the seven parameter tables from the table store (Suchen = look up).
    void TablesSuchen();
    void UpdateStartKnopf(bool running);  // "Stop" / "Start"
    void UpdateContKnopf(bool running);   // "Pause" / "Cont."

    // The transport buttons' clicks, shared with the editor's.
    void StartClick();
    void ContinueClick();

    TempoLabel* BarLabel = nullptr;
    TempoLabel* BeatLabel = nullptr;
    TempoLabel* EighthLabel = nullptr;
    QToolButton* StartButton = nullptr;
    QToolButton* ContinueButton = nullptr;
    ZahlEingabeFeld* TempoField = nullptr;
    ZahlEingabeFeld* NumeratorField = nullptr;
    ZahlEingabeFeld* DenominatorField = nullptr;
    TempoFlagKnopf* SwingButton = nullptr;
    TempoFlagKnopf* MasterTrackButton = nullptr;
    TempoFlagKnopf* ClickButton = nullptr;
    QPointer<TMetronomeEdit> Editor;

    // The values the three fields edit; each change is passed on to the pending value.
    int TempoShown = 120;
    int NumeratorShown = 4;
    int DenominatorShown = 4;

private:
    // The loaded values in the fields and buttons, before the clock has applied them.
    void ShowSettingsFields();

    int32_t storedEntries_ = 1;  // N of the image just loaded, read by WeiterLesen
};

// Binds a number field to one of the clock's pending values: what the user's edit makes the
// field accept is requested at once. Showing a value asks for nothing, so a controller's
// request that comes before a window shows the values in force is kept.
void PassOnToPending(JK_TEdit_MausFunktion* field, int* shown, std::atomic<int32_t>* pending);
// Shows a value in force in a field and its variable; nothing is requested.
void ShowInField(ZahlEingabeFeld* field, int value);

}  // namespace zelvo
