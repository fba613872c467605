#include "InOutPanels.h"

#include <algorithm>

#include "Connectors.h"
#include "InOutSaveImage.h"
#include "Knoepfe.h"
#include "Meter.h"
#include "MidiDevicesControl.h"
#include "MidiInOut.h"
#include "ModulNameMemo.h"
#include "StandardLabel.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

namespace {
void PlainFont(QWidget* w) {
    QFont f = w->font();
    f.setBold(false);
    f.setItalic(false);
    w->setFont(f);
}

InOutSaveImage GroupFields(const GUIModul& g) {
    InOutSaveImage s;
    s.top = StoredPanelPosition(g.y());
    s.left = StoredPanelPosition(g.x());
    StoreGroupFields(g, s);
    return s;
}

SpiegelDescriptor Descriptor(std::vector<uint8_t> image) {
    SpiegelDescriptor d;
    d.image = std::move(image);
    return d;
}
}  // namespace

// --- In ---

GUIInModul::GUIInModul(TSchnappschuss* owner) : GUIModul(owner) {
    PlainFont(this);
    move(2, 155);
    MainOutput = new Ausgang(this);
    MainOutput->SetCaption(QStringLiteral("All Midi>"));
    MainOutput->LevelMeter()->SetCaption(QStringLiteral("All Midi>"));
    AddNewModule(kTypeIn);
    // A new In module at once receives the room's input.
    Desktop().Engine().SetActiveInModule(Tag());
    AudioOutput = new AudioAusgang(this);
    AudioOutput->move(AudioOutput->x() + 30, AudioOutput->y());
    AudioOutput->LevelMeter()->SetBright(true);
    MainOutput->move(width() - MainOutput->width() + 28, MainOutput->y());
    resize(130, height());
    ModuleName = QStringLiteral("Audio/Midi In");
    SetColor(kDesktopColour);
    NormalColour = kDesktopColour;
    NameMemo = new ModulNameMemo(this, this, 2, 55, 38, 126);
    DeleteButton = new DeleteKnopf(this);
    DeleteButton->setGeometry(1, 31, DeleteButton->width() + 2, DeleteButton->height());
    AttachMeters();
}

SpiegelDescriptor GUIInModul::SaveToSpiegel() {
    InOutSaveImage s = GroupFields(*this);
    s.device = MidiInDevice;
    return Descriptor(s.Write());
}

void GUIInModul::LoadFromSpiegel(std::span<const uint8_t> image) {
    const InOutSaveImage s = InOutSaveImage::Read(image);
    move(s.left, s.top);
    TakeGroupFields(*this, s);  // the device field is ignored
}

// --- Out ---

GUIOutModul::GUIOutModul(TSchnappschuss* owner) : GUIModul(owner) {
    PlainFont(this);
    SignalInput = new Eingang(this);
    ControlInput = new DataEingang(this);
    AddNewModule(kTypeOut);
    ModuleName = QStringLiteral("Audio/Midi Out");
    resize(130, height());
    move(owner->width() - 147, 155);
    NameMemo = new ModulNameMemo(this, this, 2, 48, 28, 126);
    MidiOutDevice = 0;
    DeviceLabel = new StandardLabel(this, QStringLiteral("Midi Output:"), 50, 3, 75, 8);
    DeviceList = new MidiDeviceList(this);
    QFont f = DeviceList->font();
    f.setFamily(kPanelFontFamily);
    f.setPointSize(8);
    DeviceList->setFont(f);
    DeviceList->setGeometry(47, 20, 81, 20);
    DeviceList->show();
    ReadDevices();
    DeviceList->BeforeOpening = [this] { ReadDevices(); };
    // A new module starts on the program's own port, the first entry, and opens nothing:
    // it neither connects where nobody chose nor moves what another module chose.
    const bool noMidi = !Desktop().Root().Midi().MissingSystem().empty();
    const bool invalid = !noMidi && DeviceCount() <= MidiOutDevice;
    if (noMidi || invalid) {
        ShowEntry(-1);
    } else {
        ShowEntry(MidiOutDevice);
        MidiOutDeviceName = DeviceList->Name(MidiOutDevice);
    }
    // Only the user's choice reopens the device; setting the index from code does not.
    connect(DeviceList, &QComboBox::activated, this, [this] { MidiOutSelectChange(); });
    DeleteButton = new DeleteKnopf(this);
    DeleteButton->resize(DeleteButton->width() + 2, DeleteButton->height());
    SetColor(kDesktopColour);
    NormalColour = kDesktopColour;
    AttachMeters();
    // Said once the panel is whole, so that it is drawn complete behind the box.
    if (invalid) Desktop().Dialogs().MessageBox("Invalid Midi Output", "Message", DialogButtons::Ok);
}

