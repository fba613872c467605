#pragma once
// The connectors of a module panel: inputs (Eingang) and outputs (Ausgang), each covered
// by a level meter. Their hints show the last message the module sent or received, read
// from the module's atomics when the hint is asked for. GUI thread only.
// The wire gesture between them comes with the wiring of rooms by mouse.
#include <QLabel>

#include "MidiModul.h"

namespace zelvo {

class GUIModul;
class Meter;

class Eingang : public QLabel {
public:
    explicit Eingang(GUIModul* owner);
    void SetCaption(const QString& text);
    int InputNumber() const { return inputNumber_; }
    Meter* LevelMeter() const { return meter_; }
    GUIModul* Panel() const { return panel_; }
    // The point where a wire ends, in the connector's coordinates.
    QPoint WirePoint() const { return QPoint(-1, 7); }

protected:
    Eingang(GUIModul* owner, const QString& text, int inputNumber, int top, const QString& meterCaption);
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

    GUIModul* panel_;
    int inputNumber_;
    Meter* meter_ = nullptr;
};

class DataEingang : public Eingang {
public:
    explicit DataEingang(GUIModul* owner);
};

class Ausgang : public QLabel {
public:
    explicit Ausgang(GUIModul* owner);
    void SetCaption(const QString& text);
    int OutputKind() const { return kind_; }
    int SlotIndex() const { return slot_; }
    Meter* LevelMeter() const { return meter_; }
    GUIModul* Panel() const { return panel_; }
    // The point where a wire starts, in the connector's coordinates.
    QPoint WirePoint() const { return QPoint(width() - 2, 8); }
    // Right-aligned on the panel.
    void AlignRight();

protected:
    Ausgang(GUIModul* owner, const QString& text, int kind, int top, const QString& meterCaption,
            int meterLeft = 0);
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

    GUIModul* panel_;
    int kind_;
    int slot_ = -1;
    Meter* meter_ = nullptr;
};

class DataAusgang : public Ausgang {
public:
    explicit DataAusgang(GUIModul* owner);
};

class SyncAusgang : public Ausgang {
public:
    explicit SyncAusgang(GUIModul* owner);
};

class AudioAusgang : public Ausgang {
public:
    explicit AudioAusgang(GUIModul* owner);
};

// "Last Message:" / "Last Input:" texts of a connector's hint.
QString LastMessageText(const char* head, const MidiModul::LastMessage& m);

}  // namespace zelvo
