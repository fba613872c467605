#pragma once
// The panels of the modules that connect a room to the outside: Audio/Midi In, Audio/Midi
// Out and Midi Thru. Each builds its engine object and keeps its save image. GUI thread.
#include <string>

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

    // The chosen device's place in the list as it is now, which older readers of a room
    // take; 0, the program's own port, for a new panel.
    int MidiOutDevice = 0;
    // The chosen device by its name, which a room stores and reopens; empty only while no
    // MIDI system answers.
    std::string MidiOutDeviceName;
    MidiDeviceList* DeviceList = nullptr;
    StandardLabel* DeviceLabel = nullptr;

private:
    int DeviceCount() const { return DeviceList->count(); }
    // The system's output list now, keeping the shown entry; opens nothing.
    void ReadDevices();
    void ShowEntry(int i);
    // Reopens the output on entry i, found again by its name; says so when it is gone.
    bool OpenListedDevice(int i);
    // A device a room named: chosen when listed, or awaited while absent where the devices
    // can wait; otherwise no entry is shown and the output stays.
    void ChooseStoredDevice(const std::string& name, int32_t storedIndex);
    // A device an image without a name stores by its place in the list.
    void ChooseStoredPlace(int32_t storedIndex);

    int shown_ = -1;  // the entry shown before the user's choice, shown again when it fails
    // Read from an image that holds only a place in a list: saved again as it was until a
    // device is opened.
    bool nameless_ = false;
};

// The panel of the Midi Thru module.
class GUIThruModul : public GUIModul {
public:
    explicit GUIThruModul(TSchnappschuss* owner);
    SpiegelDescriptor SaveToSpiegel() override;
    void LoadFromSpiegel(std::span<const uint8_t> image) override;
};

}  // namespace zelvo
