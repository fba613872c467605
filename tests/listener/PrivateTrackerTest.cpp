// A Listener's private pitch tracker on the stepping test driver: a sung melody at the
// Listener's audio input comes into its memory as notes with their recorded audio; a room
// switch flushes the tracker's queue, so no note stays held in the memory.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "AudioRig.h"
#include "DatListener.h"
#include "DatPitchToMidi.h"
#include "GracePeriod.h"
#include "Memory.h"

namespace zelvo::test {
namespace {

// In -> audio wire -> a Listener, with the Listener's tracker and slow tick stepped by hand.
struct TrackedListenerRig : AudioRig {
    TrackedListenerRig() : AudioRig(Setup()) {
        source = AddSource();
        listener = Add<DatListener>();
        Wire(source, listener, kKindAudioFromIn, kInputSignal);
    }
    ~TrackedListenerRig() { GracePeriod::Instance().Synchronize(); }
    static SteppingAsioDriver::Setup Setup() {
        SteppingAsioDriver::Setup s = DefaultSetup();
        s.preferredSize = 256;
        s.sampleRate = 44100.0;
        return s;
    }
    // `seconds` of a sine of `freq` at half scale (silence for 0), buffer by buffer, with the
    // timer's and the slow thread's passes after each.
    void Sing(double freq, double seconds) {
        const int buffers = static_cast<int>(seconds * 44100.0 / Frames());
        for (int k = 0; k < buffers; ++k) {
            std::vector<double> values(static_cast<size_t>(Frames()), 0.0);
            if (freq > 0)
                for (double& v : values)
                    v = 0.5 *
                        std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(sample++) / 44100.0);
            driver->SetInput(0, values);
            driver->Step();
            listener->Tracker()->FastTick(clock.EngineTick());
            listener->SlowTick(clock.EngineTick());
        }
    }
    static double Frequency(int note) { return 442.0 * std::pow(2.0, (note - 69) / 12.0); }

    AudioSource* source = nullptr;
    DatListener* listener = nullptr;
    int64_t sample = 0;
};

TEST(PrivateTracker, ASungMelodyIsRememberedAsNotesWithTheirAudio) {
    TrackedListenerRig rig;
    ASSERT_TRUE(rig.prepared);
    EXPECT_EQ(rig.listener->Tracker()->PrivateTarget, rig.listener);
    EXPECT_GT(rig.listener->Tracker()->DelayPlaces(), 0);
    const std::vector<int> melody = {69, 72, 76, 74};
    // A first tone opens the audio ring: the sound of the ring's very first note starts a
    // little before the ring does (the tracker dates its onsets back by a few ms), so only
    // the notes after it are sure to find theirs.
    rig.Sing(0, 0.2);
    rig.Sing(TrackedListenerRig::Frequency(67), 0.4);
    rig.Sing(0, 0.3);
    for (int note : melody) {
        rig.Sing(TrackedListenerRig::Frequency(note), 0.5);
        rig.Sing(0, 0.3);
    }
    rig.Sing(0, 1.0);

    Memory* memory = rig.listener->CurrentMemory();
    ASSERT_EQ(memory->WriteIndex, static_cast<int32_t>(melody.size()) + 1);
    EXPECT_EQ(memory->Notes[1].Pitch, 67);
    for (size_t i = 0; i < melody.size(); ++i) {
        const EineMemoryNote& n = memory->Notes[i + 2];
        SCOPED_TRACE(i);
        EXPECT_EQ(n.Pitch, melody[i]);
        EXPECT_GT(n.Length, 0);
        EXPECT_TRUE(n.HasAudio());
        std::vector<float> sound(4096);
        EXPECT_GT(memory->CopyNoteAudio(static_cast<int32_t>(i + 2), sound.data(), 4096), 0);
        float peak = 0;
        for (float s : sound) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.1f);
    }
    EXPECT_GT(memory->Audio->WritePosition(), 0);
}

// Decided: leaving the room flushes a private tracker's queue as it does an Audio to Midi
// module's, so a note sung as the room was left does not stay held in the memory.
TEST(PrivateTracker, LeavingTheRoomEndsTheNoteItWasTracking) {
    TrackedListenerRig rig;
    rig.listener->roomNumber = 1;
    rig.listener->Tracker()->roomNumber = 1;
    rig.engine->AddFastModule(rig.listener->Tracker());
    rig.Sing(0, 0.2);
    rig.Sing(TrackedListenerRig::Frequency(69), 0.6);
    ASSERT_GT(rig.listener->CurrentMemory()->HeldNotes, 0);
    rig.engine->LeaveRoom(1);
    rig.engine->TimerCallback();  // the flush the leaving asked for
    rig.listener->SlowTick(rig.clock.EngineTick() + 1);
    EXPECT_EQ(rig.listener->CurrentMemory()->HeldNotes, 0);
}

}  // namespace
}  // namespace zelvo::test
