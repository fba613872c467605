// The Player panel's save image: global part, then the tracks.
#include "PlayerSaveImage.h"
#include "DatPlayer.h"

namespace zelvo {

SubRecordSizeTable::SubRecordSizeTable() = default;

std::vector<uint8_t> WritePlayerImage(const DatPlayer& /*player*/, const PlayerPanelImage& /*panel*/) {
    return {};
}

PlayerPanelImage ReadPlayerImage(std::span<const uint8_t> /*image*/, DatPlayer& /*player*/) {
    return {};
}

}  // namespace zelvo
