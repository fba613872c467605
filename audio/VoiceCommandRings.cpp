#include "VoiceCommandRings.h"

#include <vector>

namespace zelvo {

namespace {

std::atomic<uint64_t> nextSerial{1};

// The rings this thread has taken, one per set of rings it pushed into. When the thread
// ends its rings are given back; a set that is gone by then is left alone.
struct ProducerRings {
    // One ring this thread took, with the serial of its set and a watch on the set.
    struct Entry {
        uint64_t serial = 0;
        VoiceCommandRing* ring = nullptr;
        std::weak_ptr<VoiceCommandRing> keep;
    };
    std::vector<Entry> entries;

    ~ProducerRings() {
        for (Entry& e : entries)
            if (auto ring = e.keep.lock()) ring->claimed.store(false, std::memory_order_release);
    }
};

thread_local ProducerRings tlsProducer;

}  // namespace

VoiceCommandRings::VoiceCommandRings()
    : serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)),
      own_(std::make_shared<VoiceCommandRing>()) {
    for (auto& ring : rings_) ring = std::make_shared<VoiceCommandRing>();
}

VoiceCommandRings::~VoiceCommandRings() = default;

bool VoiceCommandRings::Push(const VoiceCommand& command) {
    VoiceCommandRing* ring = mixerThread_.load(std::memory_order_relaxed) == std::this_thread::get_id()
                                 ? own_.get()
                                 : RingOfThisThread();
    return ring != nullptr && ring->queue.push(command);
}

VoiceCommandRing* VoiceCommandRings::RingOfThisThread() {
    std::vector<ProducerRings::Entry>& entries = tlsProducer.entries;
    for (const ProducerRings::Entry& e : entries)
        if (e.serial == serial_) return e.ring;
    std::erase_if(entries, [](const ProducerRings::Entry& e) { return e.keep.expired(); });
    for (auto& ring : rings_) {
        bool free = false;
        // Acquire: a ring given back by a thread that ended continues where that thread left it.
        if (ring->claimed.compare_exchange_strong(free, true, std::memory_order_acq_rel)) {
            entries.push_back({serial_, ring.get(), ring});
            return ring.get();
        }
    }
    return nullptr;
}

}  // namespace zelvo
