// "Asio.Str" / "Midi.Str": any bytes give a name of at most 33 characters without a zero,
// and writing that name back reads back the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzMaxLen.h"
#include "SettingsFiles.h"

// The file's field, and as much again of a file that grew, which the reader leaves alone.
const size_t zelvo::fuzz::kMaxLen = 2 * zelvo::kNameFileBytes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = zelvo::ParseNameFile(std::span<const uint8_t>(data, size));
    if (name.size() > zelvo::kDeviceNameChars || name.find('\0') != std::string::npos) __builtin_trap();
    const std::vector<uint8_t> bytes = zelvo::NameFileBytes(name);
    if (bytes.size() != zelvo::kNameFileBytes || zelvo::ParseNameFile(bytes) != name) __builtin_trap();
    return 0;
}
