#pragma once
// One Player track in a ".track" file: the 12 bytes "PlayerTrack" and a zero, then the
// track's record (its size word T counts the bytes after the magic), its chord voices and
// its info text. Saving writes a temporary file renamed over the target; opening fills the
// track its caller appended last. Qt-free; dialogs go through UserDialogs. GUI thread.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zelvo {

class DatOnePlayerTrack;
class DatPlayer;
class UserDialogs;

inline constexpr char kPlayerTrackMagic[] = "PlayerTrack";  // with its zero: 12 bytes
inline constexpr size_t kPlayerTrackMagicBytes = 12;
inline constexpr char kPlayerTrackFilter[] = "Player Track Files (*.track)|*.track";

// The whole file of `track` (Player Track File Image).
std::vector<uint8_t> PlayerTrackFileImage(const DatOnePlayerTrack& track);

// Reads a track file's bytes into the newest track of `player`; empty when done, else what
// is wrong (the track then keeps its defaults).
std::string ReadPlayerTrackFileImage(std::span<const uint8_t> file, DatPlayer& player);

// Shows the save dialog in `folder` and writes the track; a failed write is reported.
void SavePlayerTrackFile(const DatOnePlayerTrack& track, UserDialogs& dialogs,
                         const std::filesystem::path& folder);

// Shows the open dialog in `folder` and reads the chosen file into the newest track of
// `player`, which the caller appended (with TracksEnabled 0) for it.
void OpenPlayerTrackFile(DatPlayer& player, UserDialogs& dialogs, const std::filesystem::path& folder);

// The caller's part of opening a track file: asks whether a new track may be appended,
// appends a default track, keeps the slow thread off the list while OpenPlayerTrackFile
// fills it. The new track (default when the file was cancelled or refused); null when the
// user cancelled or the list is full.
DatOnePlayerTrack* OpenTrackFileAsNewTrack(DatPlayer& player, UserDialogs& dialogs,
                                           const std::filesystem::path& folder);

}  // namespace zelvo
