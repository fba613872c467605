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

void DatOnePlayerTrack::CreateRemoteParameters() {}
void DatOnePlayerTrack::BindParameterTables() {}
void DatOnePlayerTrack::CopySettings(const DatOnePlayerTrack& /*source*/) {}
void DatOnePlayerTrack::CopyRemoteParameters(const DatOnePlayerTrack& /*source*/) {}
void DatOnePlayerTrack::StoreMode(int32_t /*n*/) {}
void DatOnePlayerTrack::RecallMode(int32_t /*n*/) {}
void DatOnePlayerTrack::ApplyModeFully(int32_t /*n*/) {}
void DatOnePlayerTrack::RestoreModesFromMirror(DatOnePlayerTrack& /*track*/, int32_t /*unused*/,
                                               int32_t /*n*/) {}
void DatOnePlayerTrack::RefreshPanel() {}
void DatOnePlayerTrack::SetChordPriority(int32_t /*k*/, int32_t /*value*/) {}

}  // namespace zelvo
