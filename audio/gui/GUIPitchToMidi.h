#pragma once
// The panel of the Audio to Midi module: it builds the tracker's engine module, puts it on
// the fast tick that sends the tracked notes, and carries its connectors. GUI thread.
#include "GUIModul.h"

namespace zelvo {

// The Audio to Midi panel (GUI + pitch to MIDI): audio in; notes, pitch bends and breath
// controller out, and the input delayed to line up with them.
class GUIPitchToMidi : public GUIModul {
public:
    explicit GUIPitchToMidi(TSchnappschuss* owner);
    // The save image (Spiegel = mirror): top then left, nothing of the engine.
    SpiegelDescriptor SaveToSpiegel() override;
    void LoadFromSpiegel(std::span<const uint8_t> image) override;
};

}  // namespace zelvo
