#pragma once
// MIDI messages for tests and benchmarks: short messages packed as the engine packs them
// (status and channel in the low byte, then the two data bytes), the same as the bytes a
// client puts on the wire, and reading packed messages back.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <vector>

#include "MidiChannelMessage.h"
#include "MidiOutPort.h"

namespace zelvo::test {

// Channels are 1..16.
inline uint32_t NoteOn(int channel, int pitch, int velocity) {
    return PackShortMessage(kNoteOn, channel, pitch, velocity);
}
inline uint32_t NoteOff(int channel, int pitch, int velocity = 0) {
    return PackShortMessage(kNoteOff, channel, pitch, velocity);
}
// A note ends on the program's output as a Note-On with velocity 0.
inline uint32_t NoteEnd(int channel, int pitch) {
    return NoteOn(channel, pitch, 0);
}
inline uint32_t Controller(int channel, int number, int value) {
    return PackShortMessage(kController, channel, number, value);
}
inline uint32_t PitchBend(int channel, int lsb, int msb) {
    return PackShortMessage(kPitchBend, channel, lsb, msb);
}

// Reading back what the program sent: the start and the end of a note, and the key
// (status, channel and pitch) that pairs them.
inline bool StartsNote(uint32_t packed) {
    return (packed & 0xF0) == kNoteOn && ((packed >> 16) & 0x7F) != 0;
}
inline bool EndsNote(uint32_t packed) {
    return (packed & 0xF0) == kNoteOn && ((packed >> 16) & 0x7F) == 0;
}
inline uint32_t NoteKey(uint32_t packed) {
    return packed & 0xFFFF;
}
// The keys whose last message in `sent` started a note, in key order.
inline std::vector<uint32_t> SoundingKeys(const std::vector<uint32_t>& sent) {
    std::map<uint32_t, bool> last;
    for (const uint32_t p : sent)
        if (StartsNote(p) || EndsNote(p)) last[NoteKey(p)] = StartsNote(p);
    std::vector<uint32_t> keys;
    for (const auto& [key, sounds] : last)
        if (sounds) keys.push_back(key);
    return keys;
}

// Bytes on the wire in one event: a message, several, or a piece of one (garbage included).
struct RawMidi {
    uint8_t bytes[16] = {};
    uint8_t size = 0;

    static RawMidi Of(std::initializer_list<int> b) {
        RawMidi m;
        for (int v : b) m.Append(static_cast<uint8_t>(v));
        return m;
    }
    static RawMidi OfBytes(const std::vector<uint8_t>& b) {
        RawMidi m;
        for (uint8_t v : b) m.Append(v);
        return m;
    }
    void Append(uint8_t b) {
        if (size == sizeof bytes) throw std::length_error("more bytes than a test event holds");
        bytes[size++] = b;
    }
    // As the engine packs it; 0 for anything but a 1..3 byte message.
    uint32_t Packed() const {
        if (size == 0 || size > 3) return 0;
        uint32_t p = 0;
        for (int i = 0; i < size; ++i) p |= static_cast<uint32_t>(bytes[i]) << (8 * i);
        return p;
    }
};

// The three bytes of a packed message: Bytes(NoteOn(1, 60, 100)).
inline RawMidi Bytes(uint32_t packed) {
    return RawMidi::Of({static_cast<int>(packed & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
                        static_cast<int>((packed >> 16) & 0xFF)});
}

// What leaves the program for a message played into it: a Note-Off goes out as a Note-On
// with velocity 0.
inline uint32_t AsSent(const RawMidi& m) {
    if ((m.bytes[0] & 0xF0) == kNoteOff) return NoteEnd((m.bytes[0] & 0x0F) + 1, m.bytes[1]);
    return m.Packed();
}

}  // namespace zelvo::test
