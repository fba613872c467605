#pragma once
// A Metronome's master track: from which bar on which signature and tempo hold, and the
// loop after which the bars count from 1 again; and its ".mtr" file. The list itself is
// plain data: its Metronome guards it (DatTempo::EditMasterTrack), so the clock's bar
// start and the editor never meet inside it. The file functions are pure: any thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelvo {

inline constexpr int32_t kMtrRecordBytes = 40;
inline constexpr int32_t kMtrHeaderBytes = 8;
inline constexpr int32_t kMtrMinRecordBytes = 16;
// No one writes a master track of more entries than this by hand.
inline constexpr int32_t kMaxMasterTrackEntries = 100000;
// A record longer than this is no master-track record.
inline constexpr int32_t kMaxMtrRecordBytes = 4096;

// One entry of a master track (DAT = data, Ein Mt Eintrag = one master-track entry):
// from `bar` on, numerator/denominator at `tempo`.
struct DATEinMtEintrag {
    int32_t bar = 1;
    int32_t numerator = 4;
    int32_t denominator = 4;
    int32_t tempo = 120;
    uint8_t selected = 0;  // 1 while one of the entry's fields in the editor has the focus
    bool operator==(const DATEinMtEintrag&) const = default;
};

// The master track (DAT_GUI = the data of what the editor shows): its entries in list
// order and its loop length in bars (0 = no loop).
struct DAT_GUI_MasterTrack {
    DAT_GUI_MasterTrack() { Reset(); }
    // One entry (1, 4/4, 120) and no loop, as a new Metronome has.
    void Reset() {
        entries.assign(1, DATEinMtEintrag{});
        loopLength = 0;
    }
    std::vector<DATEinMtEintrag> entries;
    int32_t loopLength = 0;
    bool operator==(const DAT_GUI_MasterTrack&) const = default;
};

// What MasterTrackCheck found.
struct MasterTrackCheckResult {
    bool ok = true;          // false: two entries share a bar
    bool reordered = false;  // the entries were sorted
};
// Sorts the entries by bar, scanning adjacent pairs from the end; stops at the first pair
// of equal bars (the list then stays as far as it was sorted).
MasterTrackCheckResult MasterTrackCheck(DAT_GUI_MasterTrack& track);

// A denominator moved from `current` toward `asked` by halving (while above it and above
// 1) or doubling (while below it and below 64).
int32_t StepDenominator(int32_t current, int32_t asked);
// The clock ticks of a bar of n/d (d a power of two), truncated.
inline int64_t BarTicks(int64_t numerator, int64_t denominator) {
    return denominator > 0 ? numerator * 480 / denominator : 0;
}

// Values a file or image brings, made safe for the clock and the editor: tempo 1..999,
// numerator and bar 1 or more, denominator a power of two 1..64 reached from 4.
DATEinMtEintrag SanitisedEntry(DATEinMtEintrag e);

// The ".mtr" image: record size 40, N, N records of 40 bytes (the 20 bytes of row
// references written as zeros), loop length.
std::vector<uint8_t> MasterTrackFileBytes(const DAT_GUI_MasterTrack& track);
// Reads an ".mtr" image. The record size must be 16 or more, N 1..kMaxMasterTrackEntries
// and the image exactly 12 + size x N + 4 bytes long; the selected flags and the row
// references are not taken. nullopt with `problem` set otherwise.
std::optional<DAT_GUI_MasterTrack> ParseMasterTrackFile(std::span<const uint8_t> bytes, std::string& problem);

// Writes the file through a temporary file; false when it could not be written.
bool SaveMasterTrackFile(const std::filesystem::path& path, const DAT_GUI_MasterTrack& track);
// Reads a file; nullopt with `problem` set when it cannot be read or is no master track.
std::optional<DAT_GUI_MasterTrack> LoadMasterTrackFile(const std::filesystem::path& path,
                                                       std::string& problem);

}  // namespace zelvo
