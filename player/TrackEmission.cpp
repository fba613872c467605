#include "TrackEmission.h"

#include "DatOnePlayerTrack.h"

namespace zelvo {

void TrackEmission::EmitTrackNote(PA_Note /*r*/, int32_t /*offset*/) {}

}  // namespace zelvo
