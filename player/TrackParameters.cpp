#include "TrackParameters.h"

#include "ReceiveParameter.h"
#include "Table.h"

namespace zelvo {

namespace {
constexpr char kPlaceholder[] = "Platzhalter";
constexpr char kMorePlaceholders[] = "Platzhalter, noch mehr";
}  // namespace

const std::array<PlayerParameterInfo, kTrackParameterCount>& TrackParameterCatalogue() {
    static const std::array<PlayerParameterInfo, kTrackParameterCount> catalogue = [] {
        std::array<PlayerParameterInfo, kTrackParameterCount> c{};
        const PlayerParameterInfo first[] = {
            {"Audio Panning", 1, -100, 100},
            {"Audio Pitch Clean", 1, 0, 100},
            {"Mute", 2, 0, 1},
            {"Start-Stop", 2, 0, 1},
            {"Wait-Continue", 2, 0, 1},
            {"Freeze", 2, 0, 1},
            {"Mode 1", 2, 0, 1},
            {"Mode 2", 2, 0, 1},
            {"Mode 3", 2, 0, 1},
            {"Play Speed", 1, -999, 999},
            {"Pitch Register", 3, 0, 127},
            {"More Less %", 1, 1, 200},
            {"Move Notes %", 3, -100, 100},
            {"Pitch + -", 1, -127, 127},
            {"Veloc. %", 1, 1, 200},
            {"Legato %", 1, 1, 200},
            {"Quick Comment", 3, 0, 999},
            {"Max Phrs. Length", 3, 0, 100000},
            {"Min Phrs. Length", 3, 0, 100000},
            {"Min Rest Betw. Phr", 3, 0, 100000},
            {"Max Rest Betw. Phr", 3, 0, 100000},
        };
        size_t i = 0;
        for (const auto& p : first) c[i++] = p;
        while (i < 30) c[i++] = {kPlaceholder, 1, 0, 127};
        const PlayerParameterInfo chords[] = {
            {"Max. Dissonance", 1, 0, 127},   {"Min. Dissonance", 1, 0, 127},
            {"Contrary Motion", 2, 0, 1},     {"Rich Chords", 2, 0, 1},
            {"Parallel Chords OK", 2, 0, 1},  {"Horiz. Pitch Repet", 2, 0, 1},
            {"Prio. Vert. Intvl", 4, 0, 127}, {"Prio. Horiz. Intvl", 4, 0, 127},
            {"Prio. Dissonance", 4, 0, 127},  {"Prio. Contr. Motion", 4, 0, 127},
            {"Prio. Voice Range", 4, 0, 127}, {"One by One Mute %", 1, 0, 100},
        };
        for (const auto& p : chords) c[i++] = p;
        while (i < 50) c[i++] = {kMorePlaceholders, 1, 0, 127};
        const PlayerParameterInfo lines[] = {
            {"Number of used Phrs", 1, 1, 100},       {"Phrase Repeat Chance %", 1, 0, 100},
            {"Max. Phr. Length (Notes)", 1, 1, 999},  {"Min. Phr. Length (ms.)", 3, 0, 100000},
            {"Max. Phr. Length (ms.)", 3, 0, 100000}, {"Lines Play Mel-Notes", 2, 0, 1},
            {"Lines Play Chord-Top-N", 2, 0, 1},      {"Lines Play Chord-Mid-N", 2, 0, 1},
            {"Lines Play Chord-Bass-N", 2, 0, 1},
        };
        for (const auto& p : lines) c[i++] = p;
        return c;
    }();
    return catalogue;
}

const std::array<PlayerParameterInfo, kVoiceParameters>& VoiceParameterCatalogue() {
    static const std::array<PlayerParameterInfo, kVoiceParameters> catalogue{{
        {"Max Horiz. Intvl", 1, -127, 127},
        {"Min Horiz. Intvl", 1, -127, 127},
        {"Max Voice Range", 1, 0, 127},
        {"Min Voice Range", 1, 0, 127},
        {"Transpose", 1, -127, 127},
        {"Volume-Velocity %", 1, 1, 200},
        {"Audio Panning", 1, -100, 100},
        {"Pitch Clean %", 1, 0, 100},
        {"Mute", 2, 0, 1},
        {"Max Vertical Intvl", 1, 0, 127},
        {"Min Vertical Intvl", 1, 0, 127},
    }};
    return catalogue;
}

bool IsPlaceholderParameter(const std::string& name) {
    return name.starts_with(kPlaceholder);
}

bool IsModeParameter(int index) {
    return index >= kFirstModeParameter && index < kFirstModeParameter + 3;
}

TrackVoiceParameters::TrackVoiceParameters() = default;
TrackVoiceParameters::~TrackVoiceParameters() = default;

}  // namespace zelvo
