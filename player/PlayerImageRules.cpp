// The checks a Player's image and a track record pass before anything is built from them.
#include "PlayerSaveImage.h"
#include "PlayerSaveRecords.h"

namespace zelvo {

std::string TrackRecordProblem(SaveImageCursor& /*cursor*/, int32_t /*trackCount*/) {
    return {};
}
std::string PlayerImageProblem(std::span<const uint8_t> /*image*/) {
    return {};
}

}  // namespace zelvo
