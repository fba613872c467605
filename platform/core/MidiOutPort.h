#pragma once
// Where packed short messages leave the program. Callers hold the output schedule's
// mutex, so an implementation needs no lock of its own.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace zelvo {

class MidiOutPort {
public:
    virtual ~MidiOutPort() = default;
    // byte 0 status|channel, byte 1 data1, byte 2 data2.
    virtual void SendShortMessage(uint32_t packed) = 0;
    // A message of the schedule that fell due `lateMicros` ago. A port that can place it in
    // time writes it at its due time plus one constant delay, so the lateness of the pass
    // that found it leaves no jitter; the others send it now.
    virtual void SendScheduledMessage(uint32_t packed, int64_t /*lateMicros*/) { SendShortMessage(packed); }
};

// In-process output for tests: records every message it is sent.
class RecordingMidiOutput final : public MidiOutPort {
public:
    void SendShortMessage(uint32_t packed) override { SendScheduledMessage(packed, kUnscheduled); }
    void SendScheduledMessage(uint32_t packed, int64_t lateMicros) override {
        sent.push_back(packed);
        late.push_back(lateMicros);
    }
    static constexpr int64_t kUnscheduled = std::numeric_limits<int64_t>::min();
    std::vector<uint32_t> sent;
    std::vector<int64_t> late;  // per message: how long ago it fell due, or kUnscheduled
};

// Data bytes are clamped to 0..127: a value just out of range (a pitch bend of 128) goes
// out as the nearest one, where a mask would turn it into its opposite (128 into 0).
inline uint32_t PackShortMessage(int status, int channel, int data1, int data2) {
    const auto byte = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 127)); };
    return static_cast<uint32_t>((status + channel - 1) & 0xFF) | (byte(data1) << 8) | (byte(data2) << 16);
}

}  // namespace zelvo
