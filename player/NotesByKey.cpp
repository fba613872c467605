/*
 * Sizes the mark table, one bit per place rounded up to whole 64-bit words (200 places take 4),
 * and clears it; the horizon outlasts a reset.
 */
#include "NotesByKey.h"

#include <algorithm>

namespace zelvo {

TracksByKey::TracksByKey(int places)
    : places_(std::max(places, 0)),
      words_((static_cast<size_t>(places_) + 63) / 64),
      marks_(static_cast<size_t>(kChannelKeys) * words_, 0) {}

void TracksByKey::Reset(uint64_t serial) {
    std::fill(marks_.begin(), marks_.end(), 0);
    serial_ = serial;
}

}  // namespace zelvo
