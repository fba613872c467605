#pragma once
// The surprise measure of a Listener: how suddenly the parameters marked "Can Surprise" move.
// The parameter window marks the parameters; the Listener's parameter sends publish their
// compared values here after each evaluation; the slow thread folds them into the
// evaluation's SURPRISE word every 25 ticks.
//
// Threads: the GUI thread writes the switches and factors of the records and the attack
// and decay; the slow thread publishes the compared values and alone runs UpdateSurprise,
// which reads them and keeps the rings, the position and the target. The records are a
// fixed array of the 108 parameters, so the copies the window adds never move what the
// slow thread reads.
#include <array>
#include <cstdint>

#include "ParameterCatalogue.h"
#include "Relaxed.h"

namespace zelvo {

struct LiveBlock;

inline constexpr int32_t kSurpriseRing = 8;     // steps of 125 ms a change is measured over
inline constexpr int32_t kSurpriseAttack = 20;  // most the measure rises per step
inline constexpr int32_t kSurpriseDecay = 4;    // what the target falls per step

// One parameter as the surprise measure sees it.
struct SurpriseRecord {
    Relaxed<int32_t> CanSurprise{0};
    Relaxed<double> SurpriseFactor{1.0};
    Relaxed<int32_t> Compared{0};               // the scaled value comparisons and surprise look at
    std::array<int32_t, kSurpriseRing> Ring{};  // slow thread only
};

// The window's surprise fields and one record per original parameter.
class SurpriseMeasure {
public:
    // GUI thread: a window exists or a surprise switch was set through the Listener's
    // sends, so the slow thread updates the measure.
    Relaxed<int32_t> Enabled{0};
    Relaxed<int32_t> Attack{kSurpriseAttack};
    Relaxed<int32_t> Decay{kSurpriseDecay};
    std::array<SurpriseRecord, kEvalParameterSlots> Records{};

    // Slow thread: one step; writes the new measure into the live surprise word.
    void UpdateSurprise(LiveBlock& live);
    // Slow thread: the measure one step would move towards.
    int32_t Target() const { return target_; }

private:
    int32_t position_ = 0;  // slow thread
    int32_t target_ = 0;    // slow thread
};

}  // namespace zelvo
