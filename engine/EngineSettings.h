#pragma once
// Global settings read by engine threads and changed by the GUI thread.
#include <atomic>
#include <cstdint>

namespace zelvo {

// The audio input gate of a fresh audio stream record.
inline constexpr double kDefaultAudioGate = 0.0091;

struct EngineSettings {
    std::atomic<bool> DebugAlerts{false};    // not stored; off at start
    std::atomic<int32_t> PitchbendRange{2};  // semitones
    std::atomic<int32_t> NormalizeVolumeTo{96};
    std::atomic<int32_t> InitialVolumeZero{0};
    std::atomic<int32_t> PitchbendLimiter{1};
    std::atomic<double> AudioGate{kDefaultAudioGate};
};

// Codes of the engine's own notices, posted with no module. Shown only while
// DebugAlerts is on; the protective action has already happened.
enum EngineAlert : int {
    kRefreshMeters = 0,
    kAlertScheduleFull = -1,         // "Fahrplan voll - FLUSH"
    kAlertControlScheduleFull = -2,  // "ControllerPB-Fahrplan voll - FLUSH"
    kAlertWiringLoop = -3,           // an event went round a wiring loop and was dropped
};

}  // namespace zelvo
