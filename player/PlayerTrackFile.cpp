// ".track" files: one Player track behind a 12-byte magic.
#include "PlayerTrackFile.h"

#include "DatPlayer.h"

namespace zelvo {

std::vector<uint8_t> PlayerTrackFileImage(const DatOnePlayerTrack& /*track*/) {
    return {};
}
std::string ReadPlayerTrackFileImage(std::span<const uint8_t> /*file*/, DatPlayer& /*player*/) {
    return {};
}
void SavePlayerTrackFile(const DatOnePlayerTrack& /*track*/, UserDialogs& /*dialogs*/,
                         const std::filesystem::path& /*folder*/) {}
void OpenPlayerTrackFile(DatPlayer& /*player*/, UserDialogs& /*dialogs*/,
                         const std::filesystem::path& /*folder*/) {}

}  // namespace zelvo
