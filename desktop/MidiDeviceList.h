#pragma once
// A MIDI device list as the user sees it. An entry shows its device's name, marked
// " (absent)" while that device is still chosen but gone for now; the plain name is the
// entry's data, and every comparison, choice and saved value uses it. GUI thread.
#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

namespace zelvo {

class MidiDevicesControl;

// A device list that marks absent devices and keeps their plain names as item data.
class MidiDeviceList : public QComboBox {
public:
    explicit MidiDeviceList(QWidget* parent);

    // The entries anew, opening nothing. The entry shown before stays shown when its name
    // is listed again (the same one of several identical names); otherwise none is.
    void SetDevices(const std::vector<std::string>& names, MidiDevicesControl& midi);
    std::string Name(int index) const;  // "" out of range
    std::vector<std::string> Names() const;

    // Runs each time the user opens the list, before it drops down: devices come and go
    // while a list stands, so its owner reads them afresh here.
    std::function<void()> BeforeOpening;
    void showPopup() override;

    // The chosen entry as the closed list shows it: its beginning (the client's name) and
    // "…" when the list is narrower than the name. Its hint and the open list show it whole.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRect TextField() const;
};

}  // namespace zelvo
