#pragma once
// A short text that one thread writes and others read whole: a fixed character array
// under a sequence counter, so a reader never sees half of two texts and nothing is
// allocated or freed while it reads.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvo {

template <size_t N>
// A fixed-size text, written by one thread, read by any.
class SharedText {
public:
    explicit SharedText(std::string_view text = {}) { Set(text); }
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    // The writing thread only. Longer texts are cut to N - 1 characters.
    void Set(std::string_view text) {
        const uint32_t s = sequence_.load(std::memory_order_relaxed);
        sequence_.store(s + 1, std::memory_order_relaxed);
        const size_t n = text.size() < N - 1 ? text.size() : N - 1;
        // Release stores: a reader that sees one of them also sees the odd count.
        for (size_t i = 0; i < N; ++i) chars_[i].store(i < n ? text[i] : '\0', std::memory_order_release);
        sequence_.store(s + 2, std::memory_order_release);
    }

    // Any thread: a whole text as it stood between two writes.
    std::string Get() const {
        for (;;) {
            const uint32_t s = sequence_.load(std::memory_order_acquire);
            if ((s & 1u) != 0) continue;
            std::array<char, N> copy{};
            // Acquire loads keep the second look at the count after them.
            for (size_t i = 0; i < N; ++i) copy[i] = chars_[i].load(std::memory_order_acquire);
            if (sequence_.load(std::memory_order_relaxed) == s) return std::string(copy.data());
        }
    }

private:
    std::atomic<uint32_t> sequence_{0};
    std::array<std::atomic<char>, N> chars_{};
};

}  // namespace zelvo
