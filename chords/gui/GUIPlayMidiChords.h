#pragma once
// The MidiChords module's panel: signal, main, control, data and audio connectors, Mute,
// Active ("Thru" when off) and Edit, no Delete. Its save image is its place alone: an opened
// or pasted MidiChords starts with default rules. GUI thread only.
#include <QPointer>

#include "GUIModul.h"
#include "TGUIChordsEdit.h"

namespace zelvo {

class DatPlayMidiChords;

// The MidiChords panel (GUI = the panel half of a module, Play = it plays chords).
class GUIPlayMidiChords : public GUIModul {
public:
    explicit GUIPlayMidiChords(TSchnappschuss* owner);
    ~GUIPlayMidiChords() override;
    DatPlayMidiChords* Engine() const;
    // Shows the open editor window, or makes one.
    void OpenEditor() override;

    // The open editor window; it frees itself when closed.
    QPointer<TGUIChordsEdit> Editor;

    // 8 bytes: int32 top, int32 left.
    SpiegelDescriptor SaveToSpiegel() override;
    void LoadFromSpiegel(std::span<const uint8_t> image) override;
};

}  // namespace zelvo
