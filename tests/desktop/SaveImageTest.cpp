// The save images of the In, Out and Thru panels: layout, and tolerant reading.
#include "ByteIO.h"
#include "DesktopFixture.h"
#include "InOutSaveImage.h"

namespace zelvo::test {
namespace {

using SaveImageTest = DesktopFixture;

int32_t At(const std::vector<uint8_t>& b, size_t offset) {
    ByteReader r(std::span<const uint8_t>(b).subspan(offset, 4));
    return r.I32();
}

TEST_F(SaveImageTest, InPanelImageHasItsLayout) {
    auto* in = Make<GUIInModul>(kTypeIn);
    in->move(33, 44);
    in->GroupName = QStringLiteral("Pile");
    in->GroupState = 1;
    in->LeftBeforeGroup = 7;
    in->TopBeforeGroup = 8;
    in->GroupLabelWanted = 1;
    const std::vector<uint8_t> b = in->SaveToSpiegel().image;
    ASSERT_EQ(b.size(), 228u);
    EXPECT_EQ(At(b, 0), 44);
    EXPECT_EQ(At(b, 4), 33);
    EXPECT_EQ(At(b, 8), 0);
    EXPECT_EQ(At(b, 12), 7);
    EXPECT_EQ(At(b, 16), 8);
    EXPECT_EQ(At(b, 20), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[24])), "Pile");
    EXPECT_EQ(At(b, 224), 1);
}

TEST_F(SaveImageTest, LongGroupNamesAreCutTo199Characters) {
    InOutSaveImage s;
    s.groupName = std::string(300, 'g');
    const std::vector<uint8_t> b = s.Write();
    ASSERT_EQ(b.size(), InOutSaveImage::kSize);
    EXPECT_EQ(InOutSaveImage::Read(b).groupName, std::string(199, 'g'));
}

TEST_F(SaveImageTest, AShortImageSetsOnlyItsFieldsAndALongOneIsCut) {
    auto* in = Make<GUIInModul>(kTypeIn);
    in->GroupName = QStringLiteral("Keep");
    ByteWriter w;
    w.I32(30);  // top
    w.I32(40);  // left
    ASSERT_TRUE(in->ReadSpiegel(w.Data()));
    EXPECT_EQ(in->pos(), QPoint(40, 30));
    EXPECT_EQ(in->GroupName, QStringLiteral("Keep"));
    EXPECT_EQ(in->LeftBeforeGroup, -1);

    InOutSaveImage s;
    s.top = 5;
    s.left = 6;
    s.groupName = "Other";
    std::vector<uint8_t> longer = s.Write();
    longer.resize(400, 0xFF);
    ASSERT_TRUE(in->ReadSpiegel(longer));
    EXPECT_EQ(in->pos(), QPoint(6, 5));
    EXPECT_EQ(in->GroupName, QStringLiteral("Other"));
}

TEST_F(SaveImageTest, ThruImageHoldsPositionOnly) {
    auto* thru = Make<GUIThruModul>(kTypeThru);
    thru->move(21, 22);
    thru->GroupState = 1;
    const std::vector<uint8_t> b = thru->SaveToSpiegel().image;
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(At(b, 0), 22);
    EXPECT_EQ(At(b, 4), 21);
    auto* fresh = Make<GUIThruModul>(kTypeThru);
    ASSERT_TRUE(fresh->ReadSpiegel(b));
    EXPECT_EQ(fresh->pos(), QPoint(21, 22));
    EXPECT_EQ(fresh->GroupState, 0);
}

