#pragma once
// Between the engine's packed short message (status|channel, data1 << 8, data2 << 16) and
// the bytes a MIDI port carries. Only channel messages cross: the engine makes no others,
// and drops system messages from the input anyway.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace zelvo {

// Bytes of a channel message with this status byte; 0 for anything else.
constexpr size_t ChannelMessageLength(uint8_t status) {
    if (status < 0x80 || status >= 0xF0) return 0;
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;  // program change, channel pressure
}

// Fills `bytes` and returns how many to send; 0 when the word holds no channel message.
// Data bytes are clamped to 0..127, so a high bit can never pose as a status to the device
// and a value just out of range keeps its direction (a mask turns 128 into 0).
constexpr size_t EncodeShortMessage(uint32_t packed, std::array<uint8_t, 3>& bytes) {
    const auto status = static_cast<uint8_t>(packed & 0xFF);
    const size_t n = ChannelMessageLength(status);
    const auto data = [](uint32_t v) { return static_cast<uint8_t>(std::min<uint32_t>(v, 0x7F)); };
    bytes[0] = status;
    bytes[1] = data((packed >> 8) & 0xFF);
    bytes[2] = data((packed >> 16) & 0xFF);
    return n;
}

// The channel messages of one input port's byte stream. Senders cut the stream into packets
// anywhere (a JACK event, an RtMidi message may hold half a message or several), so the
// state carries from one packet to the next: feed every packet of a port, in order, to one
// parser. Real-time bytes are taken out wherever they stand, running status is expanded, and
// everything that is not a complete channel message is dropped: real-time bytes, sysex (any
// status byte ends it, not only F7, so a broken-off dump cannot swallow the notes after it),
// system common messages with their data bytes, a channel message cut short by a status
// byte, and data bytes with no status to belong to. No allocation: fit for a MIDI thread.
class MidiStreamParser {
public:
    // Calls deliver(packed) for each channel message completed by these bytes and returns
    // how many messages they dropped. A message still open waits for the next packet.
    template <class Deliver>
    int Feed(const uint8_t* bytes, size_t size, Deliver&& deliver) {
        int dropped = 0;
        for (size_t i = 0; i < size; ++i) {
            const uint8_t b = bytes[i];
            if (b >= 0xF8) {
                ++dropped;  // real time: one byte, no effect on what it interrupts
            } else if (b >= 0x80) {
                dropped += TakeStatus(b);
            } else if (state_ == State::Channel) {
                data_[collected_++] = b;
                open_ = true;
                if (size_t{collected_} + 1 == ChannelMessageLength(status_)) {
                    uint32_t packed = status_;
                    for (uint8_t k = 0; k < collected_; ++k) packed |= uint32_t{data_[k]} << (8 * (k + 1));
                    collected_ = 0;  // running status: the next data bytes start a new message
                    open_ = false;
                    deliver(packed);
                }
            } else if (state_ == State::Common && remaining_ > 0) {
                --remaining_;
            } else if (state_ == State::Idle || state_ == State::Common) {
                ++dropped;  // data with no status: dropped up to the next status, counted once
                state_ = State::Stray;
            }
            // Sysex and stray data bytes go on being dropped.
        }
        return dropped;
    }

    // Forgets any open message and the running status, as for a newly opened port.
    void Reset() { *this = MidiStreamParser(); }

private:
    enum class State : uint8_t {
        Idle,     // no status in force
        Channel,  // collecting a channel message under status_
        Sysex,    // inside a sysex
        Common,   // after a system common status, remaining_ data bytes still its own
        Stray,    // dropping data bytes that have no status
    };

    // A status byte other than real time; returns the messages it drops.
    int TakeStatus(uint8_t b) {
        const int cutShort = state_ == State::Channel && open_ ? 1 : 0;
        collected_ = 0;
        open_ = false;
        if (b < 0xF0) {
            state_ = State::Channel;
            status_ = b;
            open_ = true;
            return cutShort;
        }
        // System common (sysex and its end among them) cancels running status.
        status_ = 0;
        if (b == 0xF7 && state_ == State::Sysex) {
            state_ = State::Idle;  // its end; the sysex was counted where it began
            return cutShort;
        }
        state_ = b == 0xF0 ? State::Sysex : State::Common;
        remaining_ = SystemCommonDataBytes(b);
        return cutShort + 1;
    }

    // Data bytes of a system common message; the undefined F4, F5 and a stray F7 have none.
    static constexpr uint8_t SystemCommonDataBytes(uint8_t status) {
        switch (status) {
            case 0xF1:  // time code quarter frame
            case 0xF3:  // song select
                return 1;
            case 0xF2:  // song position
                return 2;
            default:
                return 0;
        }
    }

    State state_ = State::Idle;
    uint8_t status_ = 0;     // running status while state_ is Channel
    bool open_ = false;      // a channel message has begun and is not complete
    uint8_t collected_ = 0;  // its data bytes so far
    uint8_t remaining_ = 0;  // data bytes the system common message still owns
    uint8_t data_[2] = {};
};

}  // namespace zelvo
