// The room image reader on arbitrary bytes, under the rules of the full program and under
// rules that limit parameters and ask for extra data. Whatever it takes is written again
// and must read back the same, and each panel image it takes reads as its panel reads it:
// over the new panel's own image, with every position in reach.
#include <algorithm>
#include <cmath>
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
#ifdef ZELVO_WITH_METRONOME
#include "MetronomeModuleTypes.h"
#include "MetronomeSaveImage.h"
#endif
#ifdef ZELVO_WITH_MODIFIER
#include "ModifierModuleTypes.h"
#include "ModifierSaveImage.h"
#endif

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

void CheckPanelImage(const zelvo::RoomModuleImage& m, bool program) {
    if (m.type == zelvo::kTypeIn || m.type == zelvo::kTypeOut) {
        zelvo::InOutSaveImage fresh;
        fresh.top = 155;
        fresh.left = 2;
        const auto s = zelvo::InOutSaveImage::Read(Over(fresh.Write(), m.image));
        if (!InReach(s.top) || !InReach(s.left) || !InReach(s.leftBeforeGroup) || !InReach(s.topBeforeGroup))
            __builtin_trap();
        if (!(zelvo::InOutSaveImage::Read(s.Write()) == s)) __builtin_trap();
#ifdef ZELVO_WITH_METRONOME
    } else if (m.type == zelvo::kTypeTempo && program) {
        // Checked before it was taken: its master-track records follow it whole.
        if (!zelvo::MetronomeSaveImage::Problem(m.image).empty()) __builtin_trap();
        const auto own = zelvo::MetronomeSaveImage{}.Write();
        const auto s = zelvo::MetronomeSaveImage::Read(Over(own, m.image));
        if (!InReach(s.top) || !InReach(s.left) || !InReach(s.leftBeforeGroup) || !InReach(s.topBeforeGroup))
            __builtin_trap();
        // Compared as bytes: a table's true value may be NaN.
        if (zelvo::MetronomeSaveImage::Read(s.Write()).Write() != s.Write()) __builtin_trap();
        const auto extra = zelvo::MetronomeSaveImage::ExtraBytes(m.image);
        if (!extra || *extra != m.extra.size()) __builtin_trap();
        zelvo::ByteReader r(m.extra);
        (void)zelvo::ReadMasterTrackRecords(r, s.entries);
#endif
#ifdef ZELVO_WITH_MODIFIER
    } else if (m.type == zelvo::kTypeModifier) {
        // Every value used as an index comes back in range, and the image reads back as written.
        const auto s = zelvo::ModifierSaveImage::Read(Over(zelvo::ModifierSaveImage().Write(), m.image));
        if (!InReach(s.top) || !InReach(s.left) || !InReach(s.leftBeforeGroup) || !InReach(s.topBeforeGroup))
            __builtin_trap();
        for (size_t i = 0; i < zelvo::kModifierSlots; ++i) {
            const zelvo::EinModifierParameter& p = s.slotRecords[i];
            if (p.Operation < 0 || p.Operation > 11 || p.UseSource < 0 || p.UseSource > 12 ||
                p.StatusItem < 0 || p.StatusItem > 7 || !std::isfinite(p.LegacyFactor) ||
                !std::isfinite(p.LegacyDivisor))
                __builtin_trap();
        }
        if (s.filterGrid < 0 || s.filterGrid > 19 || s.softQuantizeGrid < 0 || s.softQuantizeGrid > 19)
            __builtin_trap();
        const std::vector<uint8_t> written = s.Write();
        if (zelvo::ModifierSaveImage::Read(written).Write() != written) __builtin_trap();
#endif
    } else if (m.type == zelvo::kTypeThru || m.type == zelvo::kTypePitchToMidi ||
               m.type == zelvo::kTypeListener) {
        // A Listener's image begins with its position as these do; the rest is bounded
        // when the panel reads it.
        const auto s = zelvo::ThruSaveImage::Read(Over(zelvo::ThruSaveImage{7, 9}.Write(), m.image));
        if (!InReach(s.top) || !InReach(s.left)) __builtin_trap();
        if (!(zelvo::ThruSaveImage::Read(s.Write()) == s)) __builtin_trap();
    }
}

void Check(std::span<const uint8_t> bytes, const zelvo::RoomImageRules& rules, bool program) {
    const zelvo::RoomImageResult read = zelvo::ParseRoomImage(bytes, rules);
    if (!read.image) {
        if (read.problem.empty()) __builtin_trap();
        return;
    }
    for (const zelvo::RoomModuleImage& m : read.image->modules) CheckPanelImage(m, program);
    const std::vector<uint8_t> again = zelvo::RoomImageBytes(*read.image);
    const zelvo::RoomImageResult back = zelvo::ParseRoomImage(again, rules);
    if (!back.image || !(*back.image == *read.image)) __builtin_trap();
}

// The program's own types.
zelvo::RoomImageRules ProgramRules() {
    zelvo::ModuleTypeRegistry types;
    zelvo::RegisterEngineModuleTypes(types);
    zelvo::RegisterAudioModuleTypes(types);
#ifdef ZELVO_WITH_METRONOME
    zelvo::RegisterMetronomeModuleTypes(types);
#endif
#ifdef ZELVO_WITH_MODIFIER
    zelvo::RegisterModifierModuleTypes(types);
#endif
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
    Check(bytes, all, true);
    Check(bytes, strict, false);
    return 0;
}
