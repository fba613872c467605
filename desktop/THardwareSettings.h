#pragma once
// "Global Audio and Midi In Settings": the choice of MIDI input device and audio driver,
// each acting at once and written to its settings file at once, and the global settings,
// acting at once and written to "Global.Prefs" by "Save Settings:". At most one exists;
// it stays open beside the rooms and frees itself when closed. GUI thread only.
#include <QWidget>

class QComboBox;
class QCheckBox;
class QPushButton;
class QKeyEvent;

namespace zelvo {

class TZelvoDesktop;
class MidiDeviceList;
class MTLoopDefine;
class FloatTEdit;

class THardwareSettings : public QWidget {
public:
    explicit THardwareSettings(TZelvoDesktop& owner);
    ~THardwareSettings() override;

    void MidiInDeviceChange(int index);
    void AsioDriverChange(int index);
    void PitchbendLimiterClick();
    void InitialVolumeZeroClick();
    void DebugAlertsClick();
    void RestoreDefaults();
    void SaveSettings();

    MidiDeviceList* MidiInDevices = nullptr;
    QComboBox* AsioDrivers = nullptr;
    MTLoopDefine* PitchbendRangeField = nullptr;
    QCheckBox* PitchbendLimiterBox = nullptr;
    MTLoopDefine* NormalizeVolumeField = nullptr;
    QCheckBox* InitialVolumeZeroBox = nullptr;
    FloatTEdit* AudioGateField = nullptr;
    QCheckBox* DebugAlertsBox = nullptr;
    QPushButton* RestoreDefaultsButton = nullptr;
    QPushButton* SaveSettingsButton = nullptr;
    // Without a window manager there is no title bar to close the dialog with.
    QPushButton* CloseButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildLeftColumn();
    void BuildRightColumn();
    // The fields edit these; each change is handed on to the engine's settings at once.
    void SettingsFromFields();

    TZelvoDesktop& desktop_;
    int lastMidiDevice_ = -1;
    int lastAsioDriver_ = -1;
    int pitchbendRange_ = 2;
    int normalizeVolumeTo_ = 96;
    float audioGate_ = 0.0091f;
};

}  // namespace zelvo
