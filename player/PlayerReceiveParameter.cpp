#include "PlayerReceiveParameter.h"

#include <utility>

namespace zelvo {

namespace {
// The owner applies a player parameter's values; the base needs a non-null target to hand
// them on.
int gOwnerAppliesMarker = 0;
}  // namespace

PlayerReceiveParameter::PlayerReceiveParameter() = default;

PlayerReceiveParameter::PlayerReceiveParameter(Relaxed<int32_t>* word, ReceiveParameterSettings settings,
                                               ControlKind kind, DatPlayer* player, int32_t trackNumber,
                                               std::string extraText)
    : AReceiveParameter(&gOwnerAppliesMarker, std::move(settings)),
      Word(word),
      TrackNumber(trackNumber),
      ExtraText(std::move(extraText)),
      Player(player) {
    controlKind = kind;
}

PlayerReceiveParameter::~PlayerReceiveParameter() = default;

}  // namespace zelvo
