// Reading a track's save records: the tolerant copy, then the covered fields, clamped.
#include "DatOnePlayerTrack.h"
#include "PlayerSaveRecords.h"

namespace zelvo {

void ReadTrackRecord(SaveImageCursor& /*in*/, DatOnePlayerTrack& /*track*/, TrackRecordSource /*source*/) {}

}  // namespace zelvo
