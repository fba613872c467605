#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteIO.h"
#include "MetronomeModuleTypes.h"
#include "MetronomeSaveImage.h"
#include "MidiModul.h"
#include "RoomImage.h"

namespace zelvo::test {
namespace {

MetronomeSaveImage Sample() {
    MetronomeSaveImage s;
    s.top = 30;
    s.left = 40;
    s.entries = 3;
    s.pendingTempo = 96;
    s.pendingNumerator = 3;
    s.pendingDenominator = 8;
    s.running = 1;
    s.masterTrack = 1;
    s.swing = 1;
    s.swingRate = 20;
    for (int32_t slot = 0; slot < 7; ++slot) {
        MetronomeTableImage t;
        t.name = "PT_ME P" + std::to_string(slot + 1) + " ours";
        for (size_t i = 0; i < t.scaled.size(); ++i) {
            t.trueValues[i] = static_cast<float>(i) / 2.0f;
            t.scaled[i] = static_cast<int32_t>(i) + slot;
        }
        t.slot = slot;
        s.tables.push_back(t);
    }
    s.groupState = 1;
    s.groupName = "Drums";
    return s;
}

TEST(MetronomeSaveImageTest, RoundTripAtItsSize) {
    const MetronomeSaveImage s = Sample();
    const std::vector<uint8_t> bytes = s.Write();
    ASSERT_EQ(bytes.size(), kMetronomeImageBytes);
    EXPECT_EQ(MetronomeSaveImage::Read(bytes), s);
    // Fields at the Part's offsets: N at 8, swing rate at 32, T at 36, group state at 24768.
    ByteReader r(bytes);
    r.Skip(8);
    EXPECT_EQ(r.I32(), 3);
    r.Skip(20);
    EXPECT_EQ(r.I32(), 20);
    EXPECT_EQ(r.I32(), 7);
    ByteReader g(std::span<const uint8_t>(bytes).subspan(24768));
    EXPECT_EQ(g.I32(), 1);
    // Each table image's references are zeros and its slot follows the name.
    ByteReader t(std::span<const uint8_t>(bytes).subspan(40 + 1236));
    EXPECT_EQ(t.I32(), 0);
    t.Skip(1024);
    EXPECT_EQ(t.I32(), 0);
    EXPECT_EQ(t.FixedString(200), "PT_ME P2 ours");
    EXPECT_EQ(t.I32(), 1);
}

// Values an image brings are made safe before they reach the clock.
TEST(MetronomeSaveImageTest, StoredValuesAreClamped) {
    MetronomeSaveImage s = Sample();
    s.pendingTempo = 0;
    s.pendingNumerator = 5000;
    s.pendingDenominator = 3;
    s.swingRate = 500;
    s.audioClick = 7;
    const MetronomeSaveImage r = MetronomeSaveImage::Read(s.Write());
    EXPECT_EQ(r.pendingTempo, 1);
    EXPECT_EQ(r.pendingNumerator, 999);
    EXPECT_EQ(r.pendingDenominator, 2);
    EXPECT_EQ(r.swingRate, 127);
    EXPECT_EQ(r.audioClick, 1);
}

// A table name of 200 characters or more is cut to 199 when written, and a name without
// its zero is read as far as 199 characters.
TEST(MetronomeSaveImageTest, LongTableNamesAreCut) {
    MetronomeSaveImage s = Sample();
    s.tables[0].name = std::string(250, 'x');
    std::vector<uint8_t> bytes = s.Write();
    EXPECT_EQ(MetronomeSaveImage::Read(bytes).tables[0].name, std::string(199, 'x'));
    for (size_t i = 0; i < 200; ++i) bytes[40 + 1032 + i] = 'y';
    EXPECT_EQ(MetronomeSaveImage::Read(bytes).tables[0].name, std::string(199, 'y'));
}

// The rules the room image checks before anything is built.
struct RuleCase {
    const char* name;
    size_t offset;
    int32_t value;
    bool refused;
    size_t extra;
};

// The image rules' cases, one test each.
class MetronomeImageRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MetronomeImageRuleTest, ProblemAndExtraBytes) {
    const RuleCase& c = GetParam();
    std::vector<uint8_t> bytes = Sample().Write();
    ByteWriter w;
    w.I32(c.value);
    std::copy(w.Data().begin(), w.Data().end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
    EXPECT_EQ(!MetronomeSaveImage::Problem(bytes).empty(), c.refused);
    const auto extra = MetronomeSaveImage::ExtraBytes(bytes);
    if (c.extra != 0) {
        ASSERT_TRUE(extra);
        EXPECT_EQ(*extra, c.extra);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, MetronomeImageRuleTest,
                         ::testing::Values(RuleCase{"ThreeEntries", 8, 3, false, 3 * 16 + 4},
                                           RuleCase{"NoEntries", 8, 0, false, 4},
                                           RuleCase{"NegativeEntries", 8, -1, true, 0},
                                           RuleCase{"RunawayEntries", 8, 2000000000, true, 0},
                                           RuleCase{"TopOutOfReach", 0, 99999999, true, 0},
                                           RuleCase{"LeftBeforeGroupOutOfReach", 24760, -99999999, true, 0}),
                         [](const auto& c) { return std::string(c.param.name); });

// The master-track records after the image, and N = 0 giving a new master track.
TEST(MetronomeSaveImageTest, MasterTrackRecords) {
    DAT_GUI_MasterTrack t;
    t.entries = {{1, 4, 4, 120, 1}, {5, 3, 4, 90, 0}, {3, 7, 8, 200, 0}};
    t.loopLength = 2;
    ByteWriter w;
    WriteMasterTrackRecords(w, t);
    ASSERT_EQ(w.Data().size(), 3u * 16 + 4);
    ByteReader r(w.Data());
    DAT_GUI_MasterTrack read = ReadMasterTrackRecords(r, 3);
    t.entries[0].selected = 0;
    EXPECT_EQ(read, t);
    ByteWriter none;
    none.I32(5);
    ByteReader n(none.Data());
    EXPECT_EQ(ReadMasterTrackRecords(n, 0), DAT_GUI_MasterTrack{});
}

// The room image refuses a Metronome with a bad master-track count before anything is
// built, and reads a good one with its records.
TEST(MetronomeSaveImageTest, RoomImageKnowsTheMetronomesRules) {
    ModuleTypeRegistry types;
    RegisterMetronomeModuleTypes(types);
    const RoomImageRules rules = types.ImageRules(false);
    RoomImage room;
    RoomModuleImage m;
    m.type = kTypeTempo;
    m.image = Sample().Write();
    ByteWriter extra;
    DAT_GUI_MasterTrack t;
    t.entries = {{1, 4, 4, 120}, {2, 4, 4, 120}, {3, 4, 4, 120}};
    WriteMasterTrackRecords(extra, t);
    m.extra = extra.Data();
    room.modules.push_back(m);
    const std::vector<uint8_t> bytes = RoomImageBytes(room);
    const RoomImageResult good = ParseRoomImage(bytes, rules);
    ASSERT_TRUE(good.image) << good.problem;
    EXPECT_EQ(good.image->modules[0].extra, m.extra);

    room.modules[0].image[8] = 0xff;  // N negative
    room.modules[0].image[11] = 0xff;
    const RoomImageResult bad = ParseRoomImage(RoomImageBytes(room), rules);
    EXPECT_FALSE(bad.image);
    EXPECT_NE(bad.problem.find("master track"), std::string::npos) << bad.problem;
}

}  // namespace
}  // namespace zelvo::test
