// The ".track" reader on arbitrary bytes, into the default track appended to a fresh Player
// as the editor appends it. A refused file leaves that track as it was; a taken one leaves
// it in its place, following none, with 1..20 voices, and what it saves again reads back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzMaxLen.h"
#include "PlayerHost.h"
#include "PlayerSaveRecords.h"

// The longest file the program writes (20 voices, the longest info text) and some more.
const size_t zelvo::fuzz::kMaxLen =
    zelvo::kPlayerTrackMagicBytes +
    zelvo::SavedTrackBytes(zelvo::kMaxSavedVoices, zelvo::kMaxSavedNoteBytes) + 4096;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zelvo::test::PlayerHost* const host = new zelvo::test::PlayerHost;  // never destroyed
    const zelvo::test::ReadBack read = host->ReadTrackFile({data, size});
    if (!read.problem.empty()) __builtin_trap();
    if (read.saved.empty()) return 0;
    // What it saved opens the same way in the same place and saves to the same bytes.
    const zelvo::test::ReadBack again = host->ReadTrackFile(read.saved);
    if (!again.problem.empty() || again.saved != read.saved) __builtin_trap();
    return 0;
}
