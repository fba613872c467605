#pragma once
// A track's phrasing and variation rules, asked by LINES while it walks a phrase: legato,
// moving notes, more or fewer notes (ornaments, skips), phrase ends and rests, following
// another track. Slow thread only.
#include <cstdint>

namespace zelvo {

class DatOnePlayerTrack;

// The rules that vary what a track plays and decide where its phrases end.
class TrackPhrasing {
public:
    explicit TrackPhrasing(DatOnePlayerTrack& track) : Track(track) {}

    DatOnePlayerTrack& Track;
};

}  // namespace zelvo
