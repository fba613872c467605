#pragma once
// A panel's save image (Spiegel = mirror) as the room file and the module clipboard store
// it. The image is written and read field by field (never a copy of the panel object);
// the section positions serve panels that keep their image in sections of a separate
// buffer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvo {

struct SpiegelDescriptor {
    std::vector<uint8_t> image;  // empty: the panel has no image
    std::array<int32_t, 20> sections{};
    std::array<int32_t, 50> moreSections{};

    int32_t Size() const { return static_cast<int32_t>(image.size()); }
    // The image lives in the panel's separate buffer (read whole, not over a record).
    bool Separate() const { return sections[0] != 0; }
};

// A separate image larger than this is refused: its size comes from the file. A Player of
// 200 tracks of 20 voices needs about 96 MB.
inline constexpr size_t kMaxSeparateImageBytes = size_t{128} * 1024 * 1024;

}  // namespace zelvo
