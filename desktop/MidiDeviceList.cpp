#include "MidiDeviceList.h"

#include "MidiDevicesControl.h"

namespace zelvo {

MidiDeviceList::MidiDeviceList(QWidget* parent) : QComboBox(parent) {}

void MidiDeviceList::SetDevices(const std::vector<std::string>& names, MidiDevicesControl& midi) {
    const std::vector<std::string> before = Names();
    const int shown = currentIndex();
    const int keep = shown >= 0 ? MidiDevicesControl::EntryOf(names, before[static_cast<size_t>(shown)],
                                                              MidiDevicesControl::Occurrence(before, shown))
                                : -1;
    clear();
    for (const std::string& name : names) {
        QString text = QString::fromStdString(name);
        if (midi.Absent(name)) text += QStringLiteral(" (absent)");
        addItem(text, QByteArray::fromStdString(name));  // the bytes exactly as the system named it
    }
    setCurrentIndex(keep);  // the first entry added became current by itself
}

std::string MidiDeviceList::Name(int index) const {
    if (index < 0 || index >= count()) return {};
    return itemData(index).toByteArray().toStdString();
}

std::vector<std::string> MidiDeviceList::Names() const {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i) names.push_back(Name(i));
    return names;
}

void MidiDeviceList::showPopup() {
    if (BeforeOpening) BeforeOpening();
    QComboBox::showPopup();
}

}  // namespace zelvo
