// "Global.Prefs": any bytes are taken without a crash, and what was taken survives a write
// and a read unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzMaxLen.h"
#include "SettingsFiles.h"

// The file's layout, and as much again of a file that grew, which the reader leaves alone.
const size_t zelvo::fuzz::kMaxLen = 2 * zelvo::kGlobalPrefsBytes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zelvo::EngineSettings settings;
    zelvo::ParseGlobalPrefs(std::span<const uint8_t>(data, size), settings);
    const std::vector<uint8_t> bytes = zelvo::GlobalPrefsBytes(settings);
    if (bytes.size() != zelvo::kGlobalPrefsBytes) __builtin_trap();

    zelvo::EngineSettings back;
    zelvo::ParseGlobalPrefs(bytes, back);
    const double gate = settings.AudioGate;
    const double gateBack = back.AudioGate;
    const bool sameGate = gate == gateBack || (std::isnan(gate) && std::isnan(gateBack));
    if (!sameGate || back.NormalizeVolumeTo != settings.NormalizeVolumeTo ||
        back.InitialVolumeZero != settings.InitialVolumeZero ||
        back.PitchbendRange != settings.PitchbendRange ||
        back.PitchbendLimiter != settings.PitchbendLimiter) {
        __builtin_trap();
    }
    return 0;
}
