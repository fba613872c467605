// What the room core learns of the Harmony type from its registration: no menu item, an
// engine of type 10 that keeps no real-time parameters, and an 8-byte image whose place is
// checked before any module of a room is built.
#include <gtest/gtest.h>

#include "ChordsModuleTypes.h"
#include "DatHarmony.h"
#include "EngineFixture.h"
#include "InOutSaveImage.h"
#include "RoomImage.h"

namespace zelvo::test {
namespace {

std::vector<uint8_t> Image(int32_t top, int32_t left) {
    ThruSaveImage s;
    s.top = top;
    s.left = left;
    return s.Write();
}

class HarmonyRoomRulesTest : public ::testing::Test {
protected:
    HarmonyRoomRulesTest() {
        RegisterEngineModuleTypes(types);
        RegisterChordsModuleTypes(types);
    }
    ModuleTypeRegistry types;
};

TEST_F(HarmonyRoomRulesTest, TheTypeHasNoMenuItemAndMakesAHarmonyEngine) {
    const ModuleTypeInfo* t = types.Find(kTypeHarmony);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->menuCaption.empty());
    EXPECT_EQ(t->shortcut, 0);
    EXPECT_EQ(t->ownParameters, 0);
    EngineFixture f;
    std::unique_ptr<MidiModul> m(t->makeModule(*f.engine));
    ASSERT_NE(dynamic_cast<DatHarmony*>(m.get()), nullptr);
    EXPECT_EQ(m->type, kTypeHarmony);
}

TEST_F(HarmonyRoomRulesTest, TheImageIsTopThenLeftLittleEndian) {
    EXPECT_EQ(Image(0x01020304, -2), (std::vector<uint8_t>{4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF}));
    const ThruSaveImage back = ThruSaveImage::Read(Image(150, 200));
    EXPECT_EQ(back.top, 150);
    EXPECT_EQ(back.left, 200);
}

TEST_F(HarmonyRoomRulesTest, APlaceOutOfReachRefusesTheRoomBeforeAnythingIsBuilt) {
    const RoomImageRules rules = types.ImageRules(false);
    EXPECT_TRUE(rules.canBuild(kTypeHarmony));
    struct Case {
        std::vector<uint8_t> image;
        const char* problem;
    };
    const Case cases[] = {
        {Image(150, 200), ""},
        {Image(10001, 0), "is placed outside any room (top 10001)"},
        {Image(0, -10001), "is placed outside any room (left -10001)"},
        {std::vector<uint8_t>(6, 0), "has an image that ends inside a position"},
        {std::vector<uint8_t>(4, 0), ""},  // the left stays the new panel's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        EXPECT_EQ(rules.imageProblem(kTypeHarmony, c.image), c.problem);
        RoomImage room;
        room.modules.resize(1);
        room.modules[0].type = kTypeHarmony;
        room.modules[0].image = c.image;
        const RoomImageResult read = ParseRoomImage(RoomImageBytes(room), rules);
        EXPECT_EQ(read.image.has_value(), std::string(c.problem).empty()) << read.problem;
        if (!read.image) {
            EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
        }
    }
}

}  // namespace
}  // namespace zelvo::test
