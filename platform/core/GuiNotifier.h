#pragma once
// The engine's posted notifications to the GUI thread: a code and the stable id of the
// module it concerns (0 = none: refresh the level meters). The engine never calls a
// window; the GUI resolves the id when the notification arrives and drops it when the
// module is gone.
#include <cstdint>
#include <deque>
#include <mutex>

namespace zelvo {

using ModuleId = uint64_t;  // never reused within a run; 0 = none

struct Notification {
    int code = 0;
    ModuleId module = 0;
};

class GuiNotifier {
public:
    virtual ~GuiNotifier() = default;
    // Any engine thread except the audio callback.
    virtual void Post(const Notification& n) = 0;
};

// Engine-only runs and tests: a plain queue drained by whoever plays the GUI thread.
class QueueNotifier final : public GuiNotifier {
public:
    void Post(const Notification& n) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(n);
    }
    template <class F>
    size_t Drain(F&& handle) {
        std::deque<Notification> q;
        {
            std::lock_guard lock(mutex_);
            q.swap(queue_);
        }
        for (const auto& n : q) handle(n);
        return q.size();
    }

private:
    std::mutex mutex_;
    std::deque<Notification> queue_;
};

}  // namespace zelvo
