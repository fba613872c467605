#pragma once
// The panels of the modules that connect a room to the outside: Audio/Midi In, Audio/Midi
// Out and Midi Thru. Each builds its engine object and keeps its save image. GUI thread.
#include "GUIModul.h"
#include "MidiDeviceList.h"

namespace zelvo {

class StandardLabel;

// The panel of the Audio/Midi In module.
class GUIInModul : public GUIModul {
public:
    explicit GUIInModul(TSchnappschuss* owner);
    SpiegelDescriptor SaveToSpiegel() override;
    void LoadFromSpiegel(std::span<const uint8_t> image) override;

    int MidiInDevice = 0;  // the In panel has no device choice
};

// The panel of the Audio/Midi Out module, with its MIDI output device list.
class GUIOutModul : public GUIModul {
public:
    explicit GUIOutModul(TSchnappschuss* owner);
    SpiegelDescriptor SaveToSpiegel() override;
    void LoadFromSpiegel(std::span<const uint8_t> image) override;
    void MidiOutSelectChange();

    int MidiOutDevice = 1;
    MidiDeviceList* DeviceList = nullptr;
    StandardLabel* DeviceLabel = nullptr;

private:
    int DeviceCount() const { return DeviceList->count(); }
    // The system's output list now, keeping the shown entry; opens nothing.
    void ReadDevices();
    void ShowEntry(int i);
    // Reopens the output on entry i, found again by its name; says so when it is gone.
    bool OpenListedDevice(int i);

    int shown_ = -1;  // the entry shown before the user's choice, shown again when it fails
};

// The panel of the Midi Thru module.
class GUIThruModul : public GUIModul {
public:
    explicit GUIThruModul(TSchnappschuss* owner);
    SpiegelDescriptor SaveToSpiegel() override;
    void LoadFromSpiegel(std::span<const uint8_t> image) override;
};

}  // namespace zelvo
