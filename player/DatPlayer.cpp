#include "DatPlayer.h"

#include "DatOnePlayerTrack.h"
#include "NumericHelpers.h"
#include "PhraseSource.h"

namespace zelvo {

DatPlayer::DatPlayer(ZelvoEngine& engine) : MidiModul(engine) {
    type = kTypePlayer;
    forwardAudio = 0;
    ProbeMemory(sizeof(DatOnePlayerTrack));
    Tracks[0] = new DatOnePlayerTrack(*this, nullptr);
    TrackCount = 1;
    TracksEnabled = 1;
}

DatPlayer::~DatPlayer() {
    for (int32_t t = 0; t < TrackCount; ++t) delete Tracks[static_cast<size_t>(t)];
}

void DatPlayer::CreateTrackOutputs(const std::string& /*trackName*/, int32_t /*channel*/,
                                   int32_t /*controller*/, int32_t* /*number*/) {}
void DatPlayer::CreateVoiceOutputs(const std::string& /*trackName*/, int32_t /*channel*/,
                                   int32_t /*controller*/, int32_t /*voice*/, int32_t* /*number*/) {}
void DatPlayer::SetOutputHint(int32_t /*number*/, const std::string& /*text*/, int32_t /*first*/) {}

std::span<DatOnePlayerTrack* const> DatPlayer::TickList() const {
    return {Tracks.data(), static_cast<size_t>(TrackCount.Load())};
}

PhraseSource* DatPlayer::Phrases() const {
    return dynamic_cast<PhraseSource*>(linkedListener.load(std::memory_order_acquire));
}

}  // namespace zelvo
