#pragma once
// The group fields at the end of a panel's save image (In/Out, Metronome, Modifier):
// place before its group, group state, group name and whether its label is wanted.
// Any thread; pure functions of their bytes.
#include <cstddef>
#include <cstdint>

#include "ByteIO.h"

namespace zelvo {

// 12 bytes of positions and state, the name's field, and the label switch.
inline constexpr size_t kGroupNameFieldBytes = 200;
inline constexpr size_t kGroupFieldsBytes = 12 + kGroupNameFieldBytes + 4;

template <class Image>
void WriteGroupFields(ByteWriter& w, const Image& s) {
    w.I32(s.leftBeforeGroup);
    w.I32(s.topBeforeGroup);
    w.I32(s.groupState);
    w.FixedString(s.groupName, kGroupNameFieldBytes);
    w.I32(s.groupLabelWanted);
}

// A name without its terminator is read as far as longestName characters.
template <class Image>
void ReadGroupFields(ByteReader& r, Image& s, size_t longestName = kGroupNameFieldBytes - 1) {
    s.leftBeforeGroup = r.I32();
    s.topBeforeGroup = r.I32();
    s.groupState = r.I32();
    // Only none, piled and expanded mean anything to the group logic.
    if (s.groupState < 0 || s.groupState > 2) s.groupState = 0;
    s.groupName = r.FixedString(kGroupNameFieldBytes);
    if (s.groupName.size() > longestName) s.groupName.resize(longestName);
    s.groupLabelWanted = r.I32();
}

}  // namespace zelvo
