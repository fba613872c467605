// A track's or a chord voice's Solo, held by the Player with no window open.
#include <gtest/gtest.h>

#include <array>

#include "AkkordProduktionsRegeln.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"

namespace zelvo::test {
namespace {

// Three tracks, the third muted; the first has three chord voices, its voice 1 muted.
struct PlayerSoloTest : EngineFixture, ::testing::Test {
    DatPlayer* player = Add<DatPlayer>();
    PlayerSoloTest() {
        player->AddTrack();
        player->AddTrack();
        Track(2).Mute = 1;
        DatOnePlayerTrack& chords = Track(0);
        chords.ChordsOn = 1;
        chords.SetVoiceCount(3);
        chords.Rules->Edit([](AkkordProduktionsRegeln& r) { r.Voices[1].Mute = 1; });
    }
    DatOnePlayerTrack& Track(int i) { return *player->Tracks[static_cast<size_t>(i)]; }
    std::array<int, 3> TrackWords(TrackWord DatOnePlayerTrack::*word) {
        return {(Track(0).*word).Load(), (Track(1).*word).Load(), (Track(2).*word).Load()};
    }
    // Voices 1 and 2 of the first track (voice 0 is its main-track voice).
    std::array<int, 4> VoiceWords() {
        std::array<int, 4> w{};
        Track(0).Rules->Inspect([&](const AkkordProduktionsRegeln& r) {
            w = {r.Voices[1].Mute.Load(), r.Voices[2].Mute.Load(), r.Voices[1].Solo, r.Voices[2].Solo};
        });
        return w;
    }
};

// Each step presses or releases one Solo; -1 is the track's own, 0..2 a voice's.
TEST_F(PlayerSoloTest, SoloMutesTheOthersAndGivesBackTheMutesItFound) {
    struct Step {
        int track;
        int voice;
        bool on;
        std::array<int, 3> mutes;
        std::array<int, 3> solos;
        std::array<int, 4> voices;  // mutes of voices 1, 2, then their solo flags
    };
    const Step steps[] = {
        {1, -1, true, {1, 0, 1}, {0, 1, 0}, {1, 1, 0, 0}},
        {1, -1, false, {0, 0, 1}, {0, 0, 0}, {1, 0, 0, 0}},  // the voice muted before stays muted
        {0, 2, true, {1, 1, 1}, {0, 0, 0}, {1, 0, 0, 1}},
        {1, -1, true, {1, 0, 1}, {0, 1, 0}, {1, 1, 0, 0}},   // a second solo releases the first
        {1, -1, false, {0, 0, 1}, {0, 0, 0}, {1, 0, 0, 0}},  // and the mutes from before any solo come back
        {2, -1, true, {1, 1, 0}, {0, 0, 1}, {1, 1, 0, 0}},
        {0, -1, true, {0, 1, 1}, {1, 0, 0}, {1, 1, 0, 0}},
        {0, -1, false, {0, 0, 1}, {0, 0, 0}, {1, 0, 0, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message()
                     << "track " << s.track + 1 << " voice " << s.voice << " " << (s.on ? "on" : "off"));
        player->Solo(Track(s.track), s.voice, s.on);
        EXPECT_EQ(TrackWords(&DatOnePlayerTrack::Mute), s.mutes);
        EXPECT_EQ(TrackWords(&DatOnePlayerTrack::Solo), s.solos);
        EXPECT_EQ(VoiceWords(), s.voices);
    }
}

}  // namespace
}  // namespace zelvo::test
