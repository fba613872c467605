// Writing a track's save records: field by field, little-endian, handles as zeros.
#include "ByteIO.h"
#include "DatOnePlayerTrack.h"
#include "PlayerSaveRecords.h"

namespace zelvo {

void WriteSaveTableImage(ByteWriter& /*w*/, const Table& /*table*/, const std::string& /*name*/,
                         int32_t /*position*/) {}
void CopyPlayerParameter(ByteWriter& /*w*/, const PlayerReceiveParameter& /*p*/) {}
void CopyTrackSettingsToSave(ByteWriter& /*w*/, const DatOnePlayerTrack& /*track*/) {}
void CopyTrackParametersToSave(ByteWriter& /*w*/, const DatOnePlayerTrack& /*track*/) {}
void CopyChordSettingsToSave(ByteWriter& /*w*/, const AkkordProduktionsRegeln& /*rules*/) {}
void CopyVoiceParametersToSave(ByteWriter& /*w*/, const DatOnePlayerTrack& /*track*/, int /*v*/) {}
size_t TrackRecordBytes(const DatOnePlayerTrack& /*track*/) {
    return 0;
}
void WriteTrackRecord(ByteWriter& /*w*/, const DatOnePlayerTrack& /*track*/, int32_t /*sizeWord*/) {}

}  // namespace zelvo
