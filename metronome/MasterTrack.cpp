/*
 * Sorts, sanitises and serialises a master track. Saving builds the complete image in memory and
 * then hands it to the atomic file writer. Loading reads a bounded number of bytes, checks the
 * header against the real length and passes each record through the sanitiser. Entries keep their
 * file order on loading: sorting and the search for equal bars are a separate call that changes
 * the caller's list in place. No state is kept between calls.
 */
#include "MasterTrack.h"

#include <utility>

#include "ByteIO.h"
#include "NumericHelpers.h"

namespace zelvo {

MasterTrackCheckResult MasterTrackCheck(DAT_GUI_MasterTrack& track) {
    MasterTrackCheckResult result;
    auto& e = track.entries;
    // A swap restarts the scan from the end, so the loop leaves only after a full pass without a
    // swap, when the bars rise strictly. Bars 3, 5, 3 become 3, 3, 5, and the next pass meets the
    // equal pair: ok is false and reordered true. With fewer than two entries the scan has no
    // pair.
    for (bool again = true; again;) {
        again = false;
        for (size_t k = e.size(); k >= 2; --k) {
            DATEinMtEintrag& earlier = e[k - 2];
            DATEinMtEintrag& later = e[k - 1];
            if (earlier.bar < later.bar) continue;
            if (earlier.bar == later.bar) {
                result.ok = false;
                return result;
            }
            std::swap(earlier, later);
            result.reordered = true;
            again = true;
            break;
        }
    }
    return result;
}

// `current` must be 1 or more, because doubling 0 would never end. From 4, asking for 3 gives 2,
// asking for 6 gives 8, 0 or less gives 1 and 100 gives 64.
int32_t StepDenominator(int32_t current, int32_t asked) {
    int32_t r = current;
    if (r > asked) {
        while (r > asked && r > 1) r /= 2;
    } else {
        while (r < asked && r < 64) r *= 2;
    }
    return r;
}

DATEinMtEintrag SanitisedEntry(DATEinMtEintrag e) {
    e.tempo = IClamp(1, 999, e.tempo);
    e.numerator = IMax(1, e.numerator);
    e.denominator = StepDenominator(4, e.denominator);
    e.bar = IMax(1, e.bar);
    return e;
}

std::vector<uint8_t> MasterTrackFileBytes(const DAT_GUI_MasterTrack& track) {
    ByteWriter w;
    w.I32(kMtrRecordBytes);
    w.I32(static_cast<int32_t>(track.entries.size()));
    for (const DATEinMtEintrag& e : track.entries) {
        w.I32(e.bar);
        w.I32(e.numerator);
        w.I32(e.denominator);
        w.I32(e.tempo);
        // These 4 bytes and the 20 below follow four 4-byte numbers, which makes the 40 bytes
        // announced in the header.
        const uint8_t flagAndPadding[4] = {e.selected, 0, 0, 0};
        w.Bytes(flagAndPadding, 4);
        const uint8_t rowReferences[20] = {};
        w.Bytes(rowReferences, sizeof rowReferences);
    }
    w.I32(track.loopLength);
    return w.Data();
}

std::optional<DAT_GUI_MasterTrack> ParseMasterTrackFile(std::span<const uint8_t> bytes,
                                                        std::string& problem) {
    ByteReader r(bytes);
    const int32_t size = r.I32();
    const int32_t n = r.I32();
    if (!r.Ok()) {
        problem = "The file is too short for a master track.";
        return std::nullopt;
    }
    if (size < kMtrMinRecordBytes || size > kMaxMtrRecordBytes) {
        problem = "The file's record size " + std::to_string(size) + " is no master-track record.";
        return std::nullopt;
    }
    if (n < 1 || n > kMaxMasterTrackEntries) {
        problem = "The file holds " + std::to_string(n) + " entries; a master track has 1 to " +
                  std::to_string(kMaxMasterTrackEntries) + ".";
        return std::nullopt;
    }
    // The exact length is settled before anything is reserved: two records of 40 bytes need 8 + 80
    // + 4 = 92.
    const uint64_t expected = uint64_t{kMtrHeaderBytes} + uint64_t(size) * uint64_t(n) + 4;
    if (bytes.size() != expected) {
        problem = "The file has " + std::to_string(bytes.size()) + " bytes where " + std::to_string(n) +
                  " entries take " + std::to_string(expected) + ".";
        return std::nullopt;
    }
    DAT_GUI_MasterTrack track;
    // The constructor has put in a default entry, which would otherwise stand before the first
    // record.
    track.entries.clear();
    track.entries.reserve(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        DATEinMtEintrag e;
        e.bar = r.I32();
        e.numerator = r.I32();
        e.denominator = r.I32();
        e.tempo = r.I32();
        // The size check above keeps this subtraction from wrapping; a 40-byte record skips 24.
        r.Skip(static_cast<size_t>(size) - 16);  // selected flag, padding, row references
        track.entries.push_back(SanitisedEntry(e));
    }
    track.loopLength = IClamp(0, 999, r.I32());
    if (!r.Ok()) {
        problem = "The file ends inside its entries.";
        return std::nullopt;
    }
    return track;
}

bool SaveMasterTrackFile(const std::filesystem::path& path, const DAT_GUI_MasterTrack& track) {
    const std::vector<uint8_t> bytes = MasterTrackFileBytes(track);
    return SaveFileAtomically(path, bytes);
}

std::optional<DAT_GUI_MasterTrack> LoadMasterTrackFile(const std::filesystem::path& path,
                                                       std::string& problem) {
    // The length of the largest image the parser accepts, so a longer file is refused at the read.
    constexpr size_t kMaxBytes = kMtrHeaderBytes + size_t{kMaxMtrRecordBytes} * kMaxMasterTrackEntries + 4;
    const std::optional<std::vector<uint8_t>> bytes = ReadFileBounded(path, kMaxBytes);
    if (!bytes) {
        problem = "The file cannot be read or is too large for a master track.";
        return std::nullopt;
    }
    return ParseMasterTrackFile(*bytes, problem);
}

}  // namespace zelvo
