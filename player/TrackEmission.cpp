#include "TrackEmission.h"

#include "DatOnePlayerTrack.h"

namespace zelvo {

void TrackEmission::EmitTrackNote(PA_Note /*r*/, int32_t /*offset*/) {}
void TrackEmission::StopCheck(const PA_Note& /*current*/) {}
void TrackEmission::SetHold(int32_t /*unused*/, bool /*hold*/) {}
void TrackEmission::ApplyOneByOneMute(int32_t /*percent*/, int32_t /*order*/) {}
bool TrackEmission::FindBestMemorySample(const AudioNoteRequest& /*request*/,
                                         RememberedNoteAudio& /*found*/) {
    return false;
}
bool TrackEmission::FindMemoryNoteForEvent(const MidiChannelMessage& /*event*/,
                                           RememberedNoteRef& /*found*/) {
    return false;
}

}  // namespace zelvo
