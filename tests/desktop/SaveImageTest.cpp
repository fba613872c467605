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

TEST_F(SaveImageTest, OutImageChoosesTheStoredDeviceWhenItExists) {
    auto* out = Make<GUIOutModul>(kTypeOut);
    InOutSaveImage s;
    s.device = 2;
    ASSERT_TRUE(out->ReadSpiegel(s.Write()));
    EXPECT_EQ(out->MidiOutDevice, 2);
    EXPECT_EQ(out->DeviceList->currentIndex(), 2);
    EXPECT_EQ(OutputDevice(), 2);
    for (int32_t device : {9, -1}) {  // no such device: no valid selection, output unchanged
        s.device = device;
        ASSERT_TRUE(out->ReadSpiegel(s.Write()));
        EXPECT_EQ(out->DeviceList->currentIndex(), -1);
        EXPECT_EQ(OutputDevice(), 2);
        EXPECT_EQ(out->MidiOutDevice, device);  // kept for the next save
    }
    EXPECT_EQ(out->SaveToSpiegel().Size(), 228);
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
