// Tracks made and deleted on one thread while another looks their remembered notes up
// by id: a look-up finds a live track or none, never one being freed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "EmissionStage.h"
#include "GracePeriod.h"

namespace zelvo::test {
namespace {

TEST(EmissionLookupThreads, LookUpsMeetLiveTracksOnly) {
    EmissionStage stage;
    stage.RecordSound();
    stage.Play({{.onset = stage.Now() + 10, .pitch = 60, .velocity = 90, .length = 20}});
    stage.GiveSound(1);
    std::atomic<StableId> current{0};
    std::atomic<bool> done{false};
    std::atomic<int> found{0};

    std::thread slow([&] {
        while (!done.load()) {
            GracePeriod::ReadSection section;
            AudioNoteRequest q;
            q.pitch = 60;
            q.length = 20;
            q.sourceTrack = current.load();
            RememberedNoteAudio audio;
            if (PlayerTrackLookup::Instance().FindBestMemorySample(q, audio)) found.fetch_add(1);
            MidiChannelMessage e(stage.Now(), kNoteOn, 1, 60, 90, 20);
            e.sourceTrack = q.sourceTrack;
            RememberedNoteRef note;
            PlayerTrackLookup::Instance().FindMemoryNoteForEvent(e, note);
        }
    });
    for (int k = 0; k < 200; ++k) {
        auto* track = new DatOnePlayerTrack(*stage.player, nullptr);
        current.store(track->Id());
        std::this_thread::yield();
        delete track;  // its id resolves to none from here on
    }
    done.store(true);
    slow.join();
    EXPECT_FALSE(PlayerTrackLookup::Instance().Knows(current.load()));
}

}  // namespace
}  // namespace zelvo::test
