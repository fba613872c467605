// "Global.Prefs": any bytes are taken without a crash, every setting ends within the
// settings dialog's ranges, and a write and a read keep it (the gate at float precision).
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
    const double gate = zelvo::GateAsFloat(settings.AudioGate);
    const double gateBack = back.AudioGate;
    if (!(gate >= 0.0) || !std::isfinite(gate)) __builtin_trap();
    if (settings.NormalizeVolumeTo < 0 || settings.NormalizeVolumeTo > 127 || settings.PitchbendRange < 1 ||
        settings.PitchbendRange > 12 || settings.InitialVolumeZero < 0 || settings.InitialVolumeZero > 1 ||
        settings.PitchbendLimiter < 0 || settings.PitchbendLimiter > 1)
        __builtin_trap();
    const bool sameGate = gate == gateBack;
    if (!sameGate || back.NormalizeVolumeTo != settings.NormalizeVolumeTo ||
        back.InitialVolumeZero != settings.InitialVolumeZero ||
        back.PitchbendRange != settings.PitchbendRange ||
        back.PitchbendLimiter != settings.PitchbendLimiter) {
        __builtin_trap();
    }
    return 0;
}
