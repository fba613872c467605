#pragma once
// The individual outputs of a Player's tracks and chord voices, as the switches on a track
// panel make and delete them. GUI thread only.
#include <cstdint>

#include "ChordsWidgets.h"

namespace zelvo {

class DatOnePlayerTrack;

// The individual output of kind 1 (MIDI notes), 2 (pitch bend and controllers) or 3 (audio)
// of a track, or of its chord voice `voice` (-1: the track's own).
class TrackOutputRole final : public OutputRole {
public:
    TrackOutputRole(DatOnePlayerTrack& track, int voice, int outputKind);

    int32_t StoredOutput() const override;
    void StoreOutput(int32_t number) override;
    bool Unwired(int32_t number) const override;
    int32_t MakeOutput() override;
    void DeleteOutput(int32_t number) override;
    void RenewRoomHint() override;

private:
    DatOnePlayerTrack& track_;
    const int voice_;
    const int outputKind_;
};

// The Player panel's hints of the individual outputs of a track (voice -1) or of its chord
// voice `voice` name the channel and controller that the track or voice now has.
void ShowOutputChannels(DatOnePlayerTrack& track, int voice);

}  // namespace zelvo
