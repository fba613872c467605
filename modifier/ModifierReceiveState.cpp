/*
 * Lets a Note-Off find what was recorded for its Note-On, by linear scans over fixed arrays whose
 * entries are freed once matched.
 */
#include "ModifierReceiveState.h"

#include <algorithm>

namespace zelvo {

ModifierNotePair* NoteShiftMap::FreePair() {
    for (ModifierNotePair& p : pairs_)
        if (p.noteId == -1) return &p;
    return nullptr;
}

bool NoteShiftMap::TakeBack(int32_t noteId, int64_t& shift) {
    // Without this, an id of -1 would match the free pairs and add each one's default shift of -1.
    if (noteId < 0) return false;  // a free pair's id
    bool found = false;
    for (ModifierNotePair& p : pairs_) {
        if (p.noteId != noteId) continue;
        shift += p.shift;
        p = ModifierNotePair{};
        found = true;
    }
    return found;
}

void SilencedNotes::Remember(int32_t noteId, int32_t channel, int32_t key) {
    if (count_ < notes_.size()) {
        notes_[count_++] = SilencedNote{noteId, channel, key};
        return;
    }
    notes_[cursor_] = SilencedNote{noteId, channel, key};
    cursor_ = (cursor_ + 1) % notes_.size();
}

bool SilencedNotes::IsEndOfOne(const MidiChannelMessage& e) {
    const auto end = notes_.begin() + static_cast<std::ptrdiff_t>(count_);
    const auto own = std::find_if(notes_.begin(), end, [&e](const SilencedNote& n) {
        return n.noteId >= 0 ? n.noteId == e.noteId
                             : e.noteId < 0 && n.channel == e.channel && n.key == e.data1;
    });
    // When one is found, the last entry fills its gap, so the first count_ entries stay dense for
    // Remember and the search.
    if (own == end) return false;
    *own = notes_[--count_];
    return true;
}

}  // namespace zelvo
