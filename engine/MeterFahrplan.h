#pragma once
// Level meters waiting for a refresh on the GUI thread. Engine threads (the audio
// callback included) write a meter's request fields and queue its id; the GUI looks the
// id up when it refreshes and skips ids whose meter is gone.
#include <algorithm>
#include <atomic>
#include <boost/lockfree/queue.hpp>
#include <cstdint>
#include <vector>

#include "GuiNotifier.h"

namespace zelvo {

using MeterId = uint64_t;
inline MeterId MakeMeterId(ModuleId module, uint32_t slot) {
    return (module << 3) | slot;
}
inline ModuleId ModuleOfMeter(MeterId id) {
    return id >> 3;
}
inline uint32_t SlotOfMeter(MeterId id) {
    return static_cast<uint32_t>(id & 7u);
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
        if (!queue_.bounded_push(id)) request.queued.store(false, std::memory_order_release);
    }

    // GUI thread. `check(id)` refreshes the meter and returns true when it is finished
    // (or gone); `release(id)` clears the queued mark of a meter that still exists.
    template <class Check, class Release>
    void UpdateMeters(Check&& check, Release&& release) {
        MeterId id = 0;
        while (queue_.pop(id)) {
            running_.push_back(id);
            release(id);  // a new request may queue it again; running_ keeps it once
        }
        std::sort(running_.begin(), running_.end());
        running_.erase(std::unique(running_.begin(), running_.end()), running_.end());
        std::erase_if(running_, [&](MeterId m) { return check(m); });
    }
    size_t RunningCount() const { return running_.size(); }

private:
    boost::lockfree::queue<MeterId, boost::lockfree::capacity<kSize>> queue_;
    std::vector<MeterId> running_;  // GUI thread
};

}  // namespace zelvo
