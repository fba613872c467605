#include "MidiBytes.h"

#include <gtest/gtest.h>

#include <vector>

#include "MidiOutPort.h"
#include "MidiStreamCases.h"

namespace zelvo {
namespace {

struct OutCase {
    uint32_t packed;
    std::vector<uint8_t> bytes;  // empty: nothing is sent
};

TEST(MidiBytes, EncodesTwoByteAndThreeByteMessagesAndClampsData) {
    const OutCase cases[] = {
        {0x7F3C90, {0x90, 0x3C, 0x7F}},    // Note-On
        {0x00407F81, {0x81, 0x7F, 0x40}},  // Note-Off, fourth byte ignored
        {0x0005C3, {0xC3, 0x05}},          // program change: two bytes
        {0x7F40D9, {0xD9, 0x40}},          // channel pressure: two bytes
        {0x402000E0, {0xE0, 0x00, 0x20}},  // pitch bend
        {0xFFFFB0, {0xB0, 0x7F, 0x7F}},    // high data bits never reach the device
        {0xFF80A5, {0xA5, 0x7F, 0x7F}},    // clamped, not masked: 0x80 is not 0
        // A pitch bend of 128 (two semitones up, limiter off) leaves as the highest bend,
        // not as 0, a full bend down.
        {PackShortMessage(0xE0, 1, 0, 128), {0xE0, 0x00, 0x7F}},
        {PackShortMessage(0xB0, 3, -1, 200), {0xB2, 0x00, 0x7F}},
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

using test::MidiBytes;
using test::MidiStreamCase;

struct Parsed {
    std::vector<uint32_t> messages;
    int dropped = 0;
};

Parsed Parse(MidiStreamParser& parser, const std::vector<MidiBytes>& packets) {
    Parsed out;
    for (const auto& p : packets)
        out.dropped += parser.Feed(p.data(), p.size(), [&](uint32_t m) { out.messages.push_back(m); });
    return out;
}

Parsed Parse(const std::vector<MidiBytes>& packets) {
    MidiStreamParser parser;
    return Parse(parser, packets);
}

std::vector<uint32_t> PackedAll(const std::vector<MidiBytes>& messages) {
    std::vector<uint32_t> packed;
    packed.reserve(messages.size());
    for (const auto& m : messages) packed.push_back(test::PackedOf(m));
    return packed;
}

class MidiStream : public ::testing::TestWithParam<MidiStreamCase> {};

TEST_P(MidiStream, DeliversTheChannelMessagesAndCountsWhatItDrops) {
    const MidiStreamCase& c = GetParam();
    const Parsed got = Parse(c.packets);
    EXPECT_EQ(got.messages, PackedAll(c.messages));
    EXPECT_EQ(got.dropped, c.dropped);
}

// Where the sender cut the stream never matters: all bytes at once, or one at a time.
TEST_P(MidiStream, TheSameWhereverTheStreamIsCut) {
    const MidiStreamCase& c = GetParam();
    const Parsed asSent = Parse(c.packets);
    MidiBytes whole;
    std::vector<MidiBytes> single;
    for (const auto& p : c.packets) {
        whole.insert(whole.end(), p.begin(), p.end());
        for (uint8_t b : p) single.push_back({b});
    }
    const Parsed atOnce = Parse({whole});
    const Parsed byByte = Parse(single);
    EXPECT_EQ(atOnce.messages, asSent.messages);
    EXPECT_EQ(atOnce.dropped, asSent.dropped);
    EXPECT_EQ(byByte.messages, asSent.messages);
    EXPECT_EQ(byByte.dropped, asSent.dropped);
}

// Whatever came before, the input is not left deaf: the next message passes whole.
TEST_P(MidiStream, TheNextMessagePassesUntouched) {
    MidiStreamParser parser;
    Parse(parser, GetParam().packets);
    const Parsed next = Parse(parser, {{0xBF, 0x77, 0x01}});
    EXPECT_EQ(next.messages, std::vector<uint32_t>{0x0177BF});
    EXPECT_EQ(next.dropped, 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, MidiStream, ::testing::ValuesIn(test::MidiStreamCases()),
                         [](const auto& row) { return row.param.name; });

// A newly opened port starts without the last one's running status or open message.
TEST(MidiStreamParser, ResetForgetsTheOpenMessageAndTheRunningStatus) {
    MidiStreamParser parser;
    EXPECT_EQ(Parse(parser, {{0x90, 0x3C, 0x64, 0x3E}}).messages.size(), 1u);
    parser.Reset();
    const Parsed after = Parse(parser, {{0x64, 0x3C, 0x00}});
    EXPECT_TRUE(after.messages.empty());
    EXPECT_EQ(after.dropped, 1);
}

}  // namespace
}  // namespace zelvo
