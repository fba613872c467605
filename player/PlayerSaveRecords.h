#pragma once
// The save records of a Player track: its settings, its 59 real-time parameters with their
// tables, its Mode presets, its chord settings and chord voices, its note text and remote
// words. The Player's room image and the ".track" file are both made of them.
//
// Every record begins with its own size. Writers go field by field, little-endian, handles
// as zeros; readers copy the smaller of the stored and the expected size, apply only the
// fields those bytes cover, and clamp what they apply. Qt-free. GUI thread (reading changes
// the track; writing reads words the engine threads write as atomics).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace zelvo {

class AkkordProduktionsRegeln;
class ByteWriter;
class DatOnePlayerTrack;
class DatPlayer;
class PlayerReceiveParameter;
class Table;

// --- layouts: sizes and offsets of the stored records ---

inline constexpr size_t kSaveTextBytes = 200;            // a text field: at most 199 characters
inline constexpr size_t kSaveTableImageBytes = 1236;     // a table with its name and position
inline constexpr size_t kSaveParameterImageBytes = 344;  // a parameter record with its name
inline constexpr size_t kSaveParameterRecordBytes = 140;
inline constexpr size_t kSaveReservedEntryBytes = 4;  // an int32 holding 4
inline constexpr int32_t kMaxSavedVoices = 20;
// The longest note or info text an image carries, its terminating zero included; longer
// texts are cut when written.
inline constexpr size_t kMaxSavedNoteBytes = 65536;

// One real-time parameter of a track or chord voice with its private table (Eine Player-Spur
// RemPars und Tables = one player track's remote parameters and tables).
struct S_EinePlayerSpurRemParsUndTables {
    static constexpr size_t kSize = 1452;
    static constexpr size_t kChannel = 4;
    static constexpr size_t kController = 8;
    static constexpr size_t kOn = 12;
    static constexpr size_t kExtraText = 16;
    static constexpr size_t kTable = 216;
};

// One chord voice (Save Chord Spuren = saved chord tracks): its pair, its voice record and
// its 11 parameters.
struct S_SaveChordSpuren {
    static constexpr size_t kSize = 16220;
    static constexpr size_t kPair = 4;  // size 12, minimum, maximum
    static constexpr size_t kPairBytes = 12;
    static constexpr size_t kVoiceRecord = 16;  // 50 words
    static constexpr size_t kVoiceRecordBytes = 200;
    static constexpr size_t kArraySize = 216;
    static constexpr size_t kArray = 220;
    static constexpr size_t kArrayBytes = 15972;  // 11 parameters
    static constexpr size_t kReserved = 16192;    // seven reserved entries
};

// The settings sub-record of a track (532 bytes): offsets from its start.
struct TrackSettingsSave {
    static constexpr size_t kSize = 532;
    static constexpr size_t kName = 4;
    static constexpr size_t kNumber = 204;
    static constexpr size_t kIndex = 208;
    static constexpr size_t kFollowed = 288;
    static constexpr size_t kKeepOrnamentVelocity = 292;
    static constexpr size_t kLines = 420;  // 22 words
    static constexpr size_t kIndivMidiOn = 508;
    static constexpr size_t kIndivMidiNumber = 520;
};

// The chord settings sub-record of a track (136 bytes).
struct ChordSettingsSave {
    static constexpr size_t kSize = 136;
    static constexpr size_t kVoices = 4;
    static constexpr size_t kPairs = 8;
    static constexpr size_t kPreviousChord = 48;  // 20 words
    static constexpr size_t kReservedWord = 128;  // and again at 132
};

// One whole track (Spur Gesamtrahmen = track whole frame): offsets from its size word.
struct S_SavePlayerSpurGesamtRahmen {
    static constexpr size_t kSize = 92172;
    static constexpr size_t kSettings = 4;
    static constexpr size_t kArraySize = 536;
    static constexpr size_t kArray = 540;
    static constexpr size_t kArrayBytes = 85668;  // 59 parameters
    static constexpr size_t kModePresets = 86208;
    static constexpr size_t kModePresetBytes = 244;
    static constexpr size_t kChordSettings = 86940;
    static constexpr size_t kReserved = 87076;      // seven reserved entries
    static constexpr size_t kVoiceHandles = 87104;  // 20 handles, never read
    static constexpr size_t kStringBlock = 87184;
    static constexpr size_t kStringBlockBytes = 164;
    static constexpr size_t kRemoteWords = 87348;
    static constexpr size_t kRemoteWordsBytes = 4804;
    static constexpr size_t kTail = 92152;  // five reserved entries
};

// A whole track's bytes: record, voices, info text with its zero (0 when empty).
inline constexpr size_t SavedTrackBytes(int32_t voices, size_t infoBytes) {
    return S_SavePlayerSpurGesamtRahmen::kSize + S_SaveChordSpuren::kSize * static_cast<size_t>(voices) +
           infoBytes;
}

// --- the tolerant cursor every reader walks with ---

// The bytes of one sub-record as copied: the smaller of its stored and its expected size.
// A field is applied only when the copy covers it.
struct SavedSubRecord {
    std::span<const uint8_t> bytes;
    int32_t storedSize = 0;