void GUIOutModul::ReadDevices() {
    MidiDevicesControl& midi = Desktop().Root().Midi();
    const bool shownIsChosen = shown_ >= 0 && shown_ == MidiOutDevice;
    DeviceList->SetDevices(midi.OutputNames(), midi);
    const int shown = DeviceList->currentIndex();
    // Without any MIDI system the list says so; what to do about it was said at start-up.
    // Taking the words away while nothing is shown would show the first entry: it is undone.
    const std::string noMidi = midi.MissingSystem();
    DeviceList->setPlaceholderText(noMidi.empty() ? QString() : QStringLiteral("No MIDI system"));
    DeviceList->setToolTip(QString::fromStdString(noMidi));
    ShowEntry(shown);
    // The chosen device's place in the list as it is now, which a save stores.
    if (shownIsChosen && shown_ >= 0) MidiOutDevice = shown_;
}

void GUIOutModul::ShowEntry(int i) {
    DeviceList->setCurrentIndex(i);
    shown_ = DeviceList->currentIndex();
}

void GUIOutModul::MidiOutSelectChange() {
    const int i = DeviceList->currentIndex();
    if (i < 0 || i >= DeviceCount()) return;
    if (!OpenListedDevice(i)) {
        ShowEntry(shown_);
        return;
    }
    MidiOutDevice = i;
    MidiOutDeviceName = DeviceList->Name(i);
    nameless_ = false;
    shown_ = i;
}

bool GUIOutModul::OpenListedDevice(int i) {
    // Other programs' ports may have come or gone since the list was read, so the
    // position alone could open another device than the one the entry names. The entry
    // is opened anew even when it is the open device, which may have gone and come back.
    const std::string name = DeviceList->Name(i);
    if (Desktop().Root().Midi().SelectOutputDevice(name,
                                                   MidiDevicesControl::Occurrence(DeviceList->Names(), i)))
        return true;
    Desktop().Dialogs().MessageBox(name + "\nMidi Out Hardware not found", "", DialogButtons::Ok);
    return false;
}

SpiegelDescriptor GUIOutModul::SaveToSpiegel() {
    InOutSaveImage s = GroupFields(*this);
    s.device = MidiOutDevice;
    if (!nameless_) s.deviceName = MidiOutDeviceName;
    return Descriptor(s.Write());
}

void GUIOutModul::LoadFromSpiegel(std::span<const uint8_t> image) {
    // An older image ends before the name; what the room reader filled in after it is
    // this panel's own, not the room's.
    const InOutSaveImage s = InOutSaveImage::Read(image.first(std::min(image.size(), StoredSpiegelSize())));
    move(s.left, s.top);
    if (s.deviceName && !s.deviceName->empty()) {
        ChooseStoredDevice(*s.deviceName, s.device);
    } else {
        ChooseStoredPlace(s.device);
    }
    TakeGroupFields(*this, s);
}

void GUIOutModul::ChooseStoredPlace(int32_t storedIndex) {
    // An image without the device's name names it by its place in the list. The panel's own
    // place is only shown, as a new module shows it; another is taken over and opened; a
    // place with no device behind it shows no entry and leaves the output as it is. Saved
    // again, the image is unchanged until a device is opened.
    nameless_ = true;
    if (storedIndex == MidiOutDevice) return;
    MidiOutDevice = storedIndex;
    ReadDevices();
    if (storedIndex < 0 || storedIndex >= DeviceCount()) {
        ShowEntry(-1);
        return;
    }
    ShowEntry(storedIndex);
    MidiOutSelectChange();
}

void GUIOutModul::ChooseStoredDevice(const std::string& name, int32_t storedIndex) {
    MidiDevicesControl& midi = Desktop().Root().Midi();
    // The room keeps its device also where it cannot be reached: saved again, it loses nothing.
    nameless_ = false;
    MidiOutDeviceName = name;
    MidiOutDevice = storedIndex;
    const bool chosen = midi.SelectStoredOutputDevice(name);
    ReadDevices();
    const int i = chosen ? MidiDevicesControl::EntryOf(DeviceList->Names(), name, 0) : -1;
    ShowEntry(i);
    if (i >= 0) MidiOutDevice = i;
}

// --- Thru ---

GUIThruModul::GUIThruModul(TSchnappschuss* owner) : GUIModul(owner) {
    SignalInput = new Eingang(this);
    MainOutput = new Ausgang(this);
    AddNewModule(kTypeThru);
    const QString name = QStringLiteral("THRU ") + QString::number(Desktop().ModuleTypeCount(kTypeThru));
    SetCaption(name);
    ModuleName = name;
    AudioOutput = new AudioAusgang(this);
    AttachMeters();
}

SpiegelDescriptor GUIThruModul::SaveToSpiegel() {
    return PlaceOnlySpiegel();
}

void GUIThruModul::LoadFromSpiegel(std::span<const uint8_t> image) {
    LoadPlaceOnlySpiegel(image);  // a Thru panel keeps no group fields
}

}  // namespace zelvo
