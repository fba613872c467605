#include "PitchTracker.h"

namespace zelvo {

PitchTracker::PitchTracker() = default;
PitchTracker::~PitchTracker() = default;
void PitchTracker::Prepare(int32_t, int32_t) {}
void PitchTracker::ResetPitchTracker() {}
void PitchTracker::ProcessBlock(const int16_t*, int, int32_t, int32_t, int64_t, const PitchTrackerSettings&,
                                PitchEventSink&) {}

}  // namespace zelvo
