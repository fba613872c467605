#pragma once
// The player editor's rules that need no window: a track panel's activity-link list, the
// chord priority bars, and the captions a renamed track gives its individual outputs.
// GUI thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DatPlayer.h"

namespace zelvo {

class DatOnePlayerTrack;

// The activity-link list of a track panel: "Follows " + name for every track that follows
// no track (as chosen, DatOnePlayerTrack::ChosenLeader) and is not the panel's own, in track
// order, then kIndependentTrack.
struct FollowList {
    std::vector<std::string> Items;
    // Item index -> track index (-1 = none); one entry per track a Player can hold.
    std::array<int32_t, kMaxPlayerTracks> FollowMap;
};
FollowList FillFollowList(const DatPlayer& player, const DatOnePlayerTrack& own);

// A priority bar shows 127 - position (the top reads 127).
inline int32_t PriorityBarShown(int32_t position) {
    return 127 - position;
}
// The held priority after a bar with `index` is left at `position`: a bar above the middle
// (position below 64) becomes the held one; otherwise the held one stays.
inline int32_t HeldPriorityAfterExit(int32_t position, int32_t index, int32_t held) {
    return position < 64 ? index : held;
}
// The chord rules' weight of a priority at `position`: shown 0 weighs 0, 63 and 64 weigh
// 1.0, 127 weighs 10.
float PriorityWeight(int32_t position);

// An individual output's caption name after renaming: leading blanks dropped, a name longer
// than 10 cut to 9 characters and "..".
std::string TrackOutputName(const std::string& text);
// The same for an output of a chord voice: longer than 8 cut to 7 and "..", then "-" and
// the voice's letter (voice from 0).
std::string VoiceOutputName(const std::string& text, int voice);
// The whole caption of a renamed track's individual output of wire kind `kind` (21 MIDI,
// 22 pitch bend/controllers, 23 audio); `voice` -1 for the track's own, else the chord
// voice (from 0).
std::string RenamedOutputCaption(const std::string& text, int32_t kind, int voice);
// The track name a name field's text gives: none when it has 3 or more lines (the field
// then goes back to the name it had).
std::optional<std::string> TrackNameOfText(const std::string& text);

}  // namespace zelvo
