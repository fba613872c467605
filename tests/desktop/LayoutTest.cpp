// Every panel and window of the built module types, laid out with the program's font: no
// caption cut off, no control lying over another.
#include <QAbstractItemView>
#include <QStyleOptionComboBox>

#include "Connectors.h"
#include "DatListener.h"
#include "DesktopFixture.h"
#include "GUIListener.h"
#include "GUIMetronome.h"
#include "InOutPanels.h"
#include "LayoutFaults.h"
#include "Meter.h"
#include "THardwareSettings.h"
#include "TMetronomeEdit.h"

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

class LayoutTest : public DesktopFixture {
protected:
    // The shipped tables are in the base folder, as the seed script puts them.
    void SetUp() override {
        fs::copy(fs::path(ZELVO_SOURCE_DIR) / "Tables", base / "Tables", fs::copy_options::recursive);
        DesktopFixture::SetUp();
    }
    GUIModul* New(const QString& menuItem) {
        Choose(menuItem);
        return desk->PanelOf(desk->Engine().ModuleCount());
    }
    static std::string Faults(const QWidget& w) {
        QCoreApplication::processEvents();
        std::string lines;
        for (const std::string& f : LayoutFaults(w)) lines += f + "\n";
        return lines;
    }
};

TEST_F(LayoutTest, EveryModulePanelShowsItsCaptionsWithNoControlOverAnother) {
    for (const char* item : {"Audio/Midi In", "Audio/Midi Out", "Listener", "Metronome", "Modifier (Ctr+M)",
                             "Audio to Midi", "Midi Chords"}) {
        SCOPED_TRACE(item);
        GUIModul* p = New(QString::fromLatin1(item));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Faults(*p), "");
    }
}

// Port names are longer than the Out panel's list: it shows each one's beginning, names
// it whole in its hint and opens as wide as the longest.
TEST_F(LayoutTest, TheOutPanelsListShowsTheChosenPortReadably) {
    devices.outputNames = {"Zelvo2", "Midi Through:Midi Through Port-0",
                           "FLUID Synth (4021):Synth input port (4021:0)"};
    auto* p = dynamic_cast<GUIOutModul*>(New(QStringLiteral("Audio/Midi Out")));
    ASSERT_NE(p, nullptr);
    MidiDeviceList* list = p->DeviceList;
    QStyleOptionComboBox option;
    option.initFrom(list);
    const QRect field =
        list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    int widest = 0;
    for (int item = 0; item < list->count(); ++item) {
        const QString name = list->itemText(item);
        SCOPED_TRACE(name.toStdString());
        widest = std::max(widest, list->view()->fontMetrics().horizontalAdvance(name));
        list->setCurrentIndex(item);
        const QString shown = list->ShownText();
        EXPECT_LE(list->fontMetrics().horizontalAdvance(shown), field.width() - 2);
        EXPECT_TRUE(shown == name ||
                    (shown.endsWith(QChar(0x2026)) && shown.size() > 4 && name.startsWith(shown.chopped(1))))
            << shown.toStdString();
        EXPECT_EQ(list->toolTip(), name);
    }
    list->showPopup();
    EXPECT_GE(list->view()->width(), widest);
    list->hidePopup();
}

TEST_F(LayoutTest, AListenerWithParameterOutputsAndItsWindowShowEveryCaption) {
    auto* p = dynamic_cast<GUIListener*>(New(QStringLiteral("Listener")));
    ASSERT_NE(p, nullptr);
    DatListener& l = *p->Listener();
    ASSERT_EQ(l.AddParameterOutput(36, "   SURPRISE (Main Evaluation)", 2, 20), 0);
    ASSERT_EQ(l.AddParameterOutput(40, "NOTE ACTIVITY", 3, 21), 1);
    p->ParameterOutputs[0]->LevelMeter()->Set(64);
    EXPECT_EQ(Faults(*p), "");

    // Every parameter box, scrolled into view or not, and the settings above them.
    p->OpenEditor();
    QWidget* w = p->WindowLink()->Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Faults(*w), "");
    // Closed and opened again it keeps its face's size.
    w->close();
    p->OpenEditor();
    EXPECT_EQ(Faults(*w), "");
}

TEST_F(LayoutTest, TheMetronomeEditorShowsEveryCaptionWithItsMasterTrackRows) {
    auto* p = dynamic_cast<GUIMetronome*>(New(QStringLiteral("Metronome")));
    ASSERT_NE(p, nullptr);
    p->OpenEditor();
    ASSERT_NE(p->Editor, nullptr);
    p->Editor->NewEntryClick();
    p->Editor->NewEntryClick();
    EXPECT_EQ(Faults(*p->Editor), "");
}

TEST_F(LayoutTest, TheSettingsDialogShowsEveryCaptionAndNumberWhole) {
    Choose("Global Audio and Midi In Settings");
    ASSERT_NE(desk->HardwareSettings, nullptr);
    EXPECT_EQ(Faults(*desk->HardwareSettings), "");
}

}  // namespace
}  // namespace zelvo::test
