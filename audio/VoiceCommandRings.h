#pragma once
// The way into the voice mixer: every producer thread gets a bounded single-producer
// ring of its own, and the mixer drains all of them at the start of each pass, so no two
// threads ever write one ring and the mixer's voices stay its own. Threads: Push on any
// thread, without a lock; a producer thread other than the mixer's allocates once, on its
// first push (its place in a thread-local list). Drain and the mixer scope on the mixer's
// thread; while that thread is inside a scope its own pushes go to a ring kept for it, so
// the audio thread never allocates.
#include <array>
#include <atomic>
#include <boost/lockfree/spsc_queue.hpp>
#include <cstdint>
#include <memory>
#include <thread>

namespace zelvo {

struct EineAudioNote;

// One change a producer asks of the voice mixer; applied at the start of its next pass.
struct VoiceCommand {
    enum Kind : uint8_t { kAdd, kUpdateLength, kReleaseOwner, kClear, kHandOver };
    Kind kind = kAdd;
    bool fadeIn = false;
    bool fadeOut = false;
    bool freeWhenFinished = false;
    int32_t start = 0;    // kAdd: the tick at which the voice sounds
    int32_t pan = 0;      // kAdd
    int32_t count = 0;    // kAdd, kUpdateLength: samples
    int32_t owner = 0;    // kAdd, kReleaseOwner
    uint64_t ticket = 0;  // kAdd, kUpdateLength, kHandOver: which voice
    EineAudioNote* note = nullptr;
    const float* samples = nullptr;
};

// One producer's ring.
struct VoiceCommandRing {
    static constexpr size_t kCapacity = 1024;
    boost::lockfree::spsc_queue<VoiceCommand, boost::lockfree::capacity<kCapacity>> queue;
    std::atomic<bool> claimed{false};  // a live thread pushes into it
};

// One command ring per producer thread, drained by the mixer at the start of each mix.
class VoiceCommandRings {
public:
    // Producer threads at once; a further thread's pushes fail until one of them ends.
    static constexpr int kMaxProducers = 16;

    VoiceCommandRings();
    VoiceCommandRings(const VoiceCommandRings&) = delete;
    VoiceCommandRings& operator=(const VoiceCommandRings&) = delete;
    ~VoiceCommandRings();

    // False when the calling thread's ring is full or every ring is taken: the command
    // is not queued and the caller keeps what it would have handed over.
    bool Push(const VoiceCommand& command);

    // Applies every waiting command, ring by ring, each ring in its order.
    template <class Apply>
    void Drain(Apply&& apply) {
        own_->queue.consume_all(apply);
        for (auto& ring : rings_) ring->queue.consume_all(apply);
    }

    // Marks the calling thread as the mixer's while it lives. Nests.
    class MixerScope {
    public:
        explicit MixerScope(VoiceCommandRings& rings)
            : rings_(rings),
              previous_(rings.mixerThread_.exchange(std::this_thread::get_id(), std::memory_order_relaxed)) {}
        ~MixerScope() { rings_.mixerThread_.store(previous_, std::memory_order_relaxed); }
        MixerScope(const MixerScope&) = delete;
        MixerScope& operator=(const MixerScope&) = delete;

    private:
        VoiceCommandRings& rings_;
        const std::thread::id previous_;
    };

private:
    // The audio thread compares it on every push; a lock there would block it.
    static_assert(std::atomic<std::thread::id>::is_always_lock_free);

    VoiceCommandRing* RingOfThisThread();

    const uint64_t serial_;  // tells this set from any other in a thread's list
    std::shared_ptr<VoiceCommandRing> own_;
    std::array<std::shared_ptr<VoiceCommandRing>, kMaxProducers> rings_;
    std::atomic<std::thread::id> mixerThread_{};
};

}  // namespace zelvo
