#pragma once
// The lock that keeps one module's fast tick on one thread at a time. A Metronome wired to
// a Listener's sync output is ticked by the timer's pass and also, at once, on the thread
// of whichever producer delivered the note that starts it (the Listener's memory fires its
// linked Metronomes). Such a module derives from SerialFastTick and takes TickLock() at
// the top of its own FastTick; the Listener's firing holds the same lock around each
// FastTick it runs. The lock is recursive, so the module's own take inside a firing is
// harmless, and a fired tick and the timer's tick never overlap. The timer and producer
// threads may wait for each other briefly; the audio thread never fires and never waits.
#include <mutex>

namespace zelvo {

// A module whose fast tick is serialised by a lock of its own.
class SerialFastTick {
public:
    virtual ~SerialFastTick() = default;
    // Any engine thread but the audio thread.
    std::recursive_mutex& TickLock() { return tickLock_; }

private:
    std::recursive_mutex tickLock_;
};

}  // namespace zelvo
