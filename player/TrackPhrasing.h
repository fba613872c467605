#pragma once
// A track's phrasing and variation rules, asked by LINES while it walks a phrase: legato,
// moving notes, more or fewer notes (ornaments, skips), phrase ends and rests, following
// another track. Slow thread only.
#include <cstdint>
#include <span>

#include "PA_Note.h"

namespace zelvo {

class DatOnePlayerTrack;

// The rules that vary what a track plays and decide where its phrases end.
class TrackPhrasing {
public:
    explicit TrackPhrasing(DatOnePlayerTrack& track) : Track(track) {}

    // "Legato %": the current note's new length (at least 1 tick).
    int32_t ApplyLegato(const PA_Note& current);
    // A phrase of more than one note ends: the length its last note keeps.
    int32_t KeepLegatoAtPhraseEnd(const PA_Note& current);
    // "Move Notes %": shifts the next note, or evens out its gap toward the previous one.
    void ApplyMoveNotes(PA_Note& current, PA_Note& next);
    // "More Less %": ornaments into the gap (the index of the last one, or -1) or a skip
    // pass of the algorithm over the notes that follow.
    int32_t ApplyMoreLess(PA_Note& current, PA_Note& next, float speed, std::span<PA_Note> ornaments);
    int32_t OrnamentPitch(int32_t current, int32_t next, int32_t previous);
    int32_t OrnamentVelocity(int32_t previous);
    // Whether the phrase ends with this event; when it does the track rests.
    bool PhraseEnds(PA_Note& current, PA_Note& next, PA_Note& previous, int32_t phraseDone);
    // How good a phrase boundary lies before the current note; -1: none.
    int32_t BoundaryScore(const PA_Note& current, const PA_Note& next, const PA_Note& previous);
    // Tells the tracks that follow this one that a phrase starts (1) or ends (0).
    void NotifyFollowers(int32_t phase);

    // A draw of 0 .. n - 1 from the shared generator; 0 when n <= 0 (a count the settings
    // can make negative never reaches the unsigned draw).
    static int32_t Draw(int32_t n);

    // A follower's pass that starts its own followers goes this deep at most.
    static constexpr int kMaxFollowDepth = 8;
    // A stopped follower waits this long unless its leader starts it.
    static constexpr int32_t kFollowerWait = 10'000'000;

    DatOnePlayerTrack& Track;
};

}  // namespace zelvo
