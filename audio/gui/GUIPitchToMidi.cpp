/*
 * Builds the panel in one constructor pass, engine module first, then connectors and delete
 * button, then name and colour, with AttachMeters last, while saving and loading both use the
 * place-only image.
 */
#include "GUIPitchToMidi.h"

#include "Connectors.h"
#include "DatPitchToMidi.h"
#include "Knoepfe.h"
#include "Meter.h"
#include "NumericHelpers.h"
#include "TZelvoDesktop.h"

namespace zelvo {

namespace {
// 0xFFE2C6 with blue in the high byte: blue 255, green 226, red 198.
constexpr TColor kPitchToMidiColour = 16769734;  // a light blue
constexpr int kDelayedAudioTop = 59;
}  // namespace

GUIPitchToMidi::GUIPitchToMidi(TSchnappschuss* owner) : GUIModul(owner) {
    ProbeMemory(sizeof(DatPitchToMidi));
    AddNewModule(kTypePitchToMidi);

    SignalInput = new Eingang(this);
    SignalInput->SetCaption(QStringLiteral("> Audio"));
    // The meter is given its caption separately, so a changed text must be set on both.
    SignalInput->LevelMeter()->SetCaption(QStringLiteral("> Audio"));
    MainOutput = new Ausgang(this);
    ControlOutput = new DataAusgang(this);
    AudioOutput = new AudioAusgang(this);
    AudioOutput->SetCaption(QStringLiteral("Delayed Audio>"));
    AudioOutput->LevelMeter()->SetCaption(QStringLiteral("Delayed Audio>"));
    // Changes only the top; the current x is passed back as it is.
    AudioOutput->move(AudioOutput->x(), kDelayedAudioTop);
    AudioOutput->AlignRight();
    DeleteButton = new DeleteKnopf(this);
    DeleteButton->resize(DeleteButton->width() + 2, DeleteButton->height());

    const QString name =
        QStringLiteral("Audio2Midi ") + QString::number(Desktop().ModuleTypeCount(kTypePitchToMidi));
    SetCaption(name);
    ModuleName = name;
    SetColor(kPitchToMidiColour);
    NormalColour = kPitchToMidiColour;
    AttachMeters();
}

SpiegelDescriptor GUIPitchToMidi::SaveToSpiegel() {
    return PlaceOnlySpiegel();
}

void GUIPitchToMidi::LoadFromSpiegel(std::span<const uint8_t> image) {
    LoadPlaceOnlySpiegel(image);
}

}  // namespace zelvo
