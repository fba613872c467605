#pragma once
// Level meters waiting for a refresh on the GUI thread. Engine threads (the audio
// callback included) write a meter's request fields and queue its id; the GUI looks the
// id up when it refreshes and skips ids whose meter is gone.
#include <algorithm>
#include <atomic>
#include <boost/lockfree/queue.hpp>
#include <cstdint>
#include <functional>
#include <vector>

#include "GuiNotifier.h"

namespace zelvo {

using MeterId = uint64_t;
// Room for a module's four connector meters, a meter per individual output and the
// meters of a Player's track panels (see MeterSlot).
inline constexpr uint32_t kMeterSlotBits = 32;
inline MeterId MakeMeterId(ModuleId module, uint32_t slot) {
    return (MeterId{module} << kMeterSlotBits) | slot;
}
inline ModuleId ModuleOfMeter(MeterId id) {
    return id >> kMeterSlotBits;
}
inline uint32_t SlotOfMeter(MeterId id) {
    return static_cast<uint32_t>(id & ((MeterId{1} << kMeterSlotBits) - 1u));
}

// What an engine thread asks of a meter; read by the GUI meter when it refreshes.
struct MeterRequest {
    std::atomic<int32_t> target{0};
    std::atomic<int32_t> deadline{0};
    std::atomic<int32_t> steps{1};
    std::atomic<int32_t> clip{0};
    std::atomic<bool> queued{false};  // a meter is in the queue at most once
};

// The queue of meters waiting for a refresh on the GUI thread (Fahrplan = timetable).
class MeterFahrplan {
public:
    static constexpr int kSize = 1000;

    // Any thread, the audio callback included: no lock, no allocation. A full queue drops
    // the request (the meter then falls back by itself).
    void AddMeter(MeterId id, MeterRequest& request) {
        if (request.queued.exchange(true, std::memory_order_acq_rel)) return;
        waiting_.fetch_add(1, std::memory_order_relaxed);
        if (!queue_.bounded_push(id)) {
            waiting_.fetch_sub(1, std::memory_order_relaxed);
            request.queued.store(false, std::memory_order_release);
            return;
        }
        if (onQueued_) onQueued_();
    }
    // Called after each meter queued, on the queuing thread: it must neither lock nor
    // allocate. Set once before any engine thread runs.
    void SetOnQueued(std::function<void()> f) { onQueued_ = std::move(f); }

    // Any thread: true while a meter waits in the queue or still moves on the GUI, so an
    // idle program is not woken for refreshes that would show nothing.
    bool HasWork() const {
        return waiting_.load(std::memory_order_relaxed) > 0 ||
               runningCount_.load(std::memory_order_relaxed) > 0;
    }

    // GUI thread. `check(id)` refreshes the meter and returns true when it is finished
    // (or gone); `release(id)` clears the queued mark of a meter that still exists.
    template <class Check, class Release>
    void UpdateMeters(Check&& check, Release&& release) {
        MeterId id = 0;
        while (queue_.pop(id)) {
            waiting_.fetch_sub(1, std::memory_order_relaxed);
            running_.push_back(id);
            release(id);  // a new request may queue it again; running_ keeps it once
        }
        std::sort(running_.begin(), running_.end());
        running_.erase(std::unique(running_.begin(), running_.end()), running_.end());
        std::erase_if(running_, [&](MeterId m) { return check(m); });
        runningCount_.store(running_.size(), std::memory_order_relaxed);
    }
    size_t RunningCount() const { return running_.size(); }

private:
    boost::lockfree::queue<MeterId, boost::lockfree::capacity<kSize>> queue_;
    std::vector<MeterId> running_;  // GUI thread
    // Counted before the push and after the pop, so never below the queue's true length.
    std::atomic<int32_t> waiting_{0};
    std::atomic<size_t> runningCount_{0};  // running_.size(), for other threads
    std::function<void()> onQueued_;
};

}  // namespace zelvo
