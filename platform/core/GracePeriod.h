#pragma once
// Read-copy-update support. Engine threads read shared structure inside a ReadSection;
// the GUI thread publishes a new copy with an atomic pointer swap and retires the old
// one, which is freed only after every reader that might still see it has left its
// section. Readers never block; Reclaim never blocks either.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace zelvo {

class GracePeriod {
public:
    static constexpr int kMaxReaders = 128;

    // The process-wide instance: every engine thread of every engine shares it.
    static GracePeriod& Instance();
    // At exit no engine thread reads any more: what is still retired is freed, so a process
    // that never synchronised leaks nothing.
    ~GracePeriod();

    // Engine threads (any thread). Nestable.
    class ReadSection {
    public:
        ReadSection();
        ~ReadSection();
        ReadSection(const ReadSection&) = delete;
        ReadSection& operator=(const ReadSection&) = delete;
    };

    // Any thread that changes structure (the GUI thread, or a test's writer thread).
    // `free` runs once no reader can still hold what it frees.
    void Retire(std::function<void()> free);
    // Runs the frees whose grace period has passed; returns how many ran. Never blocks on
    // a reader.
    size_t Reclaim();
    // Waits until everything retired so far is freed (shutdown, tests).
    void Synchronize();
    size_t Pending();

    void EnterRead();
    void ExitRead();
    // Takes the calling thread's reader slot now. A thread's first read section takes it
    // otherwise, and taking it allocates (the slot is given back when the thread ends): a
    // real-time thread calls this before its first cycle.
    void TakeReaderSlot();

private:
    GracePeriod() = default;
    bool PassedBy(uint64_t tag) const;

    struct alignas(64) Slot {
        std::atomic<uint64_t> epoch{0};  // 0 = not reading
        std::atomic<bool> owned{false};
    };
    std::array<Slot, kMaxReaders> slots_{};
    std::atomic<uint64_t> epoch_{1};

    struct Retired {
        uint64_t tag;
        std::function<void()> free;
    };
    std::mutex retiredMutex_;  // writers only; readers never take it
    std::vector<Retired> retired_;

    friend struct ReaderSlotOwner;
};

}  // namespace zelvo
