/*
 * Copies an audio note's content, but not its queueing state, into a new note.
 */
#include "EineAudioNote.h"

namespace zelvo {

// Members missing from this list take their defaults, voiceTicket and parkedNext among them. The
// copy counts itself because its destructor will subtract one.
EineAudioNote::EineAudioNote(const EineAudioNote& other)
    : start(other.start),
      pitch(other.pitch),
      velocity(other.velocity),
      length(other.length),
      marks(other.marks),
      sampleCount(other.sampleCount),
      samples(other.samples),
      pan(other.pan),
      fadeIn(other.fadeIn),
      fadeOut(other.fadeOut),
      pitchOffset(other.pitchOffset),
      percent(other.percent),
      madeFromRequest(other.madeFromRequest),
      recordedPitch(other.recordedPitch),
      recordedVelocity(other.recordedVelocity),
      recordedLength(other.recordedLength),
      owner(other.owner) {
    alive_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace zelvo
