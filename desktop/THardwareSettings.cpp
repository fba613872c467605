#include "THardwareSettings.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "FloatTEdit.h"
#include "MTLoopDefine.h"
#include "MidiDeviceList.h"
#include "NumberFormat.h"
#include "QtUserDialogs.h"
#include "SettingsFiles.h"
#include "StandardLabel.h"
#include "TColor.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

namespace {

constexpr TColor kDialogColour = 0xB4DADE;
constexpr int kClientWidth = 472;
constexpr int kClientHeight = 243 + 65;

QLabel* LeftLabel(QWidget* owner, const char* text, int left, int top) {
    auto* l = new QLabel(QString::fromUtf8(text), owner);
    QFont f = l->font();
    f.setFamily(kPanelFontFamily);
    f.setPointSize(10);
    l->setFont(f);
    l->move(left, top);
    l->adjustSize();
    l->resize(std::max(81, l->width()), std::max(20, l->height()));
    return l;
}

template <class List = QComboBox>
List* DeviceList(QWidget* owner, int left, int top) {
    auto* c = new List(owner);
    QFont f = c->font();
    f.setPointSize(8);
    c->setFont(f);
    c->setGeometry(left, top, 125, c->sizeHint().height());
    return c;
}

QCheckBox* Box(QWidget* owner, int left, int top, int value) {
    auto* b = new QCheckBox(owner);
    b->move(left, top);
    b->setChecked(value == 1);
    return b;
}

QPushButton* Button(QWidget* owner, int left, int top) {
    auto* b = new QPushButton(owner);  // no caption: its label stands beside it
    b->setGeometry(left, top, 25, 20);
    return b;
}

}  // namespace

THardwareSettings::THardwareSettings(TZelvoDesktop& owner)
    : QWidget(&owner, Qt::Window | Qt::WindowStaysOnTopHint), desktop_(owner) {
    desktop_.SettingsDialogOpen = 1;
    desktop_.HardwareSettings = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Global Audio and Midi In Settings"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(kDialogColour));
    setPalette(pal);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    setFixedSize(kClientWidth, kClientHeight);
    BuildLeftColumn();
    BuildRightColumn();
}

THardwareSettings::~THardwareSettings() {
    desktop_.SettingsDialogOpen = 0;
    if (desktop_.HardwareSettings == this) desktop_.HardwareSettings = nullptr;
}

void THardwareSettings::BuildLeftColumn() {
    LeftLabel(this, "Midi In Device:", 31, 10);
    MidiInDevices = DeviceList<MidiDeviceList>(this, 31, 31);
    MidiDevicesControl& midi = desktop_.Root().Midi();
    const std::vector<std::string> inputs = midi.InputNames();
    MidiInDevices->SetDevices(inputs, midi);
    for (size_t i = 0; i < inputs.size(); ++i)
        if (SameDeviceName(inputs[i], midi.MidiInDeviceName)) lastMidiDevice_ = static_cast<int>(i);
    MidiInDevices->setCurrentIndex(lastMidiDevice_);
    connect(MidiInDevices, &QComboBox::activated, this, [this](int i) { MidiInDeviceChange(i); });

    LeftLabel(this, "Audio In and Out:", 31, 71);
    AsioDrivers = DeviceList(this, 31, 91);
    // Listed as the host cuts the names, which is also how "Asio.Str" keeps them.
    const std::vector<std::string> drivers = desktop_.Root().AudioDriverNames();
    for (size_t i = 0; i < drivers.size(); ++i) {
        AsioDrivers->addItem(QString::fromStdString(drivers[i]));
        if (drivers[i] == desktop_.Root().AsioDriverName) lastAsioDriver_ = static_cast<int>(i);
    }
    AsioDrivers->setCurrentIndex(lastAsioDriver_);
    connect(AsioDrivers, &QComboBox::activated, this, [this](int i) { AsioDriverChange(i); });

    LeftLabel(this, "Audio Input Mono, \nLeft Channel Only, \nOutput Stereo", 31, 115);
    LeftLabel(
        this,
        "Double Click Function:\nControl 80, Val 127\nPress Sustain Pedal \nor any other On/Off-\nController "
        "TWICE",
        31, 190);
    // Below the left column's last text, where the fixed layout leaves room.
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setGeometry(31, 278, 81, 24);
    connect(CloseButton, &QPushButton::clicked, this, [this] { close(); });
}

