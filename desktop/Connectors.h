#pragma once
// The connectors of a module panel: inputs (Eingang) and outputs (Ausgang), each covered
// by a level meter that lets the pointer through. Their hints show the last message the
// module sent or received, read from the module's atomics when the hint is asked for.
// Wires are pulled with the mouse from an output to an input; the link is made by the
// first pointer move over the input after the button is released. GUI thread only.
#include <QLabel>

#include "MidiModul.h"

namespace zelvo {

class GUIModul;
class Meter;

// An input connector of a panel (Eingang = input); by itself the ">Signal" input.
class Eingang : public QLabel {
public:
    explicit Eingang(GUIModul* owner);
    void SetCaption(const QString& text);
    int InputNumber() const { return inputNumber_; }
    Meter* LevelMeter() const { return meter_; }
    GUIModul* Panel() const { return panel_; }
    // The point where a wire ends, in the connector's coordinates.
    QPoint WirePoint() const { return QPoint(-1, 7); }

    // A pointer move over the input (Eingang beruehrt = input touched): ends a pending
    // wire here.
    void EingangBeruehrt();

protected:
    Eingang(GUIModul* owner, const QString& text, int inputNumber, int top, const QString& meterCaption);
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

    GUIModul* panel_;
    int inputNumber_;
    Meter* meter_ = nullptr;
};

// The ">Control" input, for controller messages (Data = control data).
class DataEingang : public Eingang {
public:
    explicit DataEingang(GUIModul* owner);
};

// A Player's ">Listr." input, where a Listener's "Player>" output ends.
class Listener_PlayerEingang : public Eingang {
public:
    explicit Listener_PlayerEingang(GUIModul* owner);
};

// An output connector of a panel (Ausgang = output); by itself the "Midi-Nt>" notes output.
class Ausgang : public QLabel {
public:
    explicit Ausgang(GUIModul* owner);
    void SetCaption(const QString& text);
    int OutputKind() const { return kind_; }
    int SlotIndex() const { return slot_; }
    // An individual output whose earlier neighbour was deleted moves down one slot.
    void SetSlotIndex(int slot) { slot_ = slot; }
    Meter* LevelMeter() const { return meter_; }
    GUIModul* Panel() const { return panel_; }
    // The point where a wire starts, in the connector's coordinates.
    QPoint WirePoint() const { return QPoint(width() - 2, 8); }
    // Right-aligned on the panel.
    void AlignRight();
    // The hint names the last message the module sent: a notes output's always, another
    // output's where the module sends its messages there (a Metronome's clicks).
    void ShowLastMessageInHint() { lastMessageHint_ = true; }

    // The wire gesture (Draht = wire): press, moves while the button is held, release.
    // Points are in the connector's coordinates.
    void DrahtAnfang(Qt::MouseButton button, QPoint at);  // wire start: the output is pending
    void MalDenDraht(QPoint at);                          // "draw the wire" to the pointer
    // Release at `global` (screen coordinates): the line goes; over an input the link is
    // made there and then, elsewhere the wire stays pending for the next move.
    void DrahtEnde(QPoint global);

protected:
    // Outputs sit right-aligned; an individual output spans the panel at top - 6.
    enum class Placement { RightAligned, Individual };
    // Right-aligned, with the captions its kind shows (WireLooks.h).
    Ausgang(GUIModul* owner, int kind, int top, int meterLeft = 0);
    Ausgang(GUIModul* owner, const QString& text, int kind, int top, const QString& meterCaption,
            int meterLeft = 0, Placement placement = Placement::RightAligned);
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

    GUIModul* panel_;
    int kind_;
    int slot_ = -1;
    Meter* meter_ = nullptr;
    bool lastMessageHint_ = false;
};

// The "Control>" output, for controller messages (Data = control data).
class DataAusgang : public Ausgang {
public:
    explicit DataAusgang(GUIModul* owner);
};

// The sync output: "Sync>" of a Metronome, "Metronm>" of a Listener, else notes.
class SyncAusgang : public Ausgang {
public:
    explicit SyncAusgang(GUIModul* owner);
};

// The "Audio   >" output.
class AudioAusgang : public Ausgang {
public:
    explicit AudioAusgang(GUIModul* owner);
};

// A Listener's "Player>" output, wired to a Player's ">Listr." input.
class Listener_PlayerAusgang : public Ausgang {
public:
    explicit Listener_PlayerAusgang(GUIModul* owner);
};

// A Listener's "Harmony>" output.
class ListenerHarmonyAusgang : public Ausgang {
public:
    explicit ListenerHarmonyAusgang(GUIModul* owner);
};

// One individual output of a player track (Einzel = single).
class EinzelAusgangPlayer : public Ausgang {
public:
    // outputType: 1 MIDI notes, 2 pitch bend + controllers, 3 audio.
    EinzelAusgangPlayer(GUIModul* owner, int top, const QString& caption, const QString& trackName,
                        int channel, int controller, int sourceNumber, int slotIndex, int outputType);
    void UpdateCaption(const QString& text);
    void UpdateHintString();

    int SourceNumber;
    QString ChannelText;
    QString ControllerText;
    QString HintHead;
    QString TrackName;
};

// One parameter output of a Listener (Einzel = single).
class ListenerEinzelAusgang : public Ausgang {
public:
    ListenerEinzelAusgang(GUIModul* owner, int top, const QString& caption, const QString& sourceName,
                          int channel, int controller, int outputNumber, int parameterIndex);
    void UpdateHintString();

    int OutputNumber;
    QString ChannelText;
    QString ControllerText;
    QString LastValueText;
    QString SourceName;
};

// "Last Message:" / "Last Input:" texts of a connector's hint.
QString LastMessageText(const char* head, const MidiModul::LastMessage& m);

}  // namespace zelvo
