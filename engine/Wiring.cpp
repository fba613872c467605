#include "Wiring.h"

namespace zelvo {

namespace {
// Const or not, as the lists are.
template <class Lists>
auto FindList(Lists& lists, WireListId id, int slot) -> decltype(&lists.main) {
    const auto at = [slot](auto& slots) -> decltype(&lists.main) {
        return slot >= 0 && static_cast<size_t>(slot) < slots.size() ? &slots[static_cast<size_t>(slot)]
                                                                     : nullptr;
    };
    switch (id) {
        case WireListId::Main:
            return &lists.main;
        case WireListId::Data:
            return &lists.data;
        case WireListId::Sync:
            return &lists.sync;
        case WireListId::ListenerToPlayer:
            return &lists.listenerToPlayer;
        case WireListId::Audio:
            return &lists.audio;
        case WireListId::Indexed:
            return at(lists.indexed);
        case WireListId::Individual:
            return at(lists.individual);
        case WireListId::None:
            break;
    }
    return nullptr;
}
}  // namespace

const WireList* OutputLists::List(WireListId id, int slot) const {
    return FindList(*this, id, slot);
}

WireList* OutputLists::List(WireListId id, int slot) {
    return FindList(*this, id, slot);
}

WireList* OutputLists::Make(WireListId id, int slot) {
    const auto grow = [slot](std::vector<WireList>& slots, int count) -> WireList* {
        if (slot < 0 || slot >= count) return nullptr;
        if (slots.size() <= static_cast<size_t>(slot)) slots.resize(static_cast<size_t>(slot) + 1);
        return &slots[static_cast<size_t>(slot)];
    };
    if (id == WireListId::Indexed) return grow(indexed, kIndexedLists);
    if (id == WireListId::Individual) return grow(individual, kIndividualLists);
    return List(id, slot);
}

size_t OutputLists::Slots(WireListId id) const {
    if (id == WireListId::Indexed) return indexed.size();
    if (id == WireListId::Individual) return individual.size();
    return id == WireListId::None ? 0 : 1;
}

}  // namespace zelvo
