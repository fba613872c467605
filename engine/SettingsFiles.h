#pragma once
// The settings files in the accessories folder: "Asio.Str" and "Midi.Str" (the chosen
// audio driver and MIDI input device, 34 bytes: a zero-terminated name) and
// "Global.Prefs" (32 bytes, little-endian: int32 4, the four integer settings, int32 1,
// float64 audio gate). GUI thread only: read once at start-up, written by the settings
// dialog. Every reader also takes the bytes in memory, so the parsers can be fuzzed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "EngineSettings.h"
#include "UserDialogs.h"

namespace zelvo {

inline constexpr size_t kNameFileBytes = 34;
inline constexpr size_t kDeviceNameChars = kNameFileBytes - 1;
inline constexpr size_t kGlobalPrefsBytes = 32;

inline constexpr const char* kAsioStringFile = "Asio.Str";
inline constexpr const char* kMidiStringFile = "Midi.Str";
inline constexpr const char* kGlobalPrefsFile = "Global.Prefs";

// Live device names are often longer than a name file holds, so stored and live names
// are always compared in this truncated form.
std::string TruncatedDeviceName(std::string name);
bool SameDeviceName(const std::string& a, const std::string& b);

// Read: the file was there and its contents were taken; of a longer file only the bytes
// its layout holds, the rest is never read. Missing: nothing changed. Unreadable: the
// file exists but is no regular file or could not be read; nothing changed, and the
// caller says so.
enum class SettingsFileStatus { Read, Missing, Unreadable };

struct NameFileResult {
    SettingsFileStatus status = SettingsFileStatus::Missing;
    std::string name;  // empty unless read
};

// The text up to the first zero among the first 34 bytes, at most 33 characters.
std::string ParseNameFile(std::span<const uint8_t> bytes);
// The name cut to 33 characters, its terminator, zero padding: 34 bytes.
std::vector<uint8_t> NameFileBytes(const std::string& name);

NameFileResult ReadAsioString(const std::filesystem::path& accessories);
NameFileResult ReadMidiString(const std::filesystem::path& accessories);
// False (after the message box) when the file cannot be written.
bool WriteAsioString(const std::filesystem::path& accessories, const std::string& name, UserDialogs& dialogs);
bool WriteMidiString(const std::filesystem::path& accessories, const std::string& name, UserDialogs& dialogs);

// Applies a "Global.Prefs" image to the settings. A value outside the range the settings
// dialog allows is not taken: the setting keeps its default, and the value's name comes
// back among the returned ones. A file that ends before the gate leaves the gate alone.
std::vector<std::string> ParseGlobalPrefs(std::span<const uint8_t> bytes, EngineSettings& settings);
std::vector<uint8_t> GlobalPrefsBytes(const EngineSettings& settings);

// `refused`, when given, receives the names of the values that were not taken.
SettingsFileStatus ReadGlobalPrefs(const std::filesystem::path& accessories, EngineSettings& settings,
                                   std::vector<std::string>* refused = nullptr);
bool WriteGlobalPrefs(const std::filesystem::path& accessories, const EngineSettings& settings,
                      UserDialogs& dialogs);

// The gate is kept at float precision; a value beyond float's range becomes an infinity
// of its sign, as the hardware conversion would give.
double GateAsFloat(double gate);

}  // namespace zelvo
