// The room image reader on arbitrary bytes, under the rules of the full program and under
// rules that limit parameters and ask for extra data. Whatever it takes is written again
// and must read back the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "RoomImage.h"

namespace {

void Check(std::span<const uint8_t> bytes, const zelvo::RoomImageRules& rules) {
    const zelvo::RoomImageResult read = zelvo::ParseRoomImage(bytes, rules);
    if (!read.image) {
        if (read.problem.empty()) __builtin_trap();
        return;
    }
    const std::vector<uint8_t> again = zelvo::RoomImageBytes(*read.image);
    const zelvo::RoomImageResult back = zelvo::ParseRoomImage(again, rules);
    if (!back.image || !(*back.image == *read.image)) __builtin_trap();
}

zelvo::RoomImageRules StrictRules() {
    zelvo::RoomImageRules rules = zelvo::AllModuleTypesRules();
    rules.parameterCount = [](int32_t type) { return type == 0 ? 2 : (type == 8 ? -1 : 0); };
    // A type whose image names the length of its extra data in its first byte.
    rules.extraBytes = [](int32_t type, std::span<const uint8_t> image) -> std::optional<size_t> {
        if (type != 4) return size_t{0};
        if (image.empty()) return std::nullopt;
        return size_t{image[0]} * 16 + 4;
    };
    return rules;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const zelvo::RoomImageRules all = zelvo::AllModuleTypesRules();
    static const zelvo::RoomImageRules strict = StrictRules();
    const std::span<const uint8_t> bytes(data, size);
    Check(bytes, all);
    Check(bytes, strict);
    return 0;
}
