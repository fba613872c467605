// "Metronome.WAV" / "MetronomeOne.WAV": any bytes give a full note whose samples outside
// the kept range are 0 and inside it within full scale.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ClickSounds.h"
#include "FuzzMaxLen.h"

// The head the reader takes from a file, and bytes past it that must change nothing.
const size_t zelvo::fuzz::kMaxLen = zelvo::kClickRawBytes + 2048;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const zelvo::ClickKind kind : {zelvo::ClickKind::Click, zelvo::ClickKind::Accent}) {
        const std::vector<float> note = zelvo::DecodeClickSound(std::span<const uint8_t>(data, size), kind);
        if (note.size() != zelvo::kClickNoteSamples) __builtin_trap();
        for (size_t i = 0; i < note.size(); ++i) {
            const bool kept = i < zelvo::kClickSampleCount;
            if ((!kept && note[i] != 0.0f) || !(std::fabs(note[i]) <= 1.03f)) __builtin_trap();
        }
    }
    return 0;
}
