#pragma once
// A track's play algorithm: LINES walks one of the Listener's recent phrases forward or
// backward at the track's speed, event by event, and emits each event just ahead of time.
// Threads: built and destroyed on the GUI thread; Play runs on the slow thread only.
#include <array>
#include <cstdint>

#include "PA_Note.h"

namespace zelvo {

class DatOnePlayerTrack;
class DatPlayer;

// The base of track algorithms (Dat = engine object, Algorithmus = algorithm).
class DatPlayerAlgorithmus {
public:
    DatPlayerAlgorithmus(DatOnePlayerTrack& track, DatPlayer& player);
    virtual ~DatPlayerAlgorithmus();
    DatPlayerAlgorithmus(const DatPlayerAlgorithmus&) = delete;
    DatPlayerAlgorithmus& operator=(const DatPlayerAlgorithmus&) = delete;

    // One pass; `limit` -1 = schedule up to the engine tick + 4. Slow thread.
    virtual void Play(int32_t /*limit*/) {}

    PA_Note Current, Next, Previous, Spare, Saved;
    int32_t SkipSpan = -1;  // the span the last skip pass covered; -1 = none
    DatOnePlayerTrack& Track;
    DatPlayer& Player;
};

// The LINES algorithm.
class DatLines : public DatPlayerAlgorithmus {
public:
    // Writes the LINES defaults into the track. GUI thread.
    explicit DatLines(DatOnePlayerTrack& track);
    void Play(int32_t limit) override;

    static constexpr int kMaxEventNotes = 100;
    static constexpr int kMaxOrnaments = 100;
};

}  // namespace zelvo
