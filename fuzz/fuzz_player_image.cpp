// The Player's save image on arbitrary bytes, as a room file or the clipboard hands it
// over: the image rules first and, only when they pass, the panel's reading into a fresh
// Player, whose image then passes the rules and reads back to the same bytes; the Player
// read from it then plays a few seconds from a Listener. The reader itself must be safe on
// any bytes too, so every image the rules refuse is read as well.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzMaxLen.h"
#include "PlayerHost.h"
#include "PlayerSaveImage.h"

// The corpus's largest image, three tracks of 20 voices with their texts, takes about
// 1.3 MB; the bound covers it with room to grow. Counts and sizes that claim more are
// written in a few bytes.
const size_t zelvo::fuzz::kMaxLen = 2u << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zelvo::test::PlayerHost* const host = new zelvo::test::PlayerHost;  // never destroyed
    const std::span<const uint8_t> bytes(data, size);
    const bool passes = zelvo::PlayerImageProblem(bytes).empty();
    const zelvo::test::ReadBack read = host->ReadImage(bytes, passes);
    if (!read.problem.empty()) __builtin_trap();
    if (!passes) return 0;
    if (!zelvo::PlayerImageProblem(read.saved).empty()) __builtin_trap();
    const zelvo::test::ReadBack again = host->ReadImage(read.saved, false);
    if (!again.problem.empty() || again.saved != read.saved) __builtin_trap();
    return 0;
}
