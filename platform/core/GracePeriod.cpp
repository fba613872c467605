#include "GracePeriod.h"

#include <thread>

namespace zelvo {

GracePeriod& GracePeriod::Instance() {
    static GracePeriod instance;
    return instance;
}

// Each reading thread owns one slot for its lifetime and gives it back when it ends.
struct ReaderSlotOwner {
    int slot = -1;
    int depth = 0;
    ~ReaderSlotOwner() {
        if (slot >= 0) {
            auto& gp = GracePeriod::Instance();
            gp.slots_[static_cast<size_t>(slot)].epoch.store(0, std::memory_order_seq_cst);
            gp.slots_[static_cast<size_t>(slot)].owned.store(false, std::memory_order_release);
        }
    }
};

namespace {
thread_local ReaderSlotOwner tlsReader;
}

void GracePeriod::TakeReaderSlot() {
    ReaderSlotOwner& me = tlsReader;
    if (me.slot >= 0) return;
    for (int i = 0; i < kMaxReaders; ++i) {
        bool expected = false;
        if (slots_[static_cast<size_t>(i)].owned.compare_exchange_strong(expected, true)) {
            me.slot = i;
            return;
        }
    }
    std::terminate();  // more reader threads than slots: a design fault
}

void GracePeriod::EnterRead() {
    ReaderSlotOwner& me = tlsReader;
    if (me.depth++ > 0) return;
    if (me.slot < 0) TakeReaderSlot();
    auto& slot = slots_[static_cast<size_t>(me.slot)].epoch;
    // Announce, then confirm the epoch did not move meanwhile; otherwise a writer may
    // have checked this slot before the announcement became visible.
    uint64_t e = epoch_.load(std::memory_order_seq_cst);
    for (;;) {
        slot.store(e, std::memory_order_seq_cst);
        const uint64_t again = epoch_.load(std::memory_order_seq_cst);
        if (again == e) break;
        e = again;
    }
}

void GracePeriod::ExitRead() {
    ReaderSlotOwner& me = tlsReader;
    if (--me.depth > 0) return;
    slots_[static_cast<size_t>(me.slot)].epoch.store(0, std::memory_order_seq_cst);
}

GracePeriod::ReadSection::ReadSection() {
    Instance().EnterRead();
}
GracePeriod::ReadSection::~ReadSection() {
    Instance().ExitRead();
}

void GracePeriod::Retire(std::function<void()> free) {
    // The old object was unpublished before this call; readers that announce an epoch
    // after the increment can no longer reach it.
    const uint64_t tag = epoch_.fetch_add(1, std::memory_order_seq_cst);
    std::lock_guard lock(retiredMutex_);
    retired_.push_back({tag, std::move(free)});
}

bool GracePeriod::PassedBy(uint64_t tag) const {
    for (const auto& s : slots_) {
        const uint64_t e = s.epoch.load(std::memory_order_seq_cst);
        if (e != 0 && e <= tag) return false;
    }
    return true;
}

size_t GracePeriod::Reclaim() {
    std::vector<Retired> ready;
    {
        std::lock_guard lock(retiredMutex_);
        auto it = retired_.begin();
        while (it != retired_.end()) {
            if (PassedBy(it->tag)) {
                ready.push_back(std::move(*it));
                it = retired_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& r : ready) r.free();
    return ready.size();
}

void GracePeriod::Synchronize() {
    for (;;) {
        Reclaim();
        if (Pending() == 0) return;
        std::this_thread::yield();
    }
}

GracePeriod::~GracePeriod() {
    for (Retired& r : retired_) r.free();
}

size_t GracePeriod::Pending() {
    std::lock_guard lock(retiredMutex_);
    return retired_.size();
}

}  // namespace zelvo
