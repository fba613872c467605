#include "SettingsFiles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "ByteIO.h"

namespace zelvo {

namespace {

constexpr int32_t kIntegerSettingsCount = 4;
constexpr int32_t kGateFollows = 1;

struct FileBytes {
    SettingsFileStatus status = SettingsFileStatus::Missing;
    std::vector<uint8_t> bytes;
};

// Only the bytes the file's layout holds are read, so a file that grew for whatever
// reason still yields its settings.
FileBytes ReadSettingsFile(const std::filesystem::path& file, size_t layoutBytes) {
    std::error_code ec;
    const auto st = std::filesystem::status(file, ec);
    if (st.type() == std::filesystem::file_type::not_found) return {};
    if (ec || st.type() != std::filesystem::file_type::regular) return {SettingsFileStatus::Unreadable, {}};
    auto bytes = ReadFileHead(file, layoutBytes);
    if (!bytes) return {SettingsFileStatus::Unreadable, {}};
    return {SettingsFileStatus::Read, std::move(*bytes)};
}

NameFileResult ReadNameFile(const std::filesystem::path& file) {
    FileBytes f = ReadSettingsFile(file, kNameFileBytes);
    NameFileResult result{f.status, {}};
    if (f.status == SettingsFileStatus::Read) result.name = ParseNameFile(f.bytes);
    return result;
}

bool WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, const char* failure,
               UserDialogs& dialogs) {
    if (SaveFileAtomically(file, bytes)) return true;
    dialogs.MessageBox(failure, "");
    return false;
}

}  // namespace

std::string TruncatedDeviceName(std::string name) {
    if (name.size() > kDeviceNameChars) name.resize(kDeviceNameChars);
    return name;
}

bool SameDeviceName(const std::string& a, const std::string& b) {
    return TruncatedDeviceName(a) == TruncatedDeviceName(b);
}

std::string ParseNameFile(std::span<const uint8_t> bytes) {
    const auto field = bytes.first(std::min(bytes.size(), kNameFileBytes));
    std::string name(field.begin(), std::find(field.begin(), field.end(), uint8_t{0}));
    // A field without a terminator still yields no more than a written name can hold.
    return TruncatedDeviceName(std::move(name));
}

std::vector<uint8_t> NameFileBytes(const std::string& name) {
    ByteWriter w;
    w.FixedString(TruncatedDeviceName(name), kNameFileBytes);
    return std::move(w.Data());
}

NameFileResult ReadAsioString(const std::filesystem::path& accessories) {
    return ReadNameFile(accessories / kAsioStringFile);
}

NameFileResult ReadMidiString(const std::filesystem::path& accessories) {
    return ReadNameFile(accessories / kMidiStringFile);
}

bool WriteAsioString(const std::filesystem::path& accessories, const std::string& name,
                     UserDialogs& dialogs) {
    return WriteFile(accessories / kAsioStringFile, NameFileBytes(name), "Can't write AsioString", dialogs);
}

bool WriteMidiString(const std::filesystem::path& accessories, const std::string& name,
                     UserDialogs& dialogs) {
    return WriteFile(accessories / kMidiStringFile, NameFileBytes(name), "Can't write MidiString", dialogs);
}

double GateAsFloat(double gate) {
    // Converting an out-of-range double to float is undefined behaviour in C++.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (std::isfinite(gate) && std::fabs(gate) > kMax) {
        return std::copysign(std::numeric_limits<double>::infinity(), gate);
    }
    return static_cast<double>(static_cast<float>(gate));
}

std::vector<std::string> ParseGlobalPrefs(std::span<const uint8_t> bytes, EngineSettings& settings) {
    std::vector<std::string> refused;
    // Takes a value within the dialog's range; anything else leaves the default.
    const auto take = [&refused](std::atomic<int32_t>& setting, int32_t v, int32_t lo, int32_t hi,
                                 const char* name) {
        if (v >= lo && v <= hi)
            setting = v;
        else
            refused.emplace_back(name);
    };
    // Fields are read one after another: when the count is not 4 the settings are skipped
    // unread, and the gate flag is the very next word.
    ByteReader r(bytes);
    if (r.I32() == kIntegerSettingsCount) {
        const int32_t normalize = r.I32();
        const int32_t initialZero = r.I32();
        const int32_t range = r.I32();
        const int32_t limiter = r.I32();
        // A file cut inside the settings keeps every one of them, not half of them.
        if (r.Ok()) {
            take(settings.NormalizeVolumeTo, normalize, 0, 127, "the volume to normalize to");
            take(settings.InitialVolumeZero, initialZero, 0, 1, "the initial volume switch");
            take(settings.PitchbendRange, range, 1, 12, "the pitch-bend range");
            take(settings.PitchbendLimiter, limiter, 0, 1, "the pitch-bend limiter switch");
        }
    }
    if (r.I32() == kGateFollows) {
        const double gate = r.F64();
        if (!r.Ok()) return refused;  // cut inside the gate: the default stays
        // The dialog takes any gate from 0 up, as typed.
        if (gate >= 0.0 && std::isfinite(GateAsFloat(gate)))
            settings.AudioGate = GateAsFloat(gate);
        else
            refused.emplace_back("the audio gate");
    }
    return refused;
}

std::vector<uint8_t> GlobalPrefsBytes(const EngineSettings& settings) {
    ByteWriter w;
    w.I32(kIntegerSettingsCount);
    w.I32(settings.NormalizeVolumeTo);
    w.I32(settings.InitialVolumeZero);
    w.I32(settings.PitchbendRange);
    w.I32(settings.PitchbendLimiter);
    w.I32(kGateFollows);
    w.F64(GateAsFloat(settings.AudioGate));
    return std::move(w.Data());
}

SettingsFileStatus ReadGlobalPrefs(const std::filesystem::path& accessories, EngineSettings& settings,
                                   std::vector<std::string>* refused) {
    FileBytes f = ReadSettingsFile(accessories / kGlobalPrefsFile, kGlobalPrefsBytes);
    if (f.status == SettingsFileStatus::Read) {
        std::vector<std::string> r = ParseGlobalPrefs(f.bytes, settings);
        if (refused != nullptr) *refused = std::move(r);
    }
    return f.status;
}

bool WriteGlobalPrefs(const std::filesystem::path& accessories, const EngineSettings& settings,
                      UserDialogs& dialogs) {
    return WriteFile(accessories / kGlobalPrefsFile, GlobalPrefsBytes(settings), "Can't write Global Prefs",
                     dialogs);
}

}  // namespace zelvo