void THardwareSettings::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void THardwareSettings::BuildRightColumn() {
    EngineSettings& s = desktop_.Engine().Settings;
    auto* heading =
        new StandardLabel(this, QStringLiteral("Parameters for Listener's Audio To Midi:"), 200, 10, -1, 10);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->adjustSize();

    new StandardLabel(this, QStringLiteral("Pitchbend Range (Semitones):   +/-"), 200, 40, -1, 10);
    pitchbendRange_ = s.PitchbendRange.load();
    PitchbendRangeField =
        new MTLoopDefine(this, {.left = 410, .top = 40}, &pitchbendRange_, {.minimum = 1, .maximum = 12});
    new StandardLabel(this, QStringLiteral("Pitchbend Limiter (0...64...127):"), 200, 70, -1, 10);
    PitchbendLimiterBox = Box(this, 410, 70, s.PitchbendLimiter.load());
    new StandardLabel(this, QStringLiteral("Normalize Volume Controller to:"), 200, 100, -1, 10);
    normalizeVolumeTo_ = s.NormalizeVolumeTo.load();
    NormalizeVolumeField = new MTLoopDefine(this, {.left = 410, .top = 100}, &normalizeVolumeTo_,
                                            {.minimum = 0, .maximum = 127});
    new StandardLabel(this, QStringLiteral("Initial Volume Controller is Zero:"), 200, 130, -1, 10);
    InitialVolumeZeroBox = Box(this, 410, 130, s.InitialVolumeZero.load());
    new StandardLabel(this, QStringLiteral("Audio Gate:"), 200, 160, -1, 10);
    audioGate_ = static_cast<float>(s.AudioGate.load());
    AudioGateField = new FloatTEdit(this, {.left = 410, .top = 160}, &audioGate_,
                                    {.minimum = 0, .maximum = 1}, 0, desktop_.Dialogs());
    new StandardLabel(this, QStringLiteral("_______________________"), 200, 185, -1, 10);
    new StandardLabel(this, QStringLiteral("Enable Debug Alerts:"), 200, 215, -1, 10);
    DebugAlertsBox = Box(this, 410, 215, s.DebugAlerts.load() ? 1 : 0);
    new StandardLabel(this, QStringLiteral("Restore Default Settings:"), 200, 245, -1, 10);
    RestoreDefaultsButton = Button(this, 410, 245);
    new StandardLabel(this, QStringLiteral("Save Settings:"), 200, 275, -1, 10);
    SaveSettingsButton = Button(this, 410, 275);
    // The fields were built with clamped values; the engine takes what they show.
    SettingsFromFields();

    // The fields store first (their own handlers were connected when they were built).
    connect(PitchbendRangeField, &QLineEdit::textChanged, this, [this] { SettingsFromFields(); });
    connect(NormalizeVolumeField, &QLineEdit::textChanged, this, [this] { SettingsFromFields(); });
    connect(AudioGateField, &QLineEdit::textChanged, this, [this] { SettingsFromFields(); });
    connect(PitchbendLimiterBox, &QCheckBox::clicked, this, [this] { PitchbendLimiterClick(); });
    connect(InitialVolumeZeroBox, &QCheckBox::clicked, this, [this] { InitialVolumeZeroClick(); });
    connect(DebugAlertsBox, &QCheckBox::clicked, this, [this] { DebugAlertsClick(); });
    connect(RestoreDefaultsButton, &QPushButton::clicked, this, [this] { RestoreDefaults(); });
    connect(SaveSettingsButton, &QPushButton::clicked, this, [this] { SaveSettings(); });
}

