#pragma once
// The Metronome panel's save image (24976 bytes) and the master-track records written
// after it, field by field, little-endian; and the rules a room image checks them by
// before any module is built. Pure and Qt-free: any thread (the panel, the room reader
// and the fuzz target call them).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "MasterTrack.h"
#include "Table.h"

namespace zelvo {

class DatTempo;

inline constexpr size_t kMetronomeImageBytes = 24976;
inline constexpr int kMetronomeTableImages = 20;
inline constexpr size_t kMetronomeEntryBytes = 16;
// Table slots the seven parameters use.
inline constexpr int kMetronomeTableSlots = 7;

// One table image of the save image: name, values and the parameter slot it belongs to.
struct MetronomeTableImage {
    std::string name;  // read up to 199 characters
    std::array<float, kTableSize> trueValues{};
    std::array<int32_t, kTableSize> scaled{};
    int32_t slot = 0;
    bool operator==(const MetronomeTableImage&) const = default;
};

// The fields of the save image.
struct MetronomeSaveImage {
    int32_t top = 0;
    int32_t left = 0;
    int32_t entries = 1;  // N, master-track records after the image
    int32_t pendingTempo = 120;
    int32_t pendingNumerator = 4;
    int32_t pendingDenominator = 4;
    uint8_t audioClick = 1;
    uint8_t markOne = 1;
    uint8_t running = 0;
    uint8_t masterTrack = 0;
    uint8_t swing = 0;
    int32_t swingRate = 16;
    std::vector<MetronomeTableImage> tables;  // the T images in use, at most 20
    int32_t leftBeforeGroup = -1;
    int32_t topBeforeGroup = -1;
    int32_t groupState = 0;
    std::string groupName;  // cut to 199 characters when written
    int32_t groupLabelWanted = 0;

    std::vector<uint8_t> Write() const;
    // Reads an image of kMetronomeImageBytes (the room reader pads a shorter one with the
    // new panel's own); values are made safe: pending tempo 1..999, numerator 1..999,
    // denominator a power of two 1..64, swing rate 0..127, flags 0 or 1, T 0..20.
    static MetronomeSaveImage Read(std::span<const uint8_t> image);
    // What is wrong with a stored image, empty when nothing: a position out of reach or a
    // master track of an impossible size.
    static std::string Problem(std::span<const uint8_t> stored);
    // The bytes of master-track records that follow the stored image; nullopt when N is
    // impossible.
    static std::optional<size_t> ExtraBytes(std::span<const uint8_t> stored);
    // The settings, the table copies (into the slots that hold a table) and the running
    // state onto a Metronome's engine. GUI thread.
    void ApplyTo(DatTempo& t) const;
    bool operator==(const MetronomeSaveImage&) const = default;
};

// The records after the image: bar, numerator, denominator and tempo of each entry in
// list order, then the loop length.
void WriteMasterTrackRecords(ByteWriter& out, const DAT_GUI_MasterTrack& track);
// Reads `entries` records and the loop length; values made safe as a file's are. No
// entry (N = 0) gives a new master track. Stops at the end of the data.
DAT_GUI_MasterTrack ReadMasterTrackRecords(ByteReader& in, int32_t entries);

}  // namespace zelvo
