#pragma once
// The save images of the In, Out and Thru panels, written and read field by field in
// their stored little-endian layout, and the check a room image makes of them before
// any panel is built. Qt-free, so the room image reader and its fuzz target use them.
// Pure functions of their bytes: any thread (the panels and the room files call them on
// the GUI thread).
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelvo {

// No panel lies farther than this from the room's corner, either way: far beyond any
// screenful of panels, and close enough that positions plus sizes stay within int and
// the room's drawing area stays a size that can be held in memory.
inline constexpr int32_t kMaxPanelPosition = 10000;

// A position as a save image stores it: a panel moved beyond reach is stored at its
// edge, so a saved room always opens again.
inline int32_t StoredPanelPosition(int v) {
    return std::clamp<int32_t>(v, -kMaxPanelPosition, kMaxPanelPosition);
}

// A stored panel position: its name for the message and its offset in the image.
struct PositionField {
    const char* name;
    size_t offset;
};

// Names the first stored position out of reach, or the one a short image ends inside.
// A position the image does not reach stays the new panel's own.
std::string PositionProblem(std::span<const uint8_t> stored, std::initializer_list<PositionField> fields);

// In and Out panels: 228 bytes; an Out panel adds its device's name after them.
struct InOutSaveImage {
    static constexpr size_t kSize = 228;
    static constexpr size_t kGroupNameBytes = 200;
    // Room for the longest JACK port name ("client:port") and its terminator.
    static constexpr size_t kDeviceNameBytes = 320;
    static constexpr size_t kOutSize = kSize + kDeviceNameBytes;

    int32_t top = 0;
    int32_t left = 0;
    int32_t device = 0;
    int32_t leftBeforeGroup = -1;
    int32_t topBeforeGroup = -1;
    int32_t groupState = 0;  // read as 0 unless 0, 1 or 2
    // Cut to 199 characters when written; read up to its terminator within 200 bytes.
    std::string groupName;
    int32_t groupLabelWanted = 0;
    // Out panel: the chosen device by its name, which stays true while other programs'
    // devices come and go; `device` keeps its place in the list for older readers. Written
    // only when set, cut to 319 characters. An image shorter than kOutSize has none.
    std::optional<std::string> deviceName;

    std::vector<uint8_t> Write() const;
    // Reads the fields the image holds; fields beyond a shorter image read as 0.
    static InOutSaveImage Read(std::span<const uint8_t> image);
    // What is wrong with a stored image, empty when nothing: a position out of reach, or
    // an image that ends inside a position (the panel would mix its own bytes into it).
    static std::string Problem(std::span<const uint8_t> stored);
    bool operator==(const InOutSaveImage&) const = default;
};

// Thru panel: 8 bytes.
struct ThruSaveImage {
    static constexpr size_t kSize = 8;
    int32_t top = 0;
    int32_t left = 0;

    std::vector<uint8_t> Write() const;
    static ThruSaveImage Read(std::span<const uint8_t> image);
    static std::string Problem(std::span<const uint8_t> stored);
    bool operator==(const ThruSaveImage&) const = default;
};

}  // namespace zelvo