void THardwareSettings::SettingsFromFields() {
    EngineSettings& s = desktop_.Engine().Settings;
    s.PitchbendRange.store(pitchbendRange_);
    s.NormalizeVolumeTo.store(normalizeVolumeTo_);
    s.AudioGate.store(static_cast<double>(audioGate_));  // as typed, even outside 0..1
}

void THardwareSettings::MidiInDeviceChange(int index) {
    if (index < 0 || index >= MidiInDevices->count()) return;
    const std::string name = MidiInDevices->Name(index);
    if (!desktop_.Root().Midi().SelectInputDevice(name)) {
        desktop_.Dialogs().MessageBox(name + "\nMidi In Hardware not found", "", DialogButtons::Ok);
        MidiInDevices->setCurrentIndex(lastMidiDevice_);
        return;
    }
    WriteMidiString(desktop_.Root().Folders().Accessories(), name, desktop_.Dialogs());
    lastMidiDevice_ = index;
}

void THardwareSettings::AsioDriverChange(int index) {
    if (index < 0 || index >= AsioDrivers->count()) return;
    const std::string name = AsioDrivers->itemText(index).toStdString();
    EngineRoot& root = desktop_.Root();
    bool started = true;  // without an audio engine the choice is only remembered
    if (root.HasAudioEngine()) {
        root.StopAsioSession();
        started = root.StartAsioSession(name);
    }
    if (!started) {
        // The driver stopped before stays stopped: none runs until one starts.
        desktop_.Dialogs().MessageBox(name + "\n\nAudio Hardware not found", "", DialogButtons::Ok);
        AsioDrivers->setCurrentIndex(lastAsioDriver_);
        return;
    }
    QPalette pal = AsioDrivers->palette();
    pal.setColor(QPalette::Base, Qt::white);
    AsioDrivers->setPalette(pal);
    root.AsioDriverName = name;
    WriteAsioString(root.Folders().Accessories(), name, desktop_.Dialogs());
    lastAsioDriver_ = index;
}

void THardwareSettings::PitchbendLimiterClick() {
    desktop_.Engine().Settings.PitchbendLimiter.store(PitchbendLimiterBox->isChecked() ? 1 : 0);
}

void THardwareSettings::InitialVolumeZeroClick() {
    desktop_.Engine().Settings.InitialVolumeZero.store(InitialVolumeZeroBox->isChecked() ? 1 : 0);
}

void THardwareSettings::DebugAlertsClick() {
    desktop_.Engine().Settings.DebugAlerts.store(DebugAlertsBox->isChecked());
}

void THardwareSettings::RestoreDefaults() {
    EngineSettings& s = desktop_.Engine().Settings;
    NormalizeVolumeField->setText(QStringLiteral("96"));
    s.InitialVolumeZero.store(0);
    InitialVolumeZeroBox->setChecked(false);
    PitchbendRangeField->setText(QStringLiteral("2"));
    s.PitchbendLimiter.store(1);
    PitchbendLimiterBox->setChecked(true);
    DebugAlertsBox->setChecked(s.DebugAlerts.load());  // the debug setting is not reset
    AudioGateField->setText(FixedDecimalsText(kDefaultAudioGate, 4));
    SettingsFromFields();
}

void THardwareSettings::SaveSettings() {
    WriteGlobalPrefs(desktop_.Root().Folders().Accessories(), desktop_.Engine().Settings, desktop_.Dialogs());
}

void TZelvoDesktop::HardwareSettings1Click() {
    if (SettingsDialogOpen != 0) return;
    auto* dialog = new THardwareSettings(*this);
    dialog->show();
    PlaceCentred(*dialog, this);
}

}  // namespace zelvo
