#pragma once
// The save images of the In, Out and Thru panels, written and read field by field in
// their stored little-endian layout.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zelvo {

// In and Out panels: 228 bytes.
struct InOutSaveImage {
    static constexpr size_t kSize = 228;
    static constexpr size_t kGroupNameBytes = 200;

    int32_t top = 0;
    int32_t left = 0;
    int32_t device = 0;
    int32_t leftBeforeGroup = -1;
    int32_t topBeforeGroup = -1;
    int32_t groupState = 0;  // read as 0 unless 0, 1 or 2
    // Cut to 199 characters when written; read up to its terminator within 200 bytes.
    std::string groupName;
    int32_t groupLabelWanted = 0;

    std::vector<uint8_t> Write() const;
    // Reads exactly kSize bytes; the caller hands a full-size image.
    static InOutSaveImage Read(std::span<const uint8_t> image);
};

// Thru panel: 8 bytes.
struct ThruSaveImage {
    static constexpr size_t kSize = 8;
    int32_t top = 0;
    int32_t left = 0;

    std::vector<uint8_t> Write() const;
    static ThruSaveImage Read(std::span<const uint8_t> image);
};

}  // namespace zelvo
