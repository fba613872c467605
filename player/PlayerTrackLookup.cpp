#include "PlayerTrackLookup.h"

#include <algorithm>

#include "TrackEmission.h"
#include "ZelvoEngine.h"

namespace zelvo {

PlayerTrackLookup& PlayerTrackLookup::Instance() {
    // Never freed: engines keep its address until their threads have ended.
    static auto* lookup = new PlayerTrackLookup;
    return *lookup;
}

void PlayerTrackLookup::Register(StableId track, TrackEmission* emission) {
    std::lock_guard lock(mutex_);
    tracks_.emplace_back(track, emission);
}

void PlayerTrackLookup::Unregister(StableId track) {
    std::lock_guard lock(mutex_);
    std::erase_if(tracks_, [track](const auto& entry) { return entry.first == track; });
}

bool PlayerTrackLookup::Knows(StableId track) const {
    std::lock_guard lock(mutex_);
    return FindLocked(track) != nullptr;
}

TrackEmission* PlayerTrackLookup::FindLocked(StableId track) const {
    if (track == 0) return nullptr;
    for (const auto& [id, emission] : tracks_)
        if (id == track) return emission;
    return nullptr;
}

bool PlayerTrackLookup::FindBestMemorySample(const AudioNoteRequest& request, RememberedNoteAudio& found) {
    std::lock_guard lock(mutex_);
    TrackEmission* emission = FindLocked(request.sourceTrack);
    return emission != nullptr && emission->FindBestMemorySample(request, found);
}

bool PlayerTrackLookup::FindMemoryNoteForEvent(const MidiChannelMessage& event, RememberedNoteRef& found) {
    std::lock_guard lock(mutex_);
    TrackEmission* emission = FindLocked(event.sourceTrack);
    return emission != nullptr && emission->FindMemoryNoteForEvent(event, found);
}

void InstallPlayerTrackLookup(ZelvoEngine& engine) {
    RememberedNoteLookup* none = nullptr;
    engine.RememberedNotes.compare_exchange_strong(none, &PlayerTrackLookup::Instance(),
                                                   std::memory_order_acq_rel);
}

}  // namespace zelvo
