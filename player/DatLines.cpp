#include "DatLines.h"

#include "DatOnePlayerTrack.h"

namespace zelvo {

DatPlayerAlgorithmus::DatPlayerAlgorithmus(DatOnePlayerTrack& track, DatPlayer& player)
    : Track(track), Player(player) {}

DatPlayerAlgorithmus::~DatPlayerAlgorithmus() = default;

DatLines::DatLines(DatOnePlayerTrack& track) : DatPlayerAlgorithmus(track, track.Player) {}

void DatLines::Play(int32_t /*limit*/) {}

}  // namespace zelvo
