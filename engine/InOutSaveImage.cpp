/*
 * Turns panel fields into bytes and back. The bytes carry no field tags, so Write and Read must go
 * through the fields in the same order, and the offsets given to PositionProblem must match it.
 * Read does not range-check positions; that is left to Problem.
 */
#include "InOutSaveImage.h"

#include <initializer_list>

#include "ByteIO.h"
#include "GroupFieldsImage.h"

namespace zelvo {

std::string PositionProblem(std::span<const uint8_t> stored, std::initializer_list<PositionField> fields) {
    for (const PositionField& f : fields) {
        // For offset 12, an image of 12 bytes is skipped, one of 14 is refused and one of 16 is
        // read.
        if (stored.size() <= f.offset) continue;
        if (stored.size() < f.offset + 4) return "has an image that ends inside a position";
        ByteReader r(stored.subspan(f.offset, 4));
        const int32_t v = r.I32();
        if (v < -kMaxPanelPosition || v > kMaxPanelPosition)
            return "is placed outside any room (" + std::string(f.name) + " " + std::to_string(v) + ")";
    }
    return {};
}

std::vector<uint8_t> InOutSaveImage::Write() const {
    ByteWriter w;
    w.I32(top);
    w.I32(left);
    w.I32(device);
    WriteGroupFields(w, *this);
    if (deviceName) w.FixedString(*deviceName, kDeviceNameBytes);
    return w.Data();
}

InOutSaveImage InOutSaveImage::Read(std::span<const uint8_t> image) {
    ByteReader r(image);
    InOutSaveImage s;
    s.top = r.I32();
    s.left = r.I32();
    s.device = r.I32();
    // A name that fills its whole field is kept whole, as these panels always read it.
    ReadGroupFields(r, s, kGroupNameBytes);
    // An image of 548 bytes or more sets the name even when it is empty; a 228-byte one leaves it
    // unset.
    if (image.size() >= kOutSize) s.deviceName = r.FixedString(kDeviceNameBytes);
    return s;
}

std::string InOutSaveImage::Problem(std::span<const uint8_t> stored) {
    // Bytes 8..11 hold the device, which is no position; the group's two positions follow it.
    return PositionProblem(
        stored, {{"top", 0}, {"left", 4}, {"left before its group", 12}, {"top before its group", 16}});
}

std::vector<uint8_t> ThruSaveImage::Write() const {
    ByteWriter w;
    w.I32(top);
    w.I32(left);
    return w.Data();
}

ThruSaveImage ThruSaveImage::Read(std::span<const uint8_t> image) {
    ByteReader r(image);
    ThruSaveImage s;
    s.top = r.I32();
    s.left = r.I32();
    return s;
}

std::string ThruSaveImage::Problem(std::span<const uint8_t> stored) {
    return PositionProblem(stored, {{"top", 0}, {"left", 4}});
}

}  // namespace zelvo
