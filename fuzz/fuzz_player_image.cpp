// The Player's save image on arbitrary bytes, as a room file or the clipboard hands it
// over: the image rules first and, only when they pass, the panel's reading into a fresh
// Player, whose image then passes the rules and reads back to the same bytes; the Player
// read from it then plays a few seconds from a Listener. The reader itself must be safe on
// any bytes too, so every image the rules refuse is read as well.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "DatOnePlayerTrack.h"
#include "FuzzMaxLen.h"
#include "PlayerHost.h"
#include "PlayerSaveImage.h"

// The corpus's largest image, three tracks of 20 voices with their texts, takes about
// 1.3 MB; the bound covers it with room to grow. Counts and sizes that claim more are
// written in a few bytes.
const size_t zelvo::fuzz::kMaxLen = 2u << 20;

namespace {

// A Player as the reader must leave it on any bytes: its list whole and in order.
void CheckPlayerAfterReading(const zelvo::DatPlayer& player) {
    const int32_t count = player.TrackCount.Load();
    if (count < 1 || count > zelvo::kMaxPlayerTracks ||
        player.TickList().size() != static_cast<size_t>(count))
        __builtin_trap();
    for (int32_t t = 0; t < count; ++t) {
        const zelvo::DatOnePlayerTrack* track = player.Tracks[static_cast<size_t>(t)];
        if (track == nullptr || track->Index.Load() != t || track->Number.Load() != t + 1) __builtin_trap();
        const int32_t voices = track->Rules->VoiceCount;
        if (voices < 1 || voices > zelvo::kMaxSavedVoices ||
            track->VoiceParameters.size() != static_cast<size_t>(voices))
            __builtin_trap();
        const zelvo::DatOnePlayerTrack* followed = track->Followed.load();
        if (followed == track || (followed != nullptr && player.IndexOfTrack(followed) < 0)) __builtin_trap();
    }
    if (player.TracksEnabled.Load() != 1 || player.OutputNumberCounter < 0 ||
        player.OutputNumberCounter > zelvo::kMaxPlayerOutputs)
        __builtin_trap();
}

// What the Player read from `image` saves to, as its panel saves it.
std::vector<uint8_t> ReadAndSave(std::span<const uint8_t> image, zelvo::DatPlayer& player) {
    zelvo::PlayerPanelImage panel = zelvo::ReadPlayerImage(image, player);
    CheckPlayerAfterReading(player);
    panel.outputCount = player.IndividualOutputCount;
    return zelvo::WritePlayerImage(player, panel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zelvo::fuzz::PlayerHost* const host = new zelvo::fuzz::PlayerHost;  // never destroyed
    const std::span<const uint8_t> bytes(data, size);
    std::vector<uint8_t> saved;
    const bool passes = zelvo::PlayerImageProblem(bytes).empty();
    host->WithFreshPlayer([&](zelvo::DatPlayer& player) {
        saved = ReadAndSave(bytes, player);
        if (passes) host->Play(player);
    });
    if (!passes) return 0;
    if (!zelvo::PlayerImageProblem(saved).empty()) __builtin_trap();
    host->WithFreshPlayer([&](zelvo::DatPlayer& player) {
        if (ReadAndSave(saved, player) != saved) __builtin_trap();
    });
    return 0;
}
