#pragma once
// A Player wired to a real Listener on the stage's hand-stepped clock: its first track's
// LINES pass runs every fourth tick, as the slow thread would run it, and every note the
// pass emits is recorded.
#include <cstdint>
#include <set>
#include <vector>

#include "DatLines.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "ListenerStage.h"
#include "Random.h"
#include "TrackPhrasing.h"
#include "WireKinds.h"

namespace zelvo::test {

// One emitted note and its pitch offset within its event.
struct LinesEmitted {
    PA_Note note;
    int32_t offset = 0;
};

// A Player on a hand-stepped Listener; the notes its tracks emit are recorded.
struct LinesRig {
    explicit LinesRig(int32_t memoryNotes = kDefaultMemoryNotes) : stage(memoryNotes) {
        Random::Seed(7);
        player = stage.Add<DatPlayer>();
        player->roomNumber = stage.engine->ActiveRoom();
        stage.Wire(stage.listener, player, kKindListenerToPlayer, kInputListener);
        track = player->Tracks[0];
        Watch(*track);
        // Plain replay: no rule varies the notes, no phrase is cut, no rest.
        track->MinRest = 0;
        track->MaxRest = 0;
        track->MinPhraseLength = 0;
        track->MaxPhraseLength = 0;
        track->NumberOfUsedPhrases = 1;
        track->PhraseRepeatChance = -1;
    }

    DatLines& lines() { return *track->Algorithm; }

    void Watch(DatOnePlayerTrack& t) {
        t.Algorithm->OnEmit = &LinesRig::Record;
        t.Algorithm->EmitContext = this;
    }
    static void Record(void* context, const PA_Note& note, int32_t offset) {
        static_cast<LinesRig*>(context)->emitted.push_back({note, offset});
    }

    // A second track of the Player.
    DatOnePlayerTrack* AddTrack() {
        DatOnePlayerTrack* t = player->AddTrack();
        Watch(*t);
        t->MinRest = 0;
        t->MaxRest = 0;
        return t;
    }

    // Steps the clock to `until`; every track's pass runs on each fourth tick.
    void Run(int32_t until) {
        for (int32_t t = stage.Now() + 1; t <= until; ++t) {
            stage.RunTo(t);
            if (t % 4 == 0) {
                for (DatOnePlayerTrack* each : player->TickList()) each->Tick();
            }
        }
    }

    // Plays notes into the Listener and lets the rest after them close the group.
    void Perform(const std::vector<PlayedNote>& notes, int32_t restAfter = 600) {
        stage.Queue(notes);
        int32_t last = 0;
        for (const PlayedNote& n : notes) last = std::max(last, n.onset + n.length);
        stage.RunTo(last + restAfter);
    }

    std::set<int32_t> EmittedPitches() const {
        std::set<int32_t> pitches;
        for (const LinesEmitted& e : emitted) pitches.insert(e.note.pitch);
        return pitches;
    }

    ListenerStage stage;
    DatPlayer* player = nullptr;
    DatOnePlayerTrack* track = nullptr;
    std::vector<LinesEmitted> emitted;
};

}  // namespace zelvo::test
