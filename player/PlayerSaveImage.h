#pragma once
// The Player panel's save image, the bytes a room file and the clipboard keep of a Player:
// the panel's place, the general part (active flag, track count, name, individual output
// count, group), the "Global Active" table and parameter, the Player's note text, then
// every track's record with its chord voices and info text. Qt-free, so the room image
// check and its fuzz target read it. GUI thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "PlayerSaveRecords.h"

namespace zelvo {

class DatPlayer;

// The global tables: int32 6184 and five copies of "PT_Player Global Active" (Active und
// andere globale Tables = active and other global tables).
struct S_ActiveUndAndereGlobTables {
    static constexpr size_t kSize = 6184;
};
// The global parameters: int32 1724 and five copies of "Global Active".
struct S_ActiveUndAndereGlobRemotePars {
    static constexpr size_t kSize = 1724;
};
// The global part the panel keeps (Player Save Gesamtrahmen = player save whole frame);
// its last 800 bytes (track handles) are never part of an image.
struct S_PlayerSaveGesamtRahmen {
    static constexpr size_t kSize = 9248;
    static constexpr size_t kGeneral = 0;
    static constexpr size_t kGeneralBytes = 432;
    static constexpr size_t kGlobalTables = 432;
    static constexpr size_t kGlobalParameters = 6616;
    static constexpr size_t kStringBlock = 8340;
    static constexpr size_t kStringBlockBytes = 84;
    static constexpr size_t kReserved = 8424;
    static constexpr size_t kImageBytes = 8448;  // without the track handles
};

// Offsets of the image itself.
namespace player_image {
inline constexpr size_t kTop = 0;
inline constexpr size_t kLeft = 4;
inline constexpr size_t kFrame = 8;  // S_PlayerSaveGesamtRahmen
inline constexpr size_t kActive = kFrame + 4;
inline constexpr size_t kTrackCount = kFrame + 8;
inline constexpr size_t kName = kFrame + 12;
inline constexpr size_t kOutputCount = kFrame + 212;
inline constexpr size_t kNoteTextLength = kFrame + S_PlayerSaveGesamtRahmen::kStringBlock + 4;
inline constexpr size_t kGlobalPartBytes = kFrame + S_PlayerSaveGesamtRahmen::kImageBytes;  // 8456
}  // namespace player_image

// The largest image the program writes: 200 tracks of 20 voices, every text at its longest.
inline constexpr size_t kMaxPlayerImageBytes =
    player_image::kGlobalPartBytes + kMaxSavedNoteBytes +
    size_t{200} * SavedTrackBytes(kMaxSavedVoices, kMaxSavedNoteBytes);

// The layout the readers expect, as running offsets: 11 global entries from 8, then 31
// track entries; an expected size is the difference of two neighbours.
struct SubRecordSizeTable {
    std::array<int32_t, 11> global{};
    std::array<int32_t, 31> track{};
    SubRecordSizeTable();
};

// What the image holds of the panel and the module around the Player.
struct PlayerPanelImage {
    int32_t top = 0;
    int32_t left = 0;
    int32_t active = 1;
    std::string name;         // at most 199 characters are stored
    int32_t outputCount = 0;  // the panel's individual output connectors
    int32_t leftBeforeGroup = -1;
    int32_t topBeforeGroup = -1;
    int32_t groupState = 0;
    std::string groupName;
    int32_t groupLabelWanted = 0;
    // Said when the Player opens (tracks its image counts but holds no records of); empty
    // when there is nothing to say. Never written.
    std::string openMessage;
};

// The whole image of `player` with the panel's fields.
std::vector<uint8_t> WritePlayerImage(const DatPlayer& player, const PlayerPanelImage& panel);

// Reads an image into a Player fresh from its constructor (one default track): the general
// part, the global table and parameter, the note text, the tracks, then the individual
// outputs remade in the order of their saved numbers. Returns the panel's fields; the
// module's active flag is applied here. Tracks the count names beyond the records the image
// holds keep their defaults, and the open message says so. Tolerant and bounded on any bytes.
PlayerPanelImage ReadPlayerImage(std::span<const uint8_t> image, DatPlayer& player);

// What is wrong with an image, checked before any module is built; empty when nothing.
std::string PlayerImageProblem(std::span<const uint8_t> image);

}  // namespace zelvo