    bool Has(size_t offset, size_t length = 4) const { return offset + length <= bytes.size(); }
    int32_t I32(size_t offset) const {
        if (!Has(offset)) return 0;
        const uint8_t* p = bytes.data() + offset;
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                    (static_cast<uint32_t>(p[2]) << 16) |
                                    (static_cast<uint32_t>(p[3]) << 24));
    }
    // A 200-byte text field: at most 199 characters, up to its first zero.
    std::string Text(size_t offset) const {
        if (!Has(offset, 1)) return {};
        const size_t n = std::min(kSaveTextBytes - 1, bytes.size() - offset);
        const auto* p = reinterpret_cast<const char*>(bytes.data() + offset);
        return std::string(p, strnlen(p, n));
    }
};

// Walks an image: never past its end, never backwards.
class SaveImageCursor {
public:
    explicit SaveImageCursor(std::span<const uint8_t> image) : image_(image) {}

    size_t Position() const { return pos_; }
    size_t Size() const { return image_.size(); }
    size_t Left() const { return image_.size() - pos_; }
    bool AtEnd() const { return pos_ >= image_.size(); }
    // The int32 at the cursor; 0 when fewer than 4 bytes are left.
    int32_t PeekI32() const { return SavedSubRecord{image_.subspan(pos_)}.I32(0); }
    // The sub-record at the cursor: n = the smaller of its stored size, `expected` and the
    // bytes left; the cursor moves past the n bytes copied.
    SavedSubRecord Copy(size_t expected) {
        SavedSubRecord r;
        r.storedSize = PeekI32();
        const size_t stored = r.storedSize > 0 ? static_cast<size_t>(r.storedSize) : 0;
        const size_t n = std::min({stored, expected, Left()});
        r.bytes = image_.subspan(pos_, n);
        pos_ += n;
        return r;
    }
    // Takes n bytes as they are (an array whose size word was read first, a text).
    std::span<const uint8_t> Take(size_t n) {
        n = std::min(n, Left());
        const auto s = image_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    void Skip(size_t n) { pos_ += std::min(n, Left()); }
    // Moves to `at` when that lies ahead; to the end when beyond it.
    void MoveTo(size_t at) { pos_ = std::clamp(at, pos_, image_.size()); }

private:
    std::span<const uint8_t> image_;
    size_t pos_ = 0;
};

// --- writing (track to record) ---

// A table image: handle 0, 128 true values, 128 scaled values, handle 0, name, position.
void WriteSaveTableImage(ByteWriter& w, const Table& table, const std::string& name, int32_t position);
// The 344-byte parameter image: the 140-byte record from its fields (channel at +16,
// controller at +20, on/off at +60, zeros elsewhere), the name, a zero word.
void CopyPlayerParameter(ByteWriter& w, const PlayerReceiveParameter& p);
// The settings sub-record (532 bytes, size word included).
void CopyTrackSettingsToSave(ByteWriter& w, const DatOnePlayerTrack& track);
// The parameter array: size word 85668, then the 59 parameters with their tables.
void CopyTrackParametersToSave(ByteWriter& w, const DatOnePlayerTrack& track);
// The chord settings sub-record (136 bytes).
void CopyChordSettingsToSave(ByteWriter& w, const AkkordProduktionsRegeln& rules);
// Voice v's parameter array: size word 15972, then its 11 parameters with their tables.
void CopyVoiceParametersToSave(ByteWriter& w, const DatOnePlayerTrack& track, int v);
// The bytes a track takes: record, voices, info text.
size_t TrackRecordBytes(const DatOnePlayerTrack& track);
// A whole track: the record with `sizeWord` first (92172 in a room image, T in a track
// file), one voice record per chord voice, the info text with its zero when not empty.
void WriteTrackRecord(ByteWriter& w, const DatOnePlayerTrack& track, int32_t sizeWord);

// --- reading (record to track) ---

// Where a track record comes from: a room image or the clipboard, or a ".track" file.
enum class TrackRecordSource { SaveImage, TrackFile };

// Reads one track from the settings sub-record on (the record's size word is already
// consumed) into `track`, which is in its Player's list. From a track file the track keeps
// its place and number, follows no track, and its individual outputs are numbered on from
// the Player's OutputNumberCounter. Values are clamped to their ranges.
void ReadTrackRecord(SaveImageCursor& in, DatOnePlayerTrack& track, TrackRecordSource source);
// The settings sub-record: the covered fields, clamped. Index and Number stay those of the
// track's place; the followed track is a track of the same Player (from a room image) or
// none (from a track file).
void CopyTrackSettingsFromSave(const SavedSubRecord& r, DatOnePlayerTrack& track, TrackRecordSource source);
// The bytes behind the parameter array's size word: the 59 parameters with their tables.
void CopyTrackParametersFromSave(std::span<const uint8_t> array, DatOnePlayerTrack& track);
// The chord settings sub-record: the voice count (through the track) and the rule words.
void CopyChordSettingsFromSave(const SavedSubRecord& r, DatOnePlayerTrack& track);
// Words 1..15 and 44..49 of voice v's saved voice record.
void CopyVoiceDataFromSave(const SavedSubRecord& r, DatOnePlayerTrack& track, int v);
// The bytes behind a voice's parameter array size word: its 11 parameters with their tables.
void CopyVoiceParametersFromSave(std::span<const uint8_t> array, DatOnePlayerTrack& track, int v);

// What is wrong with the track record at `cursor` (from its settings sub-record on); empty
// when nothing. The cursor moves past the record, its voices and its text.
std::string TrackRecordProblem(SaveImageCursor& cursor);

}  // namespace zelvo
