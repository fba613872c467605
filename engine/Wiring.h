#pragma once
// Wires between modules. The GUI thread edits a module's lists and publishes an immutable
// copy; engine threads walk only published copies, inside a grace-period read section.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "WireKinds.h"

namespace zelvo {

class MidiModul;

// One wire of an output (Ausgang = output): target module and the target's input number.
struct AusgangSystem {
    MidiModul* target = nullptr;
    int32_t input = 0;
};

using WireList = std::vector<AusgangSystem>;

struct OutputLists {
    WireList main;                     // kind 0
    WireList data;                     // kind 1
    WireList sync;                     // kinds 2 and 3
    WireList audio;                    // kinds 10..12
    WireList listenerToPlayer;         // kind 7
    std::vector<WireList> indexed;     // kinds 1000 + n, grown on demand
    std::vector<WireList> individual;  // kinds 21..23 by index, grown on demand

    const WireList& Indexed(int n) const {
        return n >= 0 && static_cast<size_t>(n) < indexed.size() ? indexed[static_cast<size_t>(n)] : Empty();
    }
    const WireList& Individual(int n) const {
        return n >= 0 && static_cast<size_t>(n) < individual.size() ? individual[static_cast<size_t>(n)]
                                                                    : Empty();
    }
    // List `id` (slot `slot` of the indexed and individual lists); null for a slot not made.
    const WireList* List(WireListId id, int slot) const;
    WireList* List(WireListId id, int slot);
    // The same list, its slot made when missing; null for a slot that cannot exist.
    WireList* Make(WireListId id, int slot);
    // How many slots list `id` has now: the indexed and individual lists grow on demand.
    size_t Slots(WireListId id) const;
    static const WireList& Empty() {
        static const WireList empty;
        return empty;
    }
};

}  // namespace zelvo
