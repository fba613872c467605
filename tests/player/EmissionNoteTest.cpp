// A track's own note: late notes, velocity, register, clamping, delays and the hold.
#include <gtest/gtest.h>

#include <thread>

#include "EmissionStage.h"

namespace zelvo::test {
namespace {

TEST(EmissionNote, ANoteMoreThanTenTicksLateIsDroppedSilently) {
    struct Case {
        int32_t late;
        size_t notes;
    };
    for (const Case c : {Case{11, 0}, Case{10, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.late);
        EmissionStage stage;
        const PA_Note r = stage.Note(60, 100, 40, c.late);
        stage.emission().EmitTrackNote(r, 0);
        const auto midi = stage.main->Midi();
        ASSERT_EQ(midi.size(), c.notes);
        if (c.notes == 0) continue;
        // No audio engine: no buffers to wait for.
        EXPECT_EQ(midi[0].dueTick, r.time + TrackEmission::kMidiDelay);
        EXPECT_EQ(midi[0].status, kNoteOn);
        EXPECT_EQ(midi[0].fromPlayerTrack, 1);
        EXPECT_EQ(midi[0].noteId, stage.track->LastNoteId.Load());
        EXPECT_GE(midi[0].noteId, 0);
    }
}

TEST(EmissionNote, VelocityPercentScalesAndClampsTheVelocity) {
    struct Case {
        int32_t percent, velocity, expected;
    };
    // Scaled to 0 the note is not sent: a Note-On of velocity 0 is a Note-Off at the port.
    for (const Case c : {Case{200, 100, 127}, Case{1, 50, 0}, Case{50, 101, 50}, Case{100, 90, 90}}) {
        SCOPED_TRACE(c.percent);
        EmissionStage stage;
        stage.track->VelocityPercent = c.percent;
        stage.emission().EmitTrackNote(stage.Note(60, c.velocity), 0);
        ASSERT_EQ(stage.main->Midi().size(), c.expected > 0 ? 1u : 0u);
        if (c.expected > 0) {
            EXPECT_EQ(stage.main->Midi()[0].data2, c.expected);
        }
    }
}

TEST(EmissionNote, ThePitchRegisterShiftsToTheOctaveNearestTheRegister) {
    struct Case {
        int32_t reg, mean, shift;
    };
    for (const Case c : {Case{60, 74, -12}, Case{60, 67, -12}, Case{60, 64, 0}, Case{0, 74, 0},
                         Case{48, 50, 0}, Case{100, 40, 60}}) {
        SCOPED_TRACE(c.mean);
        EmissionStage stage;
        stage.track->PitchRegister = c.reg;
        stage.track->RegisterShift = 99;
        // Two pitches around the mean, then an empty entry that ends the count.
        stage.track->RecentPitches[0] = c.mean - 1;
        stage.track->RecentPitches[1] = c.mean + 1;
        stage.track->RecentPitches[3] = 5;  // past the first empty entry: not counted
        stage.emission().CorrectPitchRegister();
        EXPECT_EQ(stage.track->RegisterShift.Load(), c.shift);
    }
}

// The first note after the ring was empty corrects the register before it sounds.
TEST(EmissionNote, TheFirstNoteSetsTheRegisterAndIsRemembered) {
    EmissionStage stage;
    stage.track->PitchRegister = 60;
    stage.emission().EmitTrackNote(stage.Note(74), 0);
    EXPECT_EQ(stage.track->RecentPitches[0].Load(), 74);
    EXPECT_EQ(stage.track->RecentPitchIndex.Load(), 1);
    ASSERT_EQ(stage.main->Midi().size(), 1u);
    EXPECT_EQ(stage.main->Midi()[0].data1, 62);
}

TEST(EmissionNote, ShiftedAndTransposedPitchesStayInsideTheMidiRange) {
    struct Case {
        int32_t pitch, shift, transpose, expected;
    };
    for (const Case c : {Case{100, 24, 127, 127}, Case{20, -24, -127, 0}, Case{60, 12, -5, 67}}) {
        SCOPED_TRACE(c.transpose);
        EmissionStage stage;
        stage.track->RecentPitches[0] = 60;  // not the first note: the shift stays
        stage.track->RegisterShift = c.shift;
        stage.track->Transpose = c.transpose;
        stage.emission().EmitTrackNote(stage.Note(c.pitch), 0);
        ASSERT_EQ(stage.main->Midi().size(), 1u);
        EXPECT_EQ(stage.main->Midi()[0].data1, c.expected);
    }
}

// The audio request goes 25 ticks ahead; MIDI notes wait 26 ticks and two audio buffers.
TEST(EmissionNote, MidiWaitsTwoAudioBuffersBehindTheRequest) {
    EmissionStage stage;
    stage.RecordSound();
    const PA_Note r = stage.Note(60);
    stage.emission().EmitTrackNote(r, 0);
    ASSERT_EQ(stage.main->requests.size(), 1u);
    EXPECT_EQ(stage.main->requests[0].dueTick, r.time + 25);
    ASSERT_EQ(stage.main->Midi().size(), 1u);
    // The stage has no audio engine: its stream record is none, so no buffers.
    EXPECT_EQ(stage.main->Midi()[0].dueTick, r.time + 26);
}

TEST(EmissionNote, WithoutRecordedAudioMidiStillGoesOutButNoRequestNorCurves) {
    EmissionStage stage;
    stage.track->PbOn = 1;
    stage.emission().EmitTrackNote(stage.Note(60), 0);
    EXPECT_TRUE(stage.main->requests.empty());
    EXPECT_TRUE(stage.main->Curves().empty());
    EXPECT_EQ(stage.main->Midi().size(), 1u);

    stage.RecordSound();
    stage.emission().EmitTrackNote(stage.Note(62), 0);
    EXPECT_EQ(stage.main->requests.size(), 1u);
    EXPECT_EQ(stage.main->Curves().size(), 1u);
}

TEST(EmissionNote, TheRequestCarriesTheTrackAndItsSettings) {
    EmissionStage stage;
    stage.RecordSound();
    stage.track->AudioPanning = -30;
    stage.track->AudioPitchClean = 40;
    stage.track->SampleIndex = 7;
    stage.track->EventCounter = 12;
    const PA_Note r = stage.Note(60, 90, 33);
    stage.emission().EmitTrackNote(r, 0);
    ASSERT_EQ(stage.main->requests.size(), 1u);
    const AudioNoteRequest& q = stage.main->requests[0];
    EXPECT_EQ(q.pitch, 60);
    EXPECT_EQ(q.velocity, 90);
    EXPECT_EQ(q.length, 33);
    EXPECT_EQ(q.pan, -30);
    EXPECT_EQ(q.percent, 60);
    EXPECT_EQ(q.sourceTrack, stage.track->Id());
    EXPECT_EQ(q.memoryIndex, 7);
    EXPECT_EQ(q.owner, 12);
}

// Releasing a hold before any note was sent has no note to end, and an id-less release
// would end an unrelated id-less note on the track's channel.
TEST(EmissionNote, ReleasingAHoldBeforeAnyNoteSendsNothing) {
    EmissionStage stage;
    MidiChannelMessage other(stage.Now() + 50, kNoteOn, 1, 0, 100, 40);
    stage.engine->OutputSchedule.Add(other);
    stage.track->Holding = 1;
    stage.emission().SetHold(0, false);
    stage.player->active = 0;  // the tick takes the release up, and no pass resumes the walk
    stage.player->SlowTick(0);
    EXPECT_EQ(stage.track->WaitState.Load(), 2);
    EXPECT_EQ(stage.Waiting(0).length, 40);
}

// A held note is emitted with percent 0, and its release ends it by its id.
TEST(EmissionNote, HoldingAndReleasingANote) {
    EmissionStage stage;
    stage.RecordSound();
    stage.emission().SetHold(0, true);
    EXPECT_EQ(stage.track->WaitState.Load(), 1);
    stage.emission().EmitTrackNote(stage.Note(60), 0);
    EXPECT_EQ(stage.track->Holding.Load(), 1);
    EXPECT_EQ(stage.track->WaitState.Load(), 0);
    ASSERT_EQ(stage.main->requests.size(), 1u);
    EXPECT_EQ(stage.main->requests[0].percent, 0);
    EXPECT_EQ(stage.Waiting(60).noteId, stage.track->LastNoteId.Load());
    EXPECT_EQ(stage.Waiting(60).length, 40);

    stage.emission().SetHold(0, false);
    stage.player->active = 0;  // the tick takes the release up, and no pass resumes the walk
    stage.player->SlowTick(0);
    EXPECT_EQ(stage.track->WaitState.Load(), 2);
    // The waiting note is cut to one tick.
    EXPECT_EQ(stage.Waiting(60).length, 1);
}

// "Cont." released on the GUI thread only asks for the release: the held note ends at the
// Player's next slow tick, from that thread, and once.
TEST(EmissionNote, AReleasedHoldEndsItsNoteAtTheNextSlowTick) {
    EmissionStage stage;
    stage.emission().SetHold(0, true);
    stage.emission().EmitTrackNote(stage.Note(60), 0);
    ASSERT_EQ(stage.track->Holding.Load(), 1);

    std::thread gui([&] { stage.emission().SetHold(0, false); });
    gui.join();
    EXPECT_EQ(stage.Waiting(60).length, 40) << "the caller ended the note";
    EXPECT_EQ(stage.track->WaitState.Load(), 0);

    stage.player->active = 0;  // the tick takes the release up, and no pass resumes the walk
    stage.player->SlowTick(0);
    EXPECT_EQ(stage.Waiting(60).length, 1);
    EXPECT_EQ(stage.track->WaitState.Load(), 2);
    // Taken up once: the next tick finds nothing asked for.
    stage.track->WaitState = 0;
    stage.player->SlowTick(0);
    EXPECT_EQ(stage.track->WaitState.Load(), 0);
}

TEST(EmissionNote, ASlowedDownTrackReleasesOnceItsDeadlinePassed) {
    EmissionStage stage;
    stage.emission().EmitTrackNote(stage.Note(60), 0);
    stage.track->StopDeadline = stage.Now() + 200;
    stage.emission().StopCheck(PA_Note{});
    EXPECT_EQ(stage.track->WaitState.Load(), 0);
    stage.clock.Set(stage.Now() + 201);
    stage.emission().StopCheck(PA_Note{});
    EXPECT_EQ(stage.track->WaitState.Load(), 2);
    EXPECT_EQ(stage.track->StopDeadline.Load(), 0);
    // Every emitted note clears a pending deadline.
    stage.track->StopDeadline = stage.Now() + 200;
    stage.emission().EmitTrackNote(stage.Note(60), 0);
    EXPECT_EQ(stage.track->StopDeadline.Load(), 0);
}

}  // namespace
}  // namespace zelvo::test
