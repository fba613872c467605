#include "Connectors.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "GUIModul.h"
#include "Meter.h"

namespace zelvo {

namespace {
void SetConnectorFont(QLabel* l) {
    QFont f = l->font();
    f.setPointSize(8);
    l->setFont(f);
}

// The module type decides some outputs' kinds, so those panels build their engine first.
int32_t PanelModuleType(const GUIModul* panel) {
    const MidiModul* m = panel->Module();
    return m != nullptr ? m->type : kTypeNone;
}
}  // namespace

QString LastMessageText(const char* head, const MidiModul::LastMessage& m) {
    return QString::fromLatin1(head) + "\nChan.: " + QString::number(m.channel.load()) +
           "\nStat.: " + QString::number(m.status.load()) +
           "\nPitch/Contr.-Nr.: " + QString::number(m.data1.load()) +
           "\nVel./Contr.Val.: " + QString::number(m.data2.load());
}

// --- inputs ---

Eingang::Eingang(GUIModul* owner)
    : Eingang(owner, QStringLiteral(">Signal"), kInputSignal, 5, QStringLiteral(">Signal")) {}

Eingang::Eingang(GUIModul* owner, const QString& text, int inputNumber, int top, const QString& meterCaption)
    : QLabel(text, owner), panel_(owner), inputNumber_(inputNumber) {
    SetConnectorFont(this);
    adjustSize();
    move(2, top);
    meter_ = new Meter(this, 128, 0, 0, width(), height(), meterCaption, false, true);
    show();
}

void Eingang::SetCaption(const QString& text) {
    setText(text);
    adjustSize();
}

bool Eingang::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip && inputNumber_ == kInputControl) {
        const MidiModul* m = panel_->Module();
        if (m != nullptr && m->type != kTypePlayer && m->lastControlInput.valid.load()) {
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                               LastMessageText("Last Input:", m->lastControlInput), this);
            return true;
        }
    }
    return QLabel::event(e);
}

// A press on a connector is the connector's own; it never moves the panel.
void Eingang::mousePressEvent(QMouseEvent* e) {
    e->accept();
}

DataEingang::DataEingang(GUIModul* owner)
    : Eingang(owner, QStringLiteral(">Control"), kInputControl, 24, QStringLiteral(">Control")) {}

// --- outputs ---

Ausgang::Ausgang(GUIModul* owner)
    : Ausgang(owner, QStringLiteral("Midi-Nt>"), kKindNotes, 5, QStringLiteral(" ")) {}

Ausgang::Ausgang(GUIModul* owner, const QString& text, int kind, int top, const QString& meterCaption,
                 int meterLeft)
    : QLabel(text, owner), panel_(owner), kind_(kind) {
    SetConnectorFont(this);
    adjustSize();
    move(0, top);
    AlignRight();
    meter_ = new Meter(this, 128, meterLeft, 0, width() - meterLeft, height(), meterCaption, true, false);
    show();
}

void Ausgang::AlignRight() {
    move(panel_->width() - width() - 2, y());
}

void Ausgang::SetCaption(const QString& text) {
    setText(text);
    adjustSize();
}

bool Ausgang::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip && kind_ == kKindNotes) {
        const MidiModul* m = panel_->Module();
        if (m != nullptr && m->lastSent.valid.load()) {
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                               LastMessageText("Last Message:", m->lastSent), this);
            return true;
        }
    }
    return QLabel::event(e);
}

void Ausgang::mousePressEvent(QMouseEvent* e) {
    e->accept();
}

DataAusgang::DataAusgang(GUIModul* owner)
    : Ausgang(owner, QStringLiteral("  Control>"), kKindControl, 24, QStringLiteral("Control>"), 6) {}

namespace {
int SyncKind(int32_t type) {
    if (type == kTypeTempo) return kKindMetronomeSync;
    if (type == kTypeListener) return kKindListenerSync;
    return kKindNotes;
}
QString SyncText(int32_t type) {
    if (type == kTypeTempo) return QStringLiteral("Sync>");
    if (type == kTypeListener) return QStringLiteral("Metronm>");
    return QStringLiteral("Midi-Nt>");
}
int AudioKind(int32_t type) {
    if (type == kTypePlayer) return kKindAudioFromPlayer;
    if (type == kTypeIn || type == kTypePitchToMidi) return kKindAudioFromIn;
    return kKindAudio;
}
}  // namespace

SyncAusgang::SyncAusgang(GUIModul* owner)
    : Ausgang(owner, SyncText(PanelModuleType(owner)), SyncKind(PanelModuleType(owner)), 5,
              QStringLiteral(" ")) {}

AudioAusgang::AudioAusgang(GUIModul* owner)
    : Ausgang(owner, QStringLiteral("Audio   >"), AudioKind(PanelModuleType(owner)), 24,
              QStringLiteral("Audio   >")) {}

}  // namespace zelvo
