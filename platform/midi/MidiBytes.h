#pragma once
// Between the engine's packed short message (status|channel, data1 << 8, data2 << 16) and
// the bytes a MIDI port carries. Only channel messages cross: the engine makes no others,
// and drops system messages from the input anyway.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zelvo {

// Bytes of a channel message with this status byte; 0 for anything else.
constexpr size_t ChannelMessageLength(uint8_t status) {
    if (status < 0x80 || status >= 0xF0) return 0;
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;  // program change, channel pressure
}

// Fills `bytes` and returns how many to send; 0 when the word holds no channel message.
// Data bytes are masked so a stray high bit can never pose as a status to the device.
constexpr size_t EncodeShortMessage(uint32_t packed, std::array<uint8_t, 3>& bytes) {
    const auto status = static_cast<uint8_t>(packed & 0xFF);
    const size_t n = ChannelMessageLength(status);
    bytes[0] = status;
    bytes[1] = static_cast<uint8_t>((packed >> 8) & 0x7F);
    bytes[2] = static_cast<uint8_t>((packed >> 16) & 0x7F);
    return n;
}

// Packs one received message; false for anything that is not exactly one channel message
// (empty, system, running status, a status among the data, too short or too long).
constexpr bool PackChannelMessage(const uint8_t* bytes, size_t size, uint32_t& packed) {
    if (size == 0 || bytes == nullptr) return false;
    const size_t n = ChannelMessageLength(bytes[0]);
    if (n == 0 || size != n) return false;
    uint32_t word = bytes[0];
    for (size_t i = 1; i < n; ++i) {
        if (bytes[i] & 0x80) return false;
        word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    packed = word;
    return true;
}

}  // namespace zelvo
