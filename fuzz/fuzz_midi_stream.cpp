// The MIDI input's byte stream: the first byte chooses where the stream is cut into
// packets, the rest is the stream. Wherever it is cut, the same messages come out and the
// same number is dropped; every message is one channel message with data bytes below 128
// and nothing past its length; and no more messages come out or are dropped than there are
// bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzMaxLen.h"
#include "MidiBytes.h"

// A stream has no file behind it: a few kilobytes hold every kind of message, cut many ways.
const size_t zelvo::fuzz::kMaxLen = 4096;

namespace {

struct Outcome {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over the packed messages, in order
    size_t messages = 0;
    size_t dropped = 0;

    bool operator==(const Outcome&) const = default;
};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void Take(Outcome& out, uint32_t packed) {
    const auto status = static_cast<uint8_t>(packed & 0xFF);
    const size_t n = zelvo::ChannelMessageLength(status);
    Check(n > 0);
    for (size_t i = 1; i < 4; ++i) {
        const uint32_t b = (packed >> (8 * i)) & 0xFF;
        Check(i < n ? b < 0x80 : b == 0);
    }
    for (int i = 0; i < 4; ++i) {
        out.hash ^= (packed >> (8 * i)) & 0xFF;
        out.hash *= 1099511628211ull;
    }
    ++out.messages;
}

// Feeds the stream in pieces of the given lengths, over and over; 0 means all at once.
template <class Length>
Outcome Parse(const uint8_t* data, size_t size, Length&& length) {
    zelvo::MidiStreamParser parser;
    Outcome out;
    for (size_t at = 0, k = 0; at < size; ++k) {
        size_t n = length(k);
        if (n == 0 || n > size - at) n = size - at;
        const int dropped = parser.Feed(data + at, n, [&](uint32_t packed) { Take(out, packed); });
        Check(dropped >= 0);
        out.dropped += static_cast<size_t>(dropped);
        at += n;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t cut = data[0];
    const uint8_t* stream = data + 1;
    const size_t n = size - 1;
    const Outcome whole = Parse(stream, n, [](size_t) { return size_t{0}; });
    Check(whole.messages + whole.dropped <= n);
    Check(Parse(stream, n, [](size_t) { return size_t{1}; }) == whole);
    Check(Parse(stream, n, [cut](size_t k) { return size_t{1} + (cut + k * 7) % 13; }) == whole);
    return 0;
}
