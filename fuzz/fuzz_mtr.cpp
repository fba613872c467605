// Fuzz target: the ".mtr" master-track reader on arbitrary bytes. What it takes is safe for
// the clock and the editor (at least one entry, tempo 1..999, numerator and bar 1 or more,
// a power-of-two denominator 1..64, loop 0..999), and reads back the same once written;
// what it refuses says why. The same bytes also go through the room image's master-track
// records, which must stop at the end of the data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "ByteIO.h"
#include "FuzzMaxLen.h"
#include "MasterTrack.h"
#include "MetronomeSaveImage.h"

// A file of a few hundred entries and as much again; longer counts are reached by the
// count field itself.
const size_t zelvo::fuzz::kMaxLen = 64 * 1024;

namespace {

bool Safe(const zelvo::DAT_GUI_MasterTrack& t) {
    if (t.entries.empty() || t.loopLength < 0 || t.loopLength > 999) return false;
    for (const zelvo::DATEinMtEintrag& e : t.entries) {
        if (e.tempo < 1 || e.tempo > 999 || e.numerator < 1 || e.bar < 1 || e.selected != 0) return false;
        if (e.denominator < 1 || e.denominator > 64 || (e.denominator & (e.denominator - 1)) != 0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    std::string problem;
    const auto track = zelvo::ParseMasterTrackFile(bytes, problem);
    if (!track) {
        if (problem.empty()) __builtin_trap();
    } else {
        if (!Safe(*track)) __builtin_trap();
        std::string again;
        const auto back = zelvo::ParseMasterTrackFile(zelvo::MasterTrackFileBytes(*track), again);
        if (!back || !(*back == *track)) __builtin_trap();
    }

    // The room image's records: as many as the first word says, never past the data.
    zelvo::ByteReader r(bytes);
    const int32_t n = r.I32();
    const zelvo::DAT_GUI_MasterTrack records = zelvo::ReadMasterTrackRecords(r, n);
    if (!Safe(records)) __builtin_trap();
    return 0;
}
