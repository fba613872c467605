#pragma once
// Counts what a watched thread does that the audio callback must never do: allocate or
// free (malloc, calloc, realloc, free, and operator new and delete through them), lock a
// mutex, or wait on a condition, a semaphore or a sleep. A thread is watched while its flag
// is set. A realloc counts as an allocation, and as a free when it is given a block.
#include <ostream>

namespace zelvo::test {

// Allocations, frees, locks and waits counted on the watched thread.
struct AudioThreadCounts {
    long allocations = 0;
    long frees = 0;
    long locks = 0;
    long waits = 0;
    bool operator==(const AudioThreadCounts&) const = default;
};
inline void PrintTo(const AudioThreadCounts& c, std::ostream* os) {
    *os << c.allocations << " allocations, " << c.frees << " frees, " << c.locks << " locks, " << c.waits
        << " waits";
}

// Set on the thread to watch, and cleared, around the code under watch.
void WatchThisThread(bool on);
// The counts so far, and back to 0.
AudioThreadCounts TakeAudioThreadCounts();

}  // namespace zelvo::test
