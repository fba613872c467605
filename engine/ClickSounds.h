#pragma once
// The Metronome's two click sounds, "Metronome.WAV" (click) and "MetronomeOne.WAV"
// (accent), decoded into the sample arrays of its two audio notes. GUI thread, start-up.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "AudioOutputLink.h"
#include "EineAudioNote.h"
#include "UserDialogs.h"

namespace zelvo {

inline constexpr const char* kClickSoundFile = "Metronome.WAV";
inline constexpr const char* kAccentSoundFile = "MetronomeOne.WAV";

inline constexpr size_t kClickNoteSamples = 10000;
// The files are read as raw bytes, no header interpreted: of the first 10000 bytes, the
// 16-bit little-endian samples 1046..4381 (bytes 2092..8763) become the note's first 3336
// samples, so the note sounds from the sound's first kept sample, not 1046 samples (23 ms)
// after its start; the rest is 0. Our own files are 16-bit mono whose sample data starts
// at byte 2092 with the click's attack.
inline constexpr size_t kClickRawBytes = 10000;
inline constexpr size_t kClickFirstSample = 1046;
inline constexpr size_t kClickSampleCount = 3336;
inline constexpr size_t kWavHeaderSamples = 22;

// The click scales by 1/32768, the accent by 1/32000 (a little louder).
enum class ClickKind { Click, Accent };

// kClickNoteSamples samples from any bytes; a short file leaves the rest at 0.
std::vector<float> DecodeClickSound(std::span<const uint8_t> bytes, ClickKind kind);
// Empty when the file cannot be opened.
std::vector<float> ReadClickSound(const std::filesystem::path& file, ClickKind kind);

struct ClickSounds {
    std::vector<float> click;   // empty when not loaded
    std::vector<float> accent;  // empty when not loaded
};

// Loads both sounds from the accessories folder; a missing or unreadable file is shown
// in a message box and leaves its note empty. Start-up goes on in every case.
ClickSounds LoadMetronomeSounds(const std::filesystem::path& accessories, UserDialogs& dialogs);

// The two click notes the Metronome queues: whole notes of kClickNoteSamples samples
// without fades, kept by their owner (never freed by the mixer) and queued again at every
// click. They must outlive the audio engine's mixer.
struct ClickNotes {
    ClickNotes();
    ClickNotes(const ClickNotes&) = delete;
    ClickNotes& operator=(const ClickNotes&) = delete;
    // Takes the decoded sounds; a sound not loaded leaves its note silent. GUI thread,
    // before any driver runs.
    void Fill(const ClickSounds& sounds);

    EineAudioNote click;
    EineAudioNote accent;
};

// Queues a click note to sound at `tick`; false, with nothing queued, while it still
// waits or sounds from an earlier click. The thread that clicks (one at a time per note).
bool QueueClickNote(AudioOutputLink& audio, EineAudioNote& note, int32_t tick);

}  // namespace zelvo
