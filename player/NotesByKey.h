#pragma once
// The notes a Player's tracks remember, found by channel and key: a track chains its
// remembered notes per key, and the Player marks the places of its track list whose track
// has notes on a key, so that a new note weighs the notes on its own key and no others.
// Slow thread only (a track's own chains also once no tick can reach the track).
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvo {

// Channels 1..16 by keys 0..127.
inline constexpr int kChannelKeys = 16 * 128;

// The place of `channel` 1..16 and `key` 0..127 among kChannelKeys; -1 outside them.
constexpr int ChannelKeyIndex(int32_t channel, int32_t key) {
    if (channel < 1 || channel > 16 || key < 0 || key > 127) return -1;
    return (channel - 1) * 128 + key;
}

template <size_t Slots>
// The slots of a ring of remembered notes chained per channel and key, each chain in the
// order of the slots.
class KeyChains {
public:
    static constexpr int16_t kNone = -1;
    static_assert(Slots < 0x7FFF, "slots are 16-bit");

    KeyChains() { Clear(); }

    void Clear() {
        first_.fill(kNone);
        next_.fill(kNone);
        previous_.fill(kNone);
        key_.fill(kNone);
    }
    bool Linked(int slot) const { return key_[Index(slot)] != kNone; }
    // The channel-key index a linked slot is chained under.
    int KeyOf(int slot) const { return key_[Index(slot)]; }
    // The first slot chained under `channelKey`; then Next of each; kNone at the end.
    int First(int channelKey) const { return first_[Index(channelKey)]; }
    int Next(int slot) const { return next_[Index(slot)]; }

    // Chains a slot that is not chained under `channelKey`, in the order of the slots.
    void Link(int slot, int channelKey) {
        int before = kNone;
        int after = first_[Index(channelKey)];
        while (after != kNone && after < slot) {
            before = after;
            after = next_[Index(after)];
        }
        next_[Index(slot)] = static_cast<int16_t>(after);
        previous_[Index(slot)] = static_cast<int16_t>(before);
        key_[Index(slot)] = static_cast<int16_t>(channelKey);
        if (after != kNone) previous_[Index(after)] = static_cast<int16_t>(slot);
        if (before != kNone)
            next_[Index(before)] = static_cast<int16_t>(slot);
        else
            first_[Index(channelKey)] = static_cast<int16_t>(slot);
    }
    // Takes a slot out of its chain; nothing when it is in none.
    void Unlink(int slot) {
        const int key = key_[Index(slot)];
        if (key == kNone) return;
        const int before = previous_[Index(slot)];
        const int after = next_[Index(slot)];
        if (before != kNone)
            next_[Index(before)] = static_cast<int16_t>(after);
        else
            first_[Index(key)] = static_cast<int16_t>(after);
        if (after != kNone) previous_[Index(after)] = static_cast<int16_t>(before);
        next_[Index(slot)] = kNone;
        previous_[Index(slot)] = kNone;
        key_[Index(slot)] = kNone;
    }

private:
    static size_t Index(int i) { return static_cast<size_t>(i); }
    std::array<int16_t, kChannelKeys> first_;
    std::array<int16_t, Slots> next_;
    std::array<int16_t, Slots> previous_;
    std::array<int16_t, Slots> key_;  // kNone: not chained
};

// Per channel and key, the places of a Player's track list whose track may have notes
// chained under it: every such place is marked (a mark may outlast its notes).
class TracksByKey {
public:
    explicit TracksByKey(int places);

    // The list the marks are for (its serial); 0 before the first.
    uint64_t Serial() const { return serial_; }
    // No place marked, for the list published under `serial`.
    void Reset(uint64_t serial);
    void Mark(int place, int channelKey) {
        if (place < 0 || place >= places_) return;
        marks_[Word(channelKey, place)] |= Bit(place);
    }
    void Unmark(int place, int channelKey) {
        if (place < 0 || place >= places_) return;
        marks_[Word(channelKey, place)] &= ~Bit(place);
    }
    // Calls visit(place) for the places marked under `channelKey`, in the list's order;
    // visit may unmark the place it is given.
    template <class Visit>
    void ForEachPlace(int channelKey, Visit visit) {
        const size_t row = static_cast<size_t>(channelKey) * words_;
        for (size_t w = 0; w < words_; ++w) {
            for (uint64_t bits = marks_[row + w]; bits != 0; bits &= bits - 1)
                visit(static_cast<int>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
        }
    }

    // Notes are let go from the chains once they have ended and begun before `tick`: a new
    // note due before the latest such tick is weighed against every remembered note.
    int32_t Horizon() const { return horizon_; }
    void PassHorizon(int32_t tick) {
        if (tick > horizon_) horizon_ = tick;
    }

private:
    size_t Word(int channelKey, int place) const {
        return static_cast<size_t>(channelKey) * words_ + static_cast<size_t>(place) / 64;
    }
    static uint64_t Bit(int place) { return uint64_t{1} << (static_cast<unsigned>(place) % 64); }

    int places_;
    size_t words_;
    std::vector<uint64_t> marks_;
    uint64_t serial_ = 0;
    int32_t horizon_ = INT32_MIN;
};

}  // namespace zelvo
