#include "DatOnePlayerTrack.h"

#include "DatLines.h"
#include "DatPlayer.h"
#include "ReceiveParameter.h"
#include "Table.h"
#include "TrackEmission.h"
#include "TrackPhrasing.h"
#include "ZelvoEngine.h"

namespace zelvo {

DatOnePlayerTrack::DatOnePlayerTrack(DatPlayer& player, const DatOnePlayerTrack* /*source*/)
    : Player(player) {
    Algorithm = std::make_unique<DatLines>(*this);
    Phrasing = std::make_unique<TrackPhrasing>(*this);
    Emission = std::make_unique<TrackEmission>(*this);
    const int32_t count = player.TrackCount;
    Name = "Track " + std::to_string(count + 1);
    Index = count;
    Number = count + 1;
    NextEventTick = player.Engine().Now();
    Rules = std::make_unique<AkkordProduktionsRegeln>(&player, kChordRulesPlayerTrack, this);
}

DatOnePlayerTrack::~DatOnePlayerTrack() = default;

void DatOnePlayerTrack::Tick() {
    Algorithm->Play(-1);
}

}  // namespace zelvo
