// The ".track" reader on arbitrary bytes, into the default track appended to a fresh Player
// as the editor appends it. A refused file leaves that track as it was; a taken one leaves
// it in its place, following none, with 1..20 voices, and what it saves again reads back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "DatOnePlayerTrack.h"
#include "FuzzMaxLen.h"
#include "PlayerHost.h"
#include "PlayerSaveRecords.h"
#include "PlayerTrackFile.h"

// The longest file the program writes (20 voices, the longest info text) and some more.
const size_t zelvo::fuzz::kMaxLen =
    zelvo::kPlayerTrackMagicBytes +
    zelvo::SavedTrackBytes(zelvo::kMaxSavedVoices, zelvo::kMaxSavedNoteBytes) + 4096;

namespace {

// What the track read from `bytes` saves to; empty when the file was refused.
std::vector<uint8_t> ReadIntoNewTrack(std::span<const uint8_t> bytes, zelvo::DatPlayer& player) {
    zelvo::DatOnePlayerTrack* track = player.AddTrack();
    if (track == nullptr) __builtin_trap();
    const std::vector<uint8_t> before = zelvo::PlayerTrackFileImage(*track);
    const int32_t counter = player.OutputNumberCounter;
    const std::string problem = zelvo::ReadPlayerTrackFileImage(bytes, player);
    if (!problem.empty()) {
        if (zelvo::PlayerTrackFileImage(*track) != before || player.OutputNumberCounter != counter)
            __builtin_trap();
        return {};
    }
    const int32_t voices = track->Rules->VoiceCount;
    if (voices < 1 || voices > zelvo::kMaxSavedVoices ||
        track->VoiceParameters.size() != static_cast<size_t>(voices))
        __builtin_trap();
    if (track->Index.Load() != 1 || track->Number.Load() != 2 || track->Followed.load() != nullptr)
        __builtin_trap();
    if (player.OutputNumberCounter < 0 || player.OutputNumberCounter > zelvo::kMaxPlayerOutputs)
        __builtin_trap();
    return zelvo::PlayerTrackFileImage(*track);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zelvo::fuzz::PlayerHost* const host = new zelvo::fuzz::PlayerHost;  // never destroyed
    std::vector<uint8_t> saved;
    host->WithFreshPlayer([&](zelvo::DatPlayer& player) { saved = ReadIntoNewTrack({data, size}, player); });
    if (saved.empty()) return 0;
    // What it saved opens the same way in the same place and saves to the same bytes.
    host->WithFreshPlayer([&](zelvo::DatPlayer& player) {
        if (ReadIntoNewTrack(saved, player) != saved) __builtin_trap();
    });
    return 0;
}
