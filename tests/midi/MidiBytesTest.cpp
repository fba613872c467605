#include "MidiBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvo {
namespace {

struct OutCase {
    uint32_t packed;
    std::vector<uint8_t> bytes;  // empty: nothing is sent
};

TEST(MidiBytes, EncodesTwoByteAndThreeByteMessagesAndMasksData) {
    const OutCase cases[] = {
        {0x7F3C90, {0x90, 0x3C, 0x7F}},    // Note-On
        {0x00407F81, {0x81, 0x7F, 0x40}},  // Note-Off, fourth byte ignored
        {0x0005C3, {0xC3, 0x05}},          // program change: two bytes
        {0x7F40D9, {0xD9, 0x40}},          // channel pressure: two bytes
        {0x402000E0, {0xE0, 0x00, 0x20}},  // pitch bend
        {0xFFFFB0, {0xB0, 0x7F, 0x7F}},    // high data bits never reach the device
        {0xFF80A5, {0xA5, 0x00, 0x7F}},
        {0x00003C, {}},  // no status
        {0x0000F8, {}},  // system messages are not ours to send
        {0x0000F0, {}},
        {0, {}},
    };
    for (const auto& c : cases) {
        std::array<uint8_t, 3> bytes{};
        const size_t n = EncodeShortMessage(c.packed, bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)), c.bytes)
            << std::hex << c.packed;
    }
}

struct InCase {
    std::vector<uint8_t> bytes;
    bool delivered;
    uint32_t packed;
};

TEST(MidiBytes, PacksExactlyOneChannelMessageAndDropsGarbage) {
    const InCase cases[] = {
        {{0x90, 0x3C, 0x64}, true, 0x643C90},
        {{0x9F, 0x3C, 0x00}, true, 0x003C9F},  // velocity 0 stays for the parser to turn
        {{0xC2, 0x07}, true, 0x07C2},
        {{0xD0, 0x7F}, true, 0x7FD0},
        {{0xEF, 0x00, 0x40}, true, 0x4000EF},
        {{}, false, 0},
        {{0x3C, 0x64}, false, 0},  // running status
        {{0x90, 0x3C}, false, 0},  // short
        {{0x90}, false, 0},
        {{0x90, 0x3C, 0x64, 0x00}, false, 0},  // long
        {{0xC2, 0x07, 0x00}, false, 0},
        {{0x90, 0xBC, 0x64}, false, 0},  // a status where data belongs
        {{0xB0, 0x07, 0x90}, false, 0},
        {{0xF8}, false, 0},              // real time
        {{0xF0, 0x7E, 0xF7}, false, 0},  // sysex
        {{0xF2, 0x00, 0x00}, false, 0},  // song position
    };
    for (const auto& c : cases) {
        uint32_t packed = 0xDEADBEEF;
        EXPECT_EQ(PackChannelMessage(c.bytes.data(), c.bytes.size(), packed), c.delivered)
            << ::testing::PrintToString(c.bytes);
        if (c.delivered)
            EXPECT_EQ(packed, c.packed);
        else
            EXPECT_EQ(packed, 0xDEADBEEFu);
    }
}

}  // namespace
}  // namespace zelvo
