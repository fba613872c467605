// The room image reader on arbitrary bytes, under the rules of the full program and under
// rules that limit parameters and ask for extra data. Whatever it takes is written again
// and must read back the same, and each panel image it takes reads as its panel reads it:
// over the new panel's own image, with every position in reach.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "AudioModuleTypes.h"
#include "FuzzMaxLen.h"
#include "InOutSaveImage.h"
#include "ListenerModuleTypes.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"
#include "RoomImage.h"

// A room file may hold up to kMaxRoomFileBytes, far more than a fuzzer can grow into. A
// full room of over a hundred wired modules with a long note saves to about 22 KB; a bound of
// ten times that keeps every run quick while inputs of whole rooms and more fit. The
// size limits themselves are reached by size fields, which small inputs can state, and
// the replay tries inputs of megabytes.
const size_t zelvo::fuzz::kMaxLen = 256 * 1024;

namespace {

bool InReach(int32_t v) {
    return v >= -zelvo::kMaxPanelPosition && v <= zelvo::kMaxPanelPosition;
}

// The stored bytes over a new panel's image, as the panel reads them.
std::vector<uint8_t> Over(std::vector<uint8_t> own, const std::vector<uint8_t>& stored) {
    std::copy_n(stored.begin(), std::min(stored.size(), own.size()), own.begin());
    return own;
}

void CheckPanelImage(const zelvo::RoomModuleImage& m) {
    if (m.type == zelvo::kTypeIn || m.type == zelvo::kTypeOut) {
        zelvo::InOutSaveImage fresh;
        fresh.top = 155;
        fresh.left = 2;
        const auto s = zelvo::InOutSaveImage::Read(Over(fresh.Write(), m.image));
        if (!InReach(s.top) || !InReach(s.left) || !InReach(s.leftBeforeGroup) || !InReach(s.topBeforeGroup))
            __builtin_trap();
        if (!(zelvo::InOutSaveImage::Read(s.Write()) == s)) __builtin_trap();
    } else if (m.type == zelvo::kTypeThru || m.type == zelvo::kTypePitchToMidi ||
               m.type == zelvo::kTypeListener) {
        // A Listener's image begins with its position as these do; the rest is bounded
        // when the panel reads it.
        const auto s = zelvo::ThruSaveImage::Read(Over(zelvo::ThruSaveImage{7, 9}.Write(), m.image));
        if (!InReach(s.top) || !InReach(s.left)) __builtin_trap();
        if (!(zelvo::ThruSaveImage::Read(s.Write()) == s)) __builtin_trap();
    }
}

void Check(std::span<const uint8_t> bytes, const zelvo::RoomImageRules& rules) {
    const zelvo::RoomImageResult read = zelvo::ParseRoomImage(bytes, rules);
    if (!read.image) {
        if (read.problem.empty()) __builtin_trap();
        return;
    }
    for (const zelvo::RoomModuleImage& m : read.image->modules) CheckPanelImage(m);
    const std::vector<uint8_t> again = zelvo::RoomImageBytes(*read.image);
    const zelvo::RoomImageResult back = zelvo::ParseRoomImage(again, rules);
    if (!back.image || !(*back.image == *read.image)) __builtin_trap();
}

// The program's own types.
zelvo::RoomImageRules ProgramRules() {
    zelvo::ModuleTypeRegistry types;
    zelvo::RegisterEngineModuleTypes(types);
    zelvo::RegisterAudioModuleTypes(types);
    zelvo::RegisterListenerModuleTypes(types);
    return types.ImageRules(false);
}

// The program's types with rules later types bring: a Thru with two parameters, a type
// whose modules decide their count, and one whose image names the length of its extra
// data in its first byte.
zelvo::RoomImageRules StrictRules() {
    zelvo::ModuleTypeRegistry types;
    zelvo::RegisterEngineModuleTypes(types);
    zelvo::RegisterAudioModuleTypes(types);
    types.Find(zelvo::kTypeThru)->ownParameters = 2;
    const auto none = [](zelvo::ZelvoEngine&) -> zelvo::MidiModul* { return nullptr; };
    zelvo::ModuleTypeInfo deciding;
    deciding.code = zelvo::kTypeListener;
    deciding.makeModule = none;
    types.Register(deciding);
    zelvo::ModuleTypeInfo extra;
    extra.code = zelvo::kTypeTempo;
    extra.makeModule = none;
    extra.ownParameters = 0;
    extra.extraBytes = [](std::span<const uint8_t> image) -> std::optional<size_t> {
        if (image.empty()) return std::nullopt;
        return size_t{image[0]} * 16 + 4;
    };
    types.Register(extra);
    return types.ImageRules(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const zelvo::RoomImageRules all = ProgramRules();
    static const zelvo::RoomImageRules strict = StrictRules();
    const std::span<const uint8_t> bytes(data, size);
    Check(bytes, all);
    Check(bytes, strict);
    return 0;
}