// An Out image names its device; its place in the list, which other programs' devices
// change, is kept only for older readers.
TEST_F(SaveImageTest, OutImageStoresItsDeviceByNameAndFindsItWhereverItIsListed) {
    auto* out = Make<GUIOutModul>(kTypeOut);
    out->DeviceList->setCurrentIndex(2);
    out->DeviceList->activated(2);
    const std::vector<uint8_t> b = out->SaveToSpiegel().image;
    ASSERT_EQ(b.size(), InOutSaveImage::kOutSize);
    EXPECT_EQ(At(b, 8), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[InOutSaveImage::kSize])), "Synth B");

    devices.outputNames = {"Zelvo2", "Synth B", "Late Client", "Synth A"};
    auto* reopened = Make<GUIOutModul>(kTypeOut);
    ASSERT_TRUE(reopened->ReadSpiegel(b));
    EXPECT_EQ(devices.LastOutput()->name, "Synth B");
    EXPECT_EQ(reopened->DeviceList->currentText(), QStringLiteral("Synth B"));
    EXPECT_EQ(reopened->MidiOutDevice, 1);
    EXPECT_EQ(At(reopened->SaveToSpiegel().image, 8), 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

// A stored device that is not there: awaited where the devices can wait for it, otherwise
// shown as no entry; the output stays, no message, and the next save keeps the name.
TEST_F(SaveImageTest, AnOutImageNamingAnAbsentDeviceKeepsItsChoice) {
    InOutSaveImage s;
    s.device = 1;
    s.deviceName = "Gone Synth";
    for (bool wait : {false, true}) {
        SCOPED_TRACE(wait);
        devices.waitForAbsent = wait;
        VirtualMidiOutput* before = devices.LastOutput();
        auto* out = Make<GUIOutModul>(kTypeOut);
        ASSERT_TRUE(out->ReadSpiegel(s.Write()));
        if (wait) {
            ASSERT_NE(devices.LastOutput(), before);
            EXPECT_EQ(devices.LastOutput()->name, "Gone Synth");
            EXPECT_EQ(out->DeviceList->currentText(), QStringLiteral("Gone Synth (absent)"));
        } else {
            EXPECT_EQ(devices.LastOutput(), before);
            EXPECT_TRUE(before->open);
            EXPECT_EQ(out->DeviceList->currentIndex(), -1);
        }
        EXPECT_EQ(InOutSaveImage::Read(out->SaveToSpiegel().image).deviceName, "Gone Synth");
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

// An Out image of 228 bytes, laid out without the device's name, names its device by its
// place in the list: another place than the panel's own is opened (and named by the next
// save); the panel's own place, the program's port, is only shown, as a new module shows
// it; a place with no device behind it shows no entry. The open output stays in both.
TEST_F(SaveImageTest, AnOutImageWithoutADeviceNameOpensTheDeviceItsPlaceNames) {
    const std::vector<std::string> listed = devices.OutputNames();
    ASSERT_GE(listed.size(), 3u);
    const struct {
        int32_t device;
        int shown;           // the list's entry afterwards
        const char* opened;  // the device opened, or null when the output stays
    } cases[] = {
        {1, 1, listed[1].c_str()}, {2, 2, listed[2].c_str()}, {0, 0, nullptr},
        {9, -1, nullptr},          {-1, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        InOutSaveImage s;
        s.top = 30;
        s.device = c.device;
        const std::vector<uint8_t> stored = s.Write();
        ASSERT_EQ(stored.size(), InOutSaveImage::kSize);
        auto* out = Make<GUIOutModul>(kTypeOut);
        VirtualMidiOutput* before = devices.LastOutput();
        ASSERT_TRUE(out->ReadSpiegel(stored));
        EXPECT_EQ(out->y(), 30);
        EXPECT_EQ(out->DeviceList->currentIndex(), c.shown);
        EXPECT_TRUE(dialogs.shown.empty());
        const std::vector<uint8_t> saved = out->SaveToSpiegel().image;
        if (c.opened != nullptr) {
            ASSERT_NE(devices.LastOutput(), before);
            EXPECT_EQ(devices.LastOutput()->name, c.opened);
            EXPECT_EQ(OutputDevice(), c.device);
            EXPECT_EQ(InOutSaveImage::Read(saved).deviceName, c.opened);
            EXPECT_EQ(At(saved, 8), c.device);
        } else {
            EXPECT_EQ(devices.LastOutput(), before);
            EXPECT_EQ(saved, stored);  // saved again, unchanged
        }
        // Back where the next case starts: the program's own port.
        out->DeviceList->setCurrentIndex(0);
        out->DeviceList->activated(0);
        ASSERT_EQ(OutputDevice(), 0);
    }
}

TEST_F(SaveImageTest, AStoredGroupStateOutsideItsThreeValuesAndAnEndlessNameAreTamed) {
    std::vector<uint8_t> b = InOutSaveImage{}.Write();
    for (int32_t state : {3, -1, 1000000}) {
        ByteWriter w;
        w.I32(state);
        std::copy(w.Data().begin(), w.Data().end(), b.begin() + 20);
        EXPECT_EQ(InOutSaveImage::Read(b).groupState, 0) << state;
    }
    std::fill(b.begin() + 24, b.begin() + 224, static_cast<uint8_t>('n'));  // no terminator
    const InOutSaveImage s = InOutSaveImage::Read(b);
    EXPECT_EQ(s.groupName, std::string(200, 'n'));
    EXPECT_EQ(s.groupLabelWanted, 0);
    auto* in = Make<GUIInModul>(kTypeIn);
    ASSERT_TRUE(in->ReadSpiegel(b));
    EXPECT_EQ(in->GroupState, 0);
    EXPECT_EQ(in->GroupName.size(), 200);
}

}  // namespace
}  // namespace zelvo::test
