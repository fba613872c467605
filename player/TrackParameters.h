#pragma once
// The real-time parameters of a Player track (59) and of each of its chord voices (11), and
// the track's other stored settings: one row per word, saying its name, control kind, range,
// where the track keeps it, its word in a Mode preset and its offset in the track's image.
// The catalogue, the parameters' bound words, the presets and the image reader and writer
// are all served from these rows. Pure data: any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ReceiveParameter.h"
#include "Relaxed.h"

namespace zelvo {

class DatOnePlayerTrack;
class PlayerReceiveParameter;
class Table;

using TrackWord = Relaxed<int32_t>;

inline constexpr int kTrackParameterCount = 59;
inline constexpr int kVoiceParameters = 11;
inline constexpr char kTrackTablePrefix[] = "PT_P-Tr ";
inline constexpr char kVoiceTablePrefix[] = "PT_P-Chord-Tr ";
inline constexpr char kGlobalActiveTableName[] = "PT_Player Global Active";

// A track's parameters by their place in its list (and in its image). Placeholders keep 30
// and 50 as the first chord and the first LINES parameter.
enum TrackParameter : int {
    kParamAudioPanning = 0,
    kParamAudioPitchClean = 1,
    kParamMute = 2,
    kParamStartStop = 3,
    kParamWaitContinue = 4,
    kParamFreeze = 5,
    kParamMode1 = 6,  // "Mode 1".."Mode 3" are 6..8
    kParamMode2 = 7,
    kParamMode3 = 8,
    kParamPlaySpeed = 9,
    kParamPitchRegister = 10,
    kParamMoreLess = 11,
    kParamMoveNotes = 12,
    kParamTranspose = 13,
    kParamVelocity = 14,
    kParamLegato = 15,
    kParamQuickComment = 16,
    kParamMaxPhraseLength = 17,
    kParamMinPhraseLength = 18,
    kParamMinRest = 19,
    kParamMaxRest = 20,
    kParamFirstPlaceholder = 21,  // 21..29
    kParamMaxDissonance = 30,
    kParamMinDissonance = 31,
    kParamContraryMotion = 32,
    kParamRichChords = 33,
    kParamParallelChords = 34,
    kParamHorizontalRepetition = 35,
    kParamFirstPriority = 36,  // the five priority bars are 36..40
    kParamOneByOneMute = 41,
    kParamFirstMorePlaceholder = 42,  // 42..49
    kParamNumberOfUsedPhrases = 50,
    kParamPhraseRepeatChance = 51,
    kParamMaxPhraseNotes = 52,
    kParamMinPhraseTime = 53,
    kParamMaxPhraseTime = 54,
    kParamPlayMelodyNotes = 55,
    kParamPlayChordTop = 56,
    kParamPlayChordMiddle = 57,
    kParamPlayChordBass = 58,
};
inline constexpr int kFirstModeParameter = kParamMode1;
inline constexpr int kFirstChordParameter = kParamMaxDissonance;
inline constexpr int kFirstLinesParameter = kParamNumberOfUsedPhrases;
inline constexpr int kFirstPriorityParameter = kParamFirstPriority;
inline constexpr int kOneByOneMuteParameterId = 1;

// A chord voice's parameters by their place in its list (and in its save record).
enum VoiceParameter : int {
    kVoiceMaxHorizontal = 0,  // the pairs: maximum first
    kVoiceMinHorizontal = 1,
    kVoiceMaxRange = 2,
    kVoiceMinRange = 3,
    kVoiceTranspose = 4,
    kVoiceVolume = 5,
    kVoiceAudioPanning = 6,
    kVoicePitchClean = 7,
    kVoiceMute = 8,
    kVoiceMaxVertical = 9,  // the interval to the next voice
    kVoiceMinVertical = 10,
};

// One parameter's name, control kind (a number field, a toggle, a long number field or a
// priority bar; none for a setting no controller reaches) and range.
struct PlayerParameterInfo {
    const char* name;
    ControlKind kind;
    int32_t minimum;
    int32_t maximum;
};

// The sub-record of a track's image that holds a word.
enum class TrackImageRecord : uint8_t { None, Settings, ChordSettings };

// One stored word of a track: a parameter (named, with its control kind) or another
// setting (no name, no kind). Its range clamps what controllers, presets and readers store.
struct TrackWordRow : PlayerParameterInfo {
    // The word the track keeps; null for a placeholder, which is bound to "Max Rest Betw. Phr".
    TrackWord& (*word)(DatOnePlayerTrack&);
    int32_t presetWord;  // its word in a Mode preset; -1 when the presets keep it not there
    TrackImageRecord record;
    uint32_t imageOffset;  // from the sub-record's size word
};

// The 59 parameters, indexed by TrackParameter.
const std::array<TrackWordRow, kTrackParameterCount>& TrackParameterTable();
// The track's other settings that presets or the image keep, in image order.
std::span<const TrackWordRow> TrackSettingTable();
// The row of preset word w (1..60); null for the words no row keeps (the following, 33).
const TrackWordRow* PresetWordRow(int w);
// The 11 of a chord voice in id order.
const std::array<PlayerParameterInfo, kVoiceParameters>& VoiceParameterCatalogue();
// A placeholder has no table and no word of its own.
bool IsPlaceholderParameter(const std::string& name);
bool IsModeParameter(int index);
// A row's word in a track that is only read.
inline const TrackWord& WordOf(const TrackWordRow& row, const DatOnePlayerTrack& track) {
    return row.word(const_cast<DatOnePlayerTrack&>(track));
}

// One chord voice's parameters and their tables; the track keeps one per voice.
struct TrackVoiceParameters {
    TrackVoiceParameters();
    ~TrackVoiceParameters();
    std::array<std::unique_ptr<PlayerReceiveParameter>, kVoiceParameters> Parameters;
    std::array<std::unique_ptr<Table>, kVoiceParameters> Tables;
};

}  // namespace zelvo
