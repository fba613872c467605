#pragma once
// The Midi Out module's way into the player tracks: requests and events name their track
// by its stable id, and this registry of the tracks alive now answers for it. A track
// registers when it is made and leaves before it is freed; a look-up holds the registry's
// own small mutex while it asks the track, so the track cannot go meanwhile. The Player's
// tick never takes that mutex: the look-ups run inside the tick (slow thread) and the GUI
// thread takes it only to register or unregister.
#include <mutex>
#include <utility>
#include <vector>

#include "RememberedNoteLookup.h"
#include "StableId.h"

namespace zelvo {

class TrackEmission;
class ZelvoEngine;

// The live player tracks by id; one for the whole program.
class PlayerTrackLookup final : public RememberedNoteLookup {
public:
    static PlayerTrackLookup& Instance();

    // GUI thread (a track's construction and destruction).
    void Register(StableId track, TrackEmission* emission);
    void Unregister(StableId track);
    // Whether a track of that id is alive now. Any thread.
    bool Knows(StableId track) const;

    // The thread that serves the request or delivers the event.
    bool FindBestMemorySample(const AudioNoteRequest& request, RememberedNoteAudio& found) override;
    bool FindMemoryNoteForEvent(const MidiChannelMessage& event, RememberedNoteRef& found) override;

private:
    TrackEmission* FindLocked(StableId track) const;

    mutable std::mutex mutex_;
    std::vector<std::pair<StableId, TrackEmission*>> tracks_;
};

// Makes the Midi Out modules of `engine` look remembered notes up in the player tracks;
// keeps a look-up the program installed already. GUI thread, before anything sends a
// request (the Player's constructor, or the module type registration).
void InstallPlayerTrackLookup(ZelvoEngine& engine);

}  // namespace zelvo
