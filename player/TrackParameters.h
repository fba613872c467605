#pragma once
// The real-time parameters of a Player track (59) and of each of its chord voices (11):
// names, control kinds and ranges, and the names of the tables that shape them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace zelvo {

class PlayerReceiveParameter;
class Table;

inline constexpr int kTrackParameterCount = 59;
inline constexpr int kVoiceParameters = 11;
inline constexpr int kFirstModeParameter = 6;  // "Mode 1".."Mode 3" are 6..8
inline constexpr int kFirstChordParameter = 30;
inline constexpr int kFirstLinesParameter = 50;
inline constexpr int kFirstPriorityParameter = 36;
inline constexpr int kOneByOneMuteParameterId = 1;
inline constexpr char kTrackTablePrefix[] = "PT_P-Tr ";
inline constexpr char kVoiceTablePrefix[] = "PT_P-Chord-Tr ";
inline constexpr char kGlobalActiveTableName[] = "PT_Player Global Active";

// One parameter's name, control kind (1 number field, 2 toggle, 3 long number field,
// 4 priority bar) and range.
struct PlayerParameterInfo {
    const char* name;
    int32_t kind;
    int32_t minimum;
    int32_t maximum;
};

// The 59 of a track in list order; placeholders ("Platzhalter" = placeholder) keep 30 and 50
// as the first chord and the first LINES parameter.
const std::array<PlayerParameterInfo, kTrackParameterCount>& TrackParameterCatalogue();
// The 11 of a chord voice in id order.
const std::array<PlayerParameterInfo, kVoiceParameters>& VoiceParameterCatalogue();
// A placeholder has no table of its own.
bool IsPlaceholderParameter(const std::string& name);
bool IsModeParameter(int index);

// One chord voice's parameters and their tables; the track keeps one per voice.
struct TrackVoiceParameters {
    TrackVoiceParameters();
    ~TrackVoiceParameters();
    std::array<std::unique_ptr<PlayerReceiveParameter>, kVoiceParameters> Parameters;
    std::array<std::unique_ptr<Table>, kVoiceParameters> Tables;
};

}  // namespace zelvo
