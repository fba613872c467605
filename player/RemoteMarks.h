#pragma once
// Which of a Player's real-time parameters changed by controller since the editor last
// showed them, with the raw controller value each got last. The thread that applies a
// controller marks; the GUI thread reads and clears. No lock, no allocation.
#include <array>
#include <atomic>
#include <cstdint>

#include "StableId.h"

namespace zelvo {

class RemoteMarks {
public:
    static constexpr int kSlots = 512;

    // Marks the parameter changed and keeps its raw value. When every slot is taken the
    // overflow flag says "refresh everything". Any thread.
    void Mark(StableId id, int32_t raw) {
        for (Slot& s : slots_)
            if (s.id.load(std::memory_order_acquire) == id) {
                s.raw.store(raw, std::memory_order_relaxed);
                return;
            }
        for (Slot& s : slots_) {
            StableId empty = 0;
            if (s.id.compare_exchange_strong(empty, id, std::memory_order_acq_rel)) {
                s.raw.store(raw, std::memory_order_relaxed);
                return;
            }
        }
        overflow_.store(true, std::memory_order_relaxed);
    }
    // Any thread.
    void Clear(StableId id) {
        for (Slot& s : slots_) {
            StableId held = id;
            s.id.compare_exchange_strong(held, 0, std::memory_order_acq_rel);
        }
    }
    bool IsMarked(StableId id) const {
        for (const Slot& s : slots_)
            if (s.id.load(std::memory_order_acquire) == id) return true;
        return false;
    }
    // The last raw value of a marked parameter; -1 when it is not marked.
    int32_t Raw(StableId id) const {
        for (const Slot& s : slots_)
            if (s.id.load(std::memory_order_acquire) == id) return s.raw.load(std::memory_order_relaxed);
        return -1;
    }
    // More parameters changed than the slots hold: the reader refreshes them all.
    bool Overflowed() const { return overflow_.load(std::memory_order_relaxed); }
    // GUI thread, after a full refresh.
    void ClearAll() {
        for (Slot& s : slots_) s.id.store(0, std::memory_order_release);
        overflow_.store(false, std::memory_order_relaxed);
    }

private:
    struct Slot {
        std::atomic<StableId> id{0};  // 0 = free
        std::atomic<int32_t> raw{-1};
    };
    std::array<Slot, kSlots> slots_{};
    std::atomic<bool> overflow_{false};
};

}  // namespace zelvo
