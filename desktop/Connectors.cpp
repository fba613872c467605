/*
 * Implements the input and output labels on module panels and the mouse handling that wires them
 * together. A left press on an output stores it on the desktop as the pending output and starts a
 * line in the active room, which follows the pointer while the button is held. The wire is
 * completed in EingangBeruehrt, either when the button is released over an input or when the
 * pointer later moves over one. There the connection is made or removed, and the room redraws its
 * wires. The derived classes choose the kind, place, caption and hint.
 */
#include "Connectors.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "GUIModul.h"
#include "HintTimes.h"
#include "Meter.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"
#include "WireLooks.h"

namespace zelvo {

namespace {
void SetConnectorFont(QLabel* l) {
    QFont f = l->font();
    f.setPointSize(8);
    l->setFont(f);
}

// The module decides some outputs' kinds, so those panels build their engine first.
int32_t PanelSyncKind(const GUIModul* panel) {
    // Without an engine the panel still needs a kind for its caption and look, so the notes kind
    // stands in.
    const MidiModul* m = panel->Module();
    return m != nullptr ? m->SyncOutputKind() : kKindNotes;
}
int32_t PanelAudioKind(const GUIModul* panel) {
    const MidiModul* m = panel->Module();
    return m != nullptr ? m->AudioOutputKind() : kKindAudio;
}

// A point of a connector in the drawing area of the active room, where wires are drawn.
bool ToActiveRoom(const QWidget* connector, const TZelvoDesktop& desktop, QPoint at, QPoint& out) {
    // Wires are drawn in room coordinates, so the point goes through screen coordinates from one
    // widget to the other. Without an active room out stays unset, and callers must use it only
    // after a true result.
    if (desktop.ActiveRoom == nullptr) return false;
    out = desktop.ActiveRoom->PaintBox1()->mapFromGlobal(connector->mapToGlobal(at));
    return true;
}
}  // namespace

// Callers test m.valid first, since this prints whatever the fields hold, even before a first
// message.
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
    setMouseTracking(true);  // a move without a button ends a pending wire here
    // The meter covers the whole label, so the pointer is often over the meter rather than the
    // input; DrahtEnde therefore looks through parent widgets.
    meter_ = new Meter(this, 128, 0, 0, width(), height(), meterCaption, false, true);
    show();
}

void Eingang::SetCaption(const QString& text) {
    setText(text);
    adjustSize();
}

bool Eingang::event(QEvent* e) {
    // Only the control input shows its last message; other inputs, and a control input that has
    // received nothing yet, fall back to QLabel's own handling.
    if (e->type() == QEvent::ToolTip && inputNumber_ == kInputControl) {
        const MidiModul* m = panel_->Module();
        if (m != nullptr && m->lastControlInput.valid.load()) {
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                               LastMessageText("Last Input:", m->lastControlInput), this, QRect(),
                               kHintShownMs);
            return true;
        }
    }
    return QLabel::event(e);
}

// A press on a connector is the connector's own; it never moves the panel.
void Eingang::mousePressEvent(QMouseEvent* e) {
    e->accept();
}

void Eingang::mouseMoveEvent(QMouseEvent* e) {
    EingangBeruehrt();
    e->accept();
}

// Ends a pending wire at this input. It is reached from any mouse move over the input and from
// DrahtEnde, so it must do nothing when no wire is pending.
void Eingang::EingangBeruehrt() {
    TZelvoDesktop& desktop = panel_->Desktop();
    if (desktop.WirePending != 1) return;
    // Cleared before anything else, so that the wire is used up even if a check below fails, and a
    // further move over the input does not try again.
    desktop.WirePending = 0;
    // The output's panel may have been deleted while the wire was pending, and its number
    // given to another module: only the same module, still there, gets the wire.
    const Ausgang* output = desktop.PendingOutput;
    const GUIModul* from = desktop.PendingOutputPanel;
    MidiModul* source = from != nullptr ? from->Module() : nullptr;
    MidiModul* target = panel_->Module();
    // The delete mode is copied and reset before the early return, so that it cannot carry over to
    // the next wire.
    const bool removing = desktop.WireDeleteMode;
    desktop.WireDeleteMode = false;
    if (output == nullptr || source == nullptr || source->Id() != desktop.PendingOutputModule ||
        target == nullptr)
        return;
    // Removing needs the same kind, input number and slot as connecting, because two modules can
    // be joined by more than one wire.
    if (removing)
        MidiModul::DisconnectOutput(source, target, output->OutputKind(), inputNumber_, output->SlotIndex());
    else
        SayWhyWireRefused(desktop.Dialogs(), MidiModul::ConnectOutput(source, target, output->OutputKind(),
                                                                      inputNumber_, output->SlotIndex()));
    if (desktop.ActiveRoom != nullptr) desktop.ActiveRoom->RedrawAllWires();
}

