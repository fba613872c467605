/*
 * Fills, measures and paints a combo box whose visible text can differ from the device name behind
 * it. SetDevices puts the marked text in an entry and the plain name in its data, and Name and
 * Names read that data, so a refill can find the shown device again. On opening, the owner's
 * callback may refill the list before its width is measured; on painting, a shortened text stands
 * in for the full one.
 */
#include "MidiDeviceList.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

#include "MidiDevicesControl.h"

namespace zelvo {

MidiDeviceList::MidiDeviceList(QWidget* parent) : QComboBox(parent) {
    // The hint names the chosen device whole, also when the list cuts it.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(currentText()); });
}

void MidiDeviceList::SetDevices(const std::vector<std::string>& names, MidiDevicesControl& midi) {
    // Names and index are read before clear() drops them. With A, B, B listed and the second B
    // shown, the occurrence tells EntryOf which B is meant. With nothing shown, keep is -1 and the
    // refilled list shows nothing either.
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
    // The callback may refill the list, so it runs before the entries are measured; otherwise the
    // width could fit names that are no longer there.
    if (BeforeOpening) BeforeOpening();
    // Open, the list is as wide as its longest name, wider than the panel if need be.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, view()->fontMetrics().horizontalAdvance(itemText(i)));
    view()->setMinimumWidth(widest + 2 * view()->frameWidth() + 12 +
                            view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    QComboBox::showPopup();
}

QRect MidiDeviceList::TextField() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QString MidiDeviceList::ShownText() const {
    const QString text = currentIndex() >= 0 ? currentText() : placeholderText();
    return fontMetrics().elidedText(text, Qt::ElideRight, TextField().width() - 2);
}

void MidiDeviceList::paintEvent(QPaintEvent* /*e*/) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The shortened text goes into this paint option alone; the entry keeps its full text for the
    // hint and the open list.
    option.currentText = ShownText();
    if (currentIndex() < 0) option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace zelvo
