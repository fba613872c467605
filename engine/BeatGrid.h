#pragma once
// What a module wired to a Metronome's sync output reads of its clock: for each of the
// twenty beat grids the engine ticks of its next and latest point, and whether it runs.
// The Metronome implements it; a Modifier finds it through its control input's wiring.
#include <cstdint>

namespace zelvo {

inline constexpr int kBeatGrids = 20;  // "32", "16", "8", ... "<2Tr", by grid index

// A running clock's beat grids. Any engine thread reads; a next/previous pair read
// across two clock ticks may come from different ticks.
class BeatGrid {
public:
    virtual ~BeatGrid() = default;
    virtual bool GridRunning() const = 0;
    // Engine tick of grid g's next point; g in 0..kBeatGrids-1.
    virtual int32_t NextGridPoint(int g) const = 0;
    // Engine tick of grid g's latest point; g in 0..kBeatGrids-1.
    virtual int32_t PreviousGridPoint(int g) const = 0;
};

}  // namespace zelvo
