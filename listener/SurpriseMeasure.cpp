#include "SurpriseMeasure.h"

#include <algorithm>
#include <cmath>

#include "Evaluation.h"

namespace zelvo {

void SurpriseMeasure::UpdateSurprise(LiveBlock& live) {
    int32_t best = 0;
    const auto next = static_cast<size_t>((position_ + 1) % kSurpriseRing);
    const auto now = static_cast<size_t>(position_);
    for (SurpriseRecord& r : Records) {
        if (r.CanSurprise.Load() == 0) continue;
        r.Ring[now] = r.Compared.Load();
        // The value now against the one seven steps (875 ms) earlier.
        const int32_t change = std::abs(r.Ring[now] - r.Ring[next]);
        const double product = static_cast<double>(change) * r.SurpriseFactor.Load();
        // A factor the window never lets through (NaN, negative) counts as no surprise.
        int32_t x = 0;
        if (product >= 127.0)
            x = 127;  // above 126 after truncation
        else if (product > 0.0)
            x = static_cast<int32_t>(product);
        best = std::max(best, x);
    }
    target_ = std::max(target_ - Decay.Load(), best);
    const int32_t surprise = live[LiveWord::Surprise];
    const int32_t attack = Attack.Load();
    live[LiveWord::Surprise] = target_ - surprise >= attack ? surprise + attack : target_;
    position_ = static_cast<int32_t>(next);
}

}  // namespace zelvo
