/*
 * Lays out the MidiChords panel and manages its editor window. The constructor creates the engine
 * first, then the connectors and buttons, and shifts some of them down to fit the taller panel.
 * OpenEditor builds the editor on demand, and the destructor removes it before the rest of the
 * panel goes.
 */
#include "GUIPlayMidiChords.h"

#include "Connectors.h"
#include "DatPlayMidiChords.h"
#include "Knoepfe.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

namespace {
constexpr int kPanelHeight = 130;
constexpr int kAudioOutputLower = 15;
constexpr int kButtonsLower = 30;
}  // namespace

GUIPlayMidiChords::GUIPlayMidiChords(TSchnappschuss* owner) : GUIModul(owner) {
    AddNewModule(kTypeMidiChords);
    resize(width(), kPanelHeight);
    SignalInput = new Eingang(this);
    MainOutput = new Ausgang(this);
    ControlInput = new DataEingang(this);
    ControlOutput = new DataAusgang(this);
    AudioOutput = new AudioAusgang(this);
    // AudioAusgang and DataAusgang both place themselves at 24, so this one goes down by 15 to 39,
    // clear of the control output.
    AudioOutput->move(AudioOutput->x(), AudioOutput->y() + kAudioOutputLower);
    MuteButton = new MuteKnopf(this);
    ActiveButton = new ActiveKnopf(this, QStringLiteral("Thru"));
    EditButton = new EditKnopf(this);
    for (QWidget* b : {static_cast<QWidget*>(MuteButton), static_cast<QWidget*>(ActiveButton),
                       static_cast<QWidget*>(EditButton)})
        b->move(b->x(), b->y() + kButtonsLower);
    const QString name =
        QStringLiteral("MidiChords ") + QString::number(Desktop().ModuleTypeCount(kTypeMidiChords));
    SetCaption(name);
    ModuleName = name;
    AttachMeters();
}

GUIPlayMidiChords::~GUIPlayMidiChords() {
    delete Editor;  // it clears its hooks in the engine, which still exists now
}

void GUIPlayMidiChords::OpenEditor() {
    if (Engine() == nullptr) return;
    // The editor deletes itself on closing and the QPointer then reads null, so the next call
    // builds a fresh window; one still open is just brought to the front.
    if (Editor == nullptr) Editor = new TGUIChordsEdit(this, Desktop().Dialogs());
    Editor->show();
    Editor->raise();
    Editor->activateWindow();
}

DatPlayMidiChords* GUIPlayMidiChords::Engine() const {
    return dynamic_cast<DatPlayMidiChords*>(Module());
}

SpiegelDescriptor GUIPlayMidiChords::SaveToSpiegel() {
    return PlaceOnlySpiegel();
}

void GUIPlayMidiChords::LoadFromSpiegel(std::span<const uint8_t> image) {
    LoadPlaceOnlySpiegel(image);
}

}  // namespace zelvo
