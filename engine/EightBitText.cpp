/*
 * Converts stored bytes to Unicode characters and back through one table for 0x80..0x9F; outside
 * that range byte and character number are equal. The UTF-8 conversion takes each byte through the
 * same lookup.
 */
#include "EightBitText.h"

#include <array>

namespace zelvo {

namespace {

// Bytes 0x80..0x9F; the undefined ones keep their own number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char16_t CharacterOfStoredByte(uint8_t byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t{byte};
}

int StoredByteOf(char32_t c) {
    // Characters 0x80..0x9F must go through the table: U+0081 is found at index 1 and gives 0x81,
    // but U+0080 has no entry and gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c) return static_cast<int>(0x80 + i);
    return -1;
}

std::string Utf8OfStoredText(std::string_view stored) {
    std::string utf8;
    utf8.reserve(stored.size());
    for (const char b : stored) {
        const char16_t c = CharacterOfStoredByte(static_cast<uint8_t>(b));
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes are enough, as a char16_t ends at 0xFFFF: byte 0x80 becomes 0x20AC,
            // written as E2 82 AC.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

}  // namespace zelvo
