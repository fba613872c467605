// Where a track's notes and its chord voices go: the main outputs or the track's
// individual outputs, each part on its own way.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EmissionStage.h"

namespace zelvo::test {
namespace {

// The MIDI part and the curve part of a note, each on the main output or on an individual
// output (MIDI on output 1, curves on output 2); an unwired output gets nothing and
// nothing goes to the main output instead.
TEST(EmissionRouting, EachPartTakesItsOwnWay) {
    struct Case {
        const char* name;
        int32_t midiOutput, curveOutput;  // 0: main
        bool midiWired, curveWired;
        int mainMidi, mainCurves, oneMidi, twoCurves;
    };
    const Case cases[] = {
        {"both main", 0, 0, true, true, 1, 1, 0, 0},
        {"MIDI individual", 1, 0, true, true, 0, 1, 1, 0},
        {"curves individual", 0, 2, true, true, 1, 0, 0, 1},
        {"both individual", 1, 2, true, true, 0, 0, 1, 1},
        {"MIDI individual, unwired", 1, 0, false, true, 0, 1, 0, 0},
        {"both individual, unwired", 1, 2, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmissionStage stage;
        stage.RecordSound();
        EmissionProbe* one = c.midiWired ? stage.Individual(kKindTrackFirst, 1) : nullptr;
        EmissionProbe* two = c.curveWired ? stage.Individual(kKindTrackFirst + 1, 2) : nullptr;
        stage.track->PbOn = 1;
        stage.track->IndivMidi.on = c.midiOutput != 0 ? 1 : 0;
        stage.track->IndivMidi.number = c.midiOutput;
        stage.track->IndivPb.on = c.curveOutput != 0 ? 1 : 0;
        stage.track->IndivPb.number = c.curveOutput;
        stage.emission().EmitTrackNote(stage.Note(60), 0);
        EXPECT_EQ(stage.main->Midi().size(), static_cast<size_t>(c.mainMidi));
        EXPECT_EQ(stage.main->Curves().size(), static_cast<size_t>(c.mainCurves));
        if (one != nullptr) {
            EXPECT_EQ(one->Midi().size(), static_cast<size_t>(c.oneMidi));
            EXPECT_TRUE(one->Curves().empty());
        }
        if (two != nullptr) {
            EXPECT_EQ(two->Curves().size(), static_cast<size_t>(c.twoCurves));
            EXPECT_TRUE(two->Midi().empty());
        }
    }
}

// The curve part names the track, its controller, percentage and sample hint.
TEST(EmissionRouting, TheCurvePartNamesItsTrack) {
    EmissionStage stage;
    stage.RecordSound();
    stage.track->PbOn = 1;
    stage.track->CurveController = 11;
    stage.track->AudioPitchClean = 25;
    stage.track->SampleIndex = 4;
    stage.emission().EmitTrackNote(stage.Note(60), 0);
    ASSERT_EQ(stage.main->Curves().size(), 1u);
    const MidiChannelMessage e = stage.main->Curves()[0];
    EXPECT_EQ(e.sendAsMidi, 1);  // both parts go the same way: one event
    EXPECT_EQ(e.replayControllerMarks, 1);
    EXPECT_EQ(e.markController, 11);
    EXPECT_EQ(e.sourceTrack, stage.track->Id());
    EXPECT_EQ(e.markDepthPercent, 75);
    EXPECT_EQ(e.memoryIndex, 4);
}

TEST(EmissionRouting, AudioRequestsGoToTheAudioOutputOrTheIndividualOne) {
    struct Case {
        const char* name;
        int32_t output;
        bool wired;
        size_t main, individual;
    };
    for (const Case c : {Case{"main", 0, true, 1, 0}, Case{"individual", 3, true, 0, 1},
                         Case{"individual, unwired", 3, false, 0, 0}}) {
        SCOPED_TRACE(c.name);
        EmissionStage stage;
        stage.RecordSound();
        EmissionProbe* three = c.wired ? stage.Individual(kKindTrackLast, 3) : nullptr;
        stage.track->IndivAudio.on = c.output != 0 ? 1 : 0;
        stage.track->IndivAudio.number = c.output;
        stage.emission().EmitTrackNote(stage.Note(60), 0);
        EXPECT_EQ(stage.main->requests.size(), c.main);
        if (three != nullptr) {
            EXPECT_EQ(three->requests.size(), c.individual);
        }
    }
}

// A part's level goes to the meter of the individual output it uses, else to the Player's
// main (notes) or audio meter.
TEST(EmissionRouting, EachPartsLevelGoesToTheMeterOfItsOutput) {
    struct Case {
        const char* name;
        int32_t midiOutput, curveOutput, audioOutput;  // 0: main
        bool main, audio, one, two, three;             // the meters queued
    };
    const Case cases[] = {
        {"all main", 0, 0, 0, true, true, false, false, false},
        {"MIDI individual", 1, 0, 0, false, true, true, false, false},
        {"MIDI and curves individual", 1, 2, 0, false, true, true, true, false},
        {"audio individual", 0, 0, 3, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmissionStage stage;
        stage.RecordSound();
        stage.Individual(kKindTrackFirst, 1);
        stage.Individual(kKindTrackFirst + 1, 2);
        stage.Individual(kKindTrackLast, 3);
        DatOnePlayerTrack& t = *stage.track;
        t.PbOn = c.curveOutput != 0 ? 1 : 0;
        t.IndivMidi.on = c.midiOutput != 0 ? 1 : 0;
        t.IndivMidi.number = c.midiOutput;
        t.IndivPb.on = c.curveOutput != 0 ? 1 : 0;
        t.IndivPb.number = c.curveOutput;
        t.IndivAudio.on = c.audioOutput != 0 ? 1 : 0;
        t.IndivAudio.number = c.audioOutput;
        stage.emission().EmitTrackNote(stage.Note(60, 90), 0);
        const auto queued = [&](uint32_t slot) { return stage.player->FindMeter(slot)->queued.load(); };
        EXPECT_EQ(queued(kMeterMainOutput), c.main);
        EXPECT_EQ(queued(kMeterAudioOutput), c.audio);
        EXPECT_EQ(queued(kMeterIndividualFirst), c.one);
        EXPECT_EQ(queued(kMeterIndividualFirst + 1), c.two);
        EXPECT_EQ(queued(kMeterIndividualFirst + 2), c.three);
        if (c.one) {
            EXPECT_EQ(stage.player->FindMeter(kMeterIndividualFirst)->target.load(), 90);
        }
    }
}

// While the editor is open, a note lights the meters of its track's row and of each chord
// voice's row it sounds on (MIDI and audio with the velocity, Pb/Ct. with 64), queued
// under the ids the GUI finds them by; closed, it lights none.
TEST(EmissionMeters, ANoteLightsTheMetersOfItsTrackAndItsVoices) {
    for (const int32_t open : {1, 0}) {
        SCOPED_TRACE(open);
        EmissionStage stage;
        stage.RecordSound();
        DatOnePlayerTrack& t = *stage.track;
        stage.player->EditorOpen = open;
        t.PbOn = 1;
        SwitchChordsOn(t);
        t.Rules->Edit([](AkkordProduktionsRegeln& rules) {
            for (DatenProStimme& v : rules.Voices) {
                v.VolumePercent = 50;
                v.ControllersOn = 1;
            }
        });
        stage.emission().EmitTrackNote(stage.Note(60, 90), 0);
        std::vector<MeterId> queued;
        stage.engine->MeterQueue.UpdateMeters(
            [&](MeterId id) {
                queued.push_back(id);
                return true;
            },
            [](MeterId) {});
        struct Row {
            int voice;  // -1: the track's own
            int32_t level;
        };
        for (const Row row : {Row{-1, 90}, Row{1, 45}, Row{2, 45}, Row{3, 45}}) {
            for (const TrackMeterKind kind : {kTrackMidiMeter, kTrackPbMeter, kTrackAudioMeter}) {
                SCOPED_TRACE(testing::Message() << "voice " << row.voice << " meter " << kind);
                const MeterId id = stage.player->MeterIdOf(t.MeterSlot(row.voice, kind));
                EXPECT_EQ(std::ranges::count(queued, id), open);
                MeterRequest* found = stage.player->FindMeter(SlotOfMeter(id));
                ASSERT_EQ(found, &t.PanelMeter(row.voice, kind));
                if (open != 0) {
                    EXPECT_EQ(found->target.load(), kind == kTrackPbMeter ? 64 : row.level);
                }
            }
        }
        // The melody voice's row is the track's own.
        EXPECT_EQ(std::ranges::count(queued, stage.player->MeterIdOf(t.MeterSlot(0, kTrackMidiMeter))), 0);
    }
}

// A deleted track's meter ids find nothing, and a new track's ids are not the old ones.
TEST(EmissionMeters, ADeletedTracksMetersAreNotFound) {
    EmissionStage stage;
    DatOnePlayerTrack* gone = stage.player->AddTrack();
    ASSERT_NE(gone, nullptr);
    const uint32_t slot = gone->MeterSlot(2, kTrackAudioMeter);
    EXPECT_EQ(stage.player->FindMeter(slot), &gone->PanelMeter(2, kTrackAudioMeter));
    stage.player->DeleteTrack(gone);
    EXPECT_EQ(stage.player->FindMeter(slot), nullptr);
    DatOnePlayerTrack* added = stage.player->AddTrack();
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added->MeterSlot(2, kTrackAudioMeter), slot);
    EXPECT_EQ(stage.player->FindMeter(slot), nullptr);
}

// Four chord voices, the melody voice among them: three voice notes, a tick behind the
// track's own.
TEST(EmissionVoices, AMutedTracksVoicesStillSound) {
    for (const int32_t mute : {0, 1}) {
        SCOPED_TRACE(mute);
        EmissionStage stage;
        SwitchChordsOn(*stage.track);
        stage.track->Mute = mute;
        const PA_Note r = stage.Note(72);
        stage.emission().EmitTrackNote(r, 0);
        int voices = 0, own = 0;
        for (const MidiChannelMessage& e : stage.main->Midi()) {
            if (e.dueTick == r.time + TrackEmission::kVoiceMidiDelay) ++voices;
            if (e.dueTick == r.time + TrackEmission::kMidiDelay) ++own;
        }
        EXPECT_EQ(voices, 3);
        EXPECT_EQ(own, mute != 0 ? 0 : 1);
        // A muted track keeps no register memory.
        EXPECT_EQ(stage.track->RecentPitches[0].Load(), mute != 0 ? 0 : 72);
    }
}

TEST(EmissionVoices, AReplayedNoteMakesNoVoicesAndAsksForSampleZero) {
    EmissionStage stage;
    stage.RecordSound();
    stage.track->ChordsOn = 1;
    stage.track->SampleIndex = 9;
    PA_Note r = stage.Note(72);
    r.noChord = 1;
    stage.emission().EmitTrackNote(r, 0);
    EXPECT_EQ(stage.main->Midi().size(), 1u);
    ASSERT_EQ(stage.main->requests.size(), 1u);
    EXPECT_EQ(stage.main->requests[0].memoryIndex, 0);
}

// A track whose chords were switched off and on again through its ticks plays its voices
// at once.
TEST(EmissionVoices, ATrackSwitchedToChordsPlaysItsVoicesAtOnce) {
    EmissionStage stage;
    DatOnePlayerTrack& t = *stage.track;
    for (const int32_t chordsOn : {0, 1, 1, 0, 1}) {
        t.ChordsOn = chordsOn;
        t.Tick();
    }
    const PA_Note r = stage.Note(72);
    stage.emission().EmitTrackNote(r, 0);
    const std::vector<MidiChannelMessage> midi = stage.main->Midi();
    const auto voices = std::count_if(midi.begin(), midi.end(), [&](const MidiChannelMessage& e) {
        return e.dueTick == r.time + TrackEmission::kVoiceMidiDelay;
    });
    EXPECT_EQ(voices, 3);
}

TEST(EmissionVoices, VoiceSettingsShapeTheirNotes) {
    EmissionStage stage;
    stage.RecordSound();
    SwitchChordsOn(*stage.track);
    stage.track->Rules->Edit([](AkkordProduktionsRegeln& rules) {
        for (DatenProStimme& v : rules.Voices) {
            v.Transpose = 127;  // every voice pitch above the range: clamped
            v.VolumePercent = 1;
            v.MidiChannel = 5;
            v.AudioPanning = 40;
        }
        rules.Voices[1].Mute = 1;
    });
    const PA_Note r = stage.Note(72, 50);
    stage.emission().EmitTrackNote(r, 0);
    int voices = 0;
    for (const MidiChannelMessage& e : stage.main->Midi()) {
        if (e.channel != 5) continue;
        ++voices;
        EXPECT_EQ(e.data1, 127);
        EXPECT_EQ(e.data2, 1);  // a voice never goes silent
    }
    EXPECT_EQ(voices, 2);
    int voiceRequests = 0;
    for (const AudioNoteRequest& q : stage.main->requests) {
        if (q.pan != 40) continue;
        ++voiceRequests;
        EXPECT_EQ(q.memoryIndex, -1);
        EXPECT_EQ(q.pitch, 127);
    }
    EXPECT_EQ(voiceRequests, 2);
}

// Voice v of four: mute after the one-by-one walk.
TEST(EmissionVoices, OneByOneMuteWalksTheVoicesInTheOrder) {
    struct Case {
        int32_t voices, percent, order;
        std::vector<int32_t> mutes;
    };
    const Case cases[] = {
        {4, 100, 0, {1, 1, 1, 1}},
        {4, 0, 2, {0, 0, 0, 0}},
        {4, 50, 3, {1, 1, 0, 0}},
        {4, 50, 2, {0, 0, 1, 1}},
        {4, 50, 0, {0, 1, 1, 0}},  // visits 2, 1, 3, 0
        {4, 50, 1, {0, 1, 1, 0}},  // visits 1, 2, 0, 3
        {14, 99, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {14, 50, 3, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},  // t = 0, 7, ... 49 below 50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.voices << " voices " << c.percent << "% order " << c.order);
        EmissionStage stage;
        stage.track->Rules->SetVoiceCount(c.voices);
        stage.emission().ApplyOneByOneMute(c.percent, c.order);
        std::vector<int32_t> mutes;
        stage.track->Rules->Inspect([&](const AkkordProduktionsRegeln& rules) {
            for (const DatenProStimme& v : rules.Voices) mutes.push_back(v.Mute);
        });
        EXPECT_EQ(mutes, c.mutes);
        // Voice 0 carries the melody: the track's own Mute follows it.
        EXPECT_EQ(stage.track->Mute.Load(), c.mutes[0]);
    }
}

}  // namespace
}  // namespace zelvo::test
