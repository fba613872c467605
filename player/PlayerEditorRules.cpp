/*
 * Works out what the player editor shows: the tracks a track may follow, the weight of a priority
 * position, shortened output captions and track names. No function here keeps state between calls.
 */
#include "PlayerEditorRules.h"

#include <algorithm>

#include "DatOnePlayerTrack.h"
#include "WireKinds.h"

namespace zelvo {

FollowList FillFollowList(const DatPlayer& player, const DatOnePlayerTrack& own) {
    FollowList list;
    list.FollowMap.fill(-1);
    const int32_t count = std::clamp(player.TrackCount.Load(), 0, kMaxPlayerTracks);
    for (int32_t t = 0; t < count; ++t) {
        const DatOnePlayerTrack* track = player.Tracks[static_cast<size_t>(t)];
        if (track == nullptr || track == &own || track->ChosenLeader() != nullptr) continue;
        // The map entry is written before the push, so it shares its index with the item; the
        // independent item added last keeps the -1 from the fill.
        list.FollowMap[list.Items.size()] = t;
        list.Items.push_back("Follows " + track->Name);
    }
    list.Items.emplace_back(kIndependentTrack);
    return list;
}

float PriorityWeight(int32_t position) {
    const int32_t v = PriorityBarShown(position);
    // Two slopes that meet at 1: 0..63 gives 0..1, 64 gives 1 again, and 127 gives 10.
    return v < 64 ? static_cast<float>(v) / 63.0f : static_cast<float>(v - 64) / 63.0f * 9.0f + 1.0f;
}

namespace {

std::string CutName(const std::string& text, size_t longest, size_t kept) {
    const size_t start = text.find_first_not_of(' ');
    std::string name = start == std::string::npos ? std::string{} : text.substr(start);
    // Length counts bytes once leading spaces are gone: with limits 10 and 9, an 11-byte name
    // becomes 9 bytes plus two dots.
    if (name.size() > longest) name = name.substr(0, kept) + "..";
    return name;
}

}  // namespace

std::string TrackOutputName(const std::string& text) {
    return CutName(text, 10, 9);
}

std::string VoiceOutputName(const std::string& text, int voice) {
    return CutName(text, 8, 7) + "-" + VoiceLetter(voice);
}

std::string RenamedOutputCaption(const std::string& text, int32_t kind, int voice) {
    const char* suffix = kind == kKindTrackFirst  ? " Mid.   "
                         : kind == kKindTrackLast ? " Aud.   "
                                                  : " Pb/Ct.   ";
    return (voice < 0 ? TrackOutputName(text) : VoiceOutputName(text, voice)) + suffix;
}

std::optional<std::string> TrackNameOfText(const std::string& text) {
    // A single line break stays in the name; from two on there is no name.
    if (std::count(text.begin(), text.end(), '\n') >= 2) return std::nullopt;
    return text;
}

}  // namespace zelvo
