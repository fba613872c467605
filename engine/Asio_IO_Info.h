#pragma once
// The audio stream record: what every engine module reads of the running stream (buffer
// size, rate, the time of the current call, the output half being prepared) and the
// input's blocks. Threads: sizes are set on the GUI thread while no stream runs and read
// by any thread; the audio thread alone writes the per-call fields and the blocks. The
// call counter lives in the engine (ZelvoEngine::AudioCallCounter), where modules that sum
// several sources read it; the receiver of the input is the engine's active In module;
// the sample converters hold no state and need no place here.
// A module reaches the audio engine's record through MidiModul::AudioStreamRecord.
#include <atomic>
#include <cstdint>
#include <vector>

namespace zelvo {

inline constexpr float kDefaultInputGate = 0.0091f;
// Buffers above this many frames are refused: no driver plays them and the blocks would
// not fit in memory that is worth preparing.
inline constexpr int32_t kMaxFramesPerBuffer = 32768;

// The audio stream record (Asio_IO_Info: the audio input/output information).
struct Asio_IO_Info {
    std::atomic<int32_t> frames{0};           // sample frames per driver buffer; 0 until a stream is prepared
    std::atomic<int32_t> samplesPerBlock{0};  // 2 x frames: an interleaved stereo block
    int32_t nextHalf = 0;                     // the output half filled during this call; audio thread
    std::atomic<int32_t> sampleRate{0};       // the driver's rate, truncated
    // The engine clock at the start of the current call, in microseconds; CallTime() in ms.
    std::atomic<int64_t> callTimeMicros{0};
    std::atomic<int32_t> bufferDuration{0};  // frames x 1000 / rate, in whole ms
    // A block whose peak lies below it counts as silent for the input level. Each call
    // and each stream preparation copy it from the engine's audio gate setting.
    std::atomic<float> inputGate{kDefaultInputGate};
    int32_t voiceResetRequest = 0;    // a late call asks the mixer to end every voice; audio thread
    std::vector<float> inputBlock;    // samplesPerBlock floats: the input in the even places
    int32_t overloadHold = 0;         // calls still to silence after an input overload; audio thread
    std::vector<float> scratchBlock;  // frames floats, for modules' own use on the audio thread

    int64_t CallTime() const { return callTimeMicros.load(std::memory_order_relaxed) / 1000; }
    // The buffer duration in microseconds, exact where the ms field is truncated.
    int64_t BufferMicros() const {
        const int32_t rate = sampleRate.load(std::memory_order_relaxed);
        return rate > 0 ? int64_t{frames.load(std::memory_order_relaxed)} * 1000000 / rate : 0;
    }
};

}  // namespace zelvo