DataEingang::DataEingang(GUIModul* owner)
    : Eingang(owner, QStringLiteral(">Control"), kInputControl, 24, QStringLiteral(">Control")) {}

Listener_PlayerEingang::Listener_PlayerEingang(GUIModul* owner)
    : Eingang(owner, QStringLiteral(">Listr."), kInputListener, 5, QStringLiteral(">Signal")) {}

// --- outputs ---

Ausgang::Ausgang(GUIModul* owner) : Ausgang(owner, kKindNotes, 5) {}

Ausgang::Ausgang(GUIModul* owner, int kind, int top, int meterLeft)
    : Ausgang(owner, QString::fromLatin1(WireLookOf(kind).caption), kind, top,
              QString::fromLatin1(WireLookOf(kind).meterCaption), meterLeft) {}

Ausgang::Ausgang(GUIModul* owner, const QString& text, int kind, int top, const QString& meterCaption,
                 int meterLeft, Placement placement)
    : QLabel(text, owner), panel_(owner), kind_(kind) {
    SetConnectorFont(this);
    adjustSize();
    if (placement == Placement::Individual) {
        // An individual output spans the panel with 2 pixels free on each side: on a panel 120
        // wide it starts at 2 and is 116 wide. The height is trimmed by 3 but never below one line
        // of text.
        setGeometry(2, top - 6, owner->width() - 4, std::max(height() - 3, fontMetrics().height()));
    } else {
        move(0, top);
        AlignRight();
    }
    meter_ = new Meter(this, 128, meterLeft, 0, width() - meterLeft, height(), meterCaption, true, false);
    show();
}

void Ausgang::AlignRight() {
    // On a panel 100 wide, a label 40 wide goes to x 58 and ends 2 pixels before the edge.
    move(panel_->width() - width() - 2, y());
}

void Ausgang::SetCaption(const QString& text) {
    // Resizing keeps the left edge in place, so a caption of another length moves the right edge;
    // call AlignRight afterwards to line it up again.
    setText(text);
    adjustSize();
}

bool Ausgang::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip && (kind_ == kKindNotes || lastMessageHint_)) {
        const MidiModul* m = panel_->Module();
        if (m != nullptr && m->lastSent.valid.load()) {
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                               LastMessageText("Last Message:", m->lastSent), this, QRect(), kHintShownMs);
            return true;
        }
    }
    return QLabel::event(e);
}

void Ausgang::mousePressEvent(QMouseEvent* e) {
    DrahtAnfang(e->button(), e->position().toPoint());
    e->accept();
}

// While the button is held the output keeps the pointer, wherever it goes.
void Ausgang::mouseMoveEvent(QMouseEvent* e) {
    // Qt sends moves to the widget where the button went down until it is released. Inputs see
    // none of them during the drag, which is why DrahtEnde has to look for one itself.
    if (e->buttons() != Qt::NoButton) MalDenDraht(e->position().toPoint());
    e->accept();
}

void Ausgang::mouseReleaseEvent(QMouseEvent* e) {
    DrahtEnde(e->globalPosition().toPoint());
    e->accept();
}

void Ausgang::DrahtAnfang(Qt::MouseButton button, QPoint at) {
    TZelvoDesktop& desktop = panel_->Desktop();
    // Wires are started, and removed, with the left button only; any other button gets the
    // explanation and starts nothing.
    if (button != Qt::LeftButton) {
        desktop.Dialogs().MessageBox("Delete Connections with Left Mouse-Button and Ctrl (Red Wire)",
                                     "Message", DialogButtons::Ok);
        return;
    }
    QPoint p;
    // Without an active room there is nowhere to draw, so the press leaves the desktop's pending
    // wire data untouched.
    if (!ToActiveRoom(this, desktop, at, p)) return;
    const MidiModul* m = panel_->Module();
    desktop.PendingOutputPanel = panel_;
    desktop.PendingOutput = this;
    // The id is kept beside the pointers so that EingangBeruehrt can tell whether the panel still
    // holds the same module when the wire ends.
    desktop.PendingOutputModule = m != nullptr ? m->Id() : 0;
    desktop.ActiveRoom->BeginWireDrag(p.x(), p.y());
    desktop.WirePending = 1;
}

void Ausgang::MalDenDraht(QPoint at) {
    TZelvoDesktop& desktop = panel_->Desktop();
    QPoint p;
    if (desktop.WirePending != 1 || !ToActiveRoom(this, desktop, at, p)) return;
    desktop.ActiveRoom->MoveWireDrag(p.x(), p.y());
}

void Ausgang::DrahtEnde(QPoint global) {
    TZelvoDesktop& desktop = panel_->Desktop();
    // This runs for every release with a room active, even when no wire is pending, as after a
    // press with another button.
    if (desktop.ActiveRoom != nullptr) desktop.ActiveRoom->NichtBisZumEingang_alsoLoeschen();
    if (desktop.WirePending != 1) return;
    // A user who lets go over an input has wired it, and may keep the mouse still. The
    // input or its meter under the pointer takes the wire; elsewhere the next move decides.
    for (QWidget* w = QApplication::widgetAt(global); w != nullptr; w = w->parentWidget()) {
        if (auto* input = dynamic_cast<Eingang*>(w)) {
            input->EingangBeruehrt();
            return;
        }
        if (dynamic_cast<GUIModul*>(w) != nullptr) return;
    }
}

