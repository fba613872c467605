#pragma once
// Polling for what other threads bring about, with a generous bound that only a hang
// reaches.
#include <chrono>
#include <thread>

namespace zelvo::test {

// Polls until `done` holds or the (generous) bound passes; says whether it held.
template <class F>
bool WaitFor(F&& done, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace zelvo::test
