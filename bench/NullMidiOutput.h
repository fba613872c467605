#pragma once
// A MIDI port that swallows what the schedule sends, so a benchmark times the engine alone.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "MidiOutPort.h"

namespace zelvo {

// A MIDI port that sends nothing anywhere.
class NullMidiOutput final : public MidiOutPort {
public:
    void SendShortMessage(uint32_t packed) override { benchmark::DoNotOptimize(packed); }
};

}  // namespace zelvo