DataAusgang::DataAusgang(GUIModul* owner) : Ausgang(owner, kKindControl, 24, 6) {}

// The kind is asked from the engine here, during construction, so the panel must have added its
// module before it creates this output.
SyncAusgang::SyncAusgang(GUIModul* owner) : Ausgang(owner, PanelSyncKind(owner), 5) {}

AudioAusgang::AudioAusgang(GUIModul* owner) : Ausgang(owner, PanelAudioKind(owner), 24) {}

Listener_PlayerAusgang::Listener_PlayerAusgang(GUIModul* owner) : Ausgang(owner, kKindListenerToPlayer, 5) {}

ListenerHarmonyAusgang::ListenerHarmonyAusgang(GUIModul* owner) : Ausgang(owner, kKindHarmony, 5) {}

// --- individual outputs ---

EinzelAusgangPlayer::EinzelAusgangPlayer(GUIModul* owner, int top, const QString& caption,
                                         const QString& trackName, int channel, int controller,
                                         int sourceNumber, int slotIndex, int outputType)
    : Ausgang(owner, caption, kKindTrackFirst - 1 + outputType, top, caption, 0, Placement::Individual),
      SourceNumber(sourceNumber),
      ChannelText(QString::number(channel)),
      ControllerText(QString::number(controller)),
      TrackName(trackName) {
    // The slot is a member of the base class, whose constructor does not take it, so it is set
    // here.
    slot_ = slotIndex;
    QString kindText;
    QString detail;
    // The controller is tested first, because a controller output has a channel too. Controller 7
    // on channel 3 is pitchbend and controller, -1 with channel 3 is notes only, and -1 with
    // channel -1 is audio.
    if (controller >= 0) {
        kindText = QStringLiteral("Midi Pitchbend + Controller");
        detail = "\nChannel: " + ChannelText + "  Controller: " + ControllerText;
    } else if (channel < 0) {
        kindText = QStringLiteral("Audio");
    } else {
        kindText = QStringLiteral("Midi Notes Only");
        detail = "\nMidi Channel: " + ChannelText;
    }
    HintHead = "Individual Out - Source Track:\n" + TrackName + ", " + kindText;
    setToolTip(HintHead + detail);
}

void EinzelAusgangPlayer::UpdateCaption(const QString& text) {
    setText(text);
    // The label keeps its width whatever the new text and is set flush with the panel's right
    // edge; the meter has a caption of its own that must follow.
    move(panel_->width() - width(), y());
    meter_->SetCaption(text);
}

void EinzelAusgangPlayer::UpdateHintString() {
    QString kindText;
    QString detail;
    // Makes the constructor's choice again from the stored texts, where a number that does not
    // apply reads "-1". Change the texts or TrackName first, then call this to bring the hint up
    // to date.
    if (ControllerText != QLatin1String("-1")) {
        kindText = QStringLiteral("Midi Pitchbend + Controller");
        detail = "\nChannel: " + ChannelText + "  Controller: " + ControllerText;
    } else if (ChannelText != QLatin1String("-1")) {
        kindText = QStringLiteral("Midi Notes Only");
        detail = "\nChannel: " + ChannelText;
    } else {
        kindText = QStringLiteral("Audio");
    }
    HintHead = "Individual Out - Source Track:\n" + TrackName + ", " + kindText;
    setToolTip(HintHead + detail);
}

ListenerEinzelAusgang::ListenerEinzelAusgang(GUIModul* owner, int top, const QString& caption,
                                             const QString& sourceName, int channel, int controller,
                                             int outputNumber, int parameterIndex)
    : Ausgang(owner, caption, kKindIndexedBase + parameterIndex, top, caption, 0, Placement::Individual),
      OutputNumber(outputNumber),
      ChannelText(QString::number(channel)),
      ControllerText(QString::number(controller)),
      SourceName(sourceName) {
    // One index serves twice: it is the slot, and added to kKindIndexedBase it gives the wire
    // kind, so each parameter has a kind of its own.
    slot_ = parameterIndex;
    setToolTip("Source:\n" + SourceName + "\nCha: " + ChannelText + "  Ctr: " + ControllerText +
               "  Val: " + LastValueText);
}

void ListenerEinzelAusgang::UpdateHintString() {
    // The tooltip is a finished string, so a change to the name, channel, controller or last value
    // shows only after this call.
    setToolTip("Listener Parameter:\n" + SourceName + "\nCha: " + ChannelText + "  Ctr: " + ControllerText +
               "  Last Value: " + LastValueText);
}

}  // namespace zelvo
