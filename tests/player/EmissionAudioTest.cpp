// A track on the audio test driver: the Listener records what the In module hears, the
// track's request has the Out module play the recorded sound, and MIDI waits for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "AudioRig.h"
#include "DatListener.h"
#include "EmissionStage.h"
#include "Fundamental.h"
#include "Memory.h"
#ifdef ZELVO_WITH_MODIFIER
#include "Modifier.h"
#endif

namespace zelvo::test {
namespace {

struct EmissionAudioRig : AudioRig {
    EmissionAudioRig() {
        source = AddSource();
        listener = Add<DatListener>(200, 200000);
        Wire(source, listener, kKindAudioFromIn, kInputSignal);
        player = Add<DatPlayer>();
        Wire(listener, player, kKindListenerToPlayer, kInputListener);
        outModule = Add<MidiOutModul>();
        Wire(player, outModule);
        Wire(player, outModule, kKindAudioFromPlayer, kInputSignal);
        probe = Add<EmissionProbe>();
        Wire(player, probe);
        track = player->Tracks[0];
    }
    int32_t Now() const { return clock.EngineTick(); }
    // `n` driver buffers of input `level`.
    void Steps(int n, double level) {
        for (int k = 0; k < n; ++k) {
            driver->SetInput(0, std::vector<double>(static_cast<size_t>(Frames()), level));
            driver->Step();
            if (k % 4 == 0) listener->SlowTick(Now());
        }
    }
    // A tracker note over the last `ticks` ticks: its release attaches the sound.
    void TrackerNote(int32_t pitch, int32_t ticks) {
        MidiChannelMessage on = ListenerEvent(Now() - ticks, kNoteOn, pitch, 100, pitch);
        MidiChannelMessage off = ListenerEvent(Now(), kNoteOff, pitch, 0, pitch);
        on.fromAudioToMidi = off.fromAudioToMidi = 1;
        listener->Receive(&on);
        listener->Receive(&off);
        listener->SlowTick(Now());
    }
    PA_Note Note(int32_t pitch) const {
        PA_Note r;
        r.time = Now();
        r.pitch = pitch;
        r.velocity = 100;
        r.length = 40;
        return r;
    }

    AudioSource* source = nullptr;
    DatListener* listener = nullptr;
    DatPlayer* player = nullptr;
    MidiOutModul* outModule = nullptr;
    EmissionProbe* probe = nullptr;
    DatOnePlayerTrack* track = nullptr;
};

TEST(EmissionAudio, MidiNotesWaitTwoAudioBuffersVoicesOneTickMore) {
    EmissionAudioRig rig;
    const int32_t buffers = 2 * (rig.audio->Stream.bufferDuration.load() / 5);
    ASSERT_GT(buffers, 0);
    SwitchChordsOn(*rig.track);
    const PA_Note r = rig.Note(72);
    rig.track->Emission->EmitTrackNote(r, 0);
    int own = 0, voices = 0;
    for (const MidiChannelMessage& e : rig.probe->Midi()) {
        if (e.dueTick == r.time + 26 + buffers) ++own;
        if (e.dueTick == r.time + 27 + buffers) ++voices;
    }
    EXPECT_EQ(own, 1);
    EXPECT_EQ(voices, 3);
}

// The sound is stored as the audio thread stores it, and given to a remembered note as a
// tracker note gets the sound of its onset.
TEST(EmissionAudio, ARequestPlaysTheRecordedSound) {
    EmissionAudioRig rig;
    rig.TrackerNote(64, 20);
    Memory& memory = *rig.listener->CurrentMemory();
    std::vector<float> block(static_cast<size_t>(2 * rig.Frames()), 0.0f);
    const auto feed = [&](float value, int blocks) {
        for (size_t f = 0; f < block.size(); f += 2) block[f] = value;
        for (int b = 0; b < blocks; ++b)
            memory.Audio->StoreBlock(block.data(), static_cast<int>(block.size()));
    };
    feed(0.5f, 10);
    feed(0.0f, 20);
    ASSERT_TRUE(memory.Audio->Kept());
    const int32_t slot = memory.WriteIndex;
    memory.Notes[static_cast<size_t>(slot)].AudioStart = 0;
    memory.OldestAudioNote = slot;

    rig.track->PbOn = 1;
    rig.track->Emission->EmitTrackNote(rig.Note(64), 0);
    // The Out module asked the track and plays what it found.
    EXPECT_EQ(rig.track->LastSampleIndex.Load(), slot);
    EXPECT_EQ(rig.track->CachedSample.index, slot);
    ASSERT_EQ(rig.probe->Curves().size(), 1u);
    const size_t from = rig.driver->history.size();
    rig.Steps(20, 0.0);
    double peak = 0.0;
    for (size_t k = from; k < rig.driver->history.size(); ++k)
        for (const double x : rig.Played(k)) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.1);
}

// A held note's recorded sound ends when "Cont." is released, and a slowed-down track's
// sound when its deadline passes: the voices of the held event go, though the track's event
// counter has moved on to the next event.
TEST(EmissionAudio, ReleasingEndsTheSoundOfTheHeldEvent) {
    struct Case {
        const char* name;
        bool slowed;  // else "Cont." is released
    };
    for (const Case c : {Case{"Cont. released", false}, Case{"slowed track", true}}) {
        SCOPED_TRACE(c.name);
        EmissionAudioRig rig;
        rig.TrackerNote(64, 300);
        Memory& memory = *rig.listener->CurrentMemory();
        std::vector<float> block(static_cast<size_t>(2 * rig.Frames()), 0.0f);
        for (size_t f = 0; f < block.size(); f += 2) block[f] = 0.5f;
        for (int b = 0; b < 300; ++b) memory.Audio->StoreBlock(block.data(), static_cast<int>(block.size()));
        std::fill(block.begin(), block.end(), 0.0f);
        for (int b = 0; b < 20; ++b) memory.Audio->StoreBlock(block.data(), static_cast<int>(block.size()));
        ASSERT_TRUE(memory.Audio->Kept());
        const int32_t slot = memory.WriteIndex;
        memory.Notes[static_cast<size_t>(slot)].AudioStart = 0;
        memory.OldestAudioNote = slot;

        if (!c.slowed) rig.track->Emission->SetHold(0, true);
        // As a LINES pass emits event 7: the counter moves on once its notes are out.
        rig.track->EventCounter = 7;
        PA_Note r = rig.Note(64);
        r.length = 1000;
        r.eventNumber = 7;
        rig.track->Emission->EmitTrackNote(r, 0);
        rig.track->EventCounter = 8;
        rig.Steps(20, 0.0);
        const auto peakOf = [&](size_t from) {
            double peak = 0.0;
            for (size_t k = from; k < rig.driver->history.size(); ++k)
                for (const double x : rig.Played(k)) peak = std::max(peak, std::fabs(x));
            return peak;
        };
        ASSERT_GT(peakOf(rig.driver->history.size() - 5), 0.1) << "the recording sounds";

        if (c.slowed) {
            rig.track->StopDeadline = rig.Now() - 1;
            rig.track->Emission->StopCheck(r);
        } else {
            rig.track->Emission->SetHold(0, false);
            rig.player->active = 0;  // the tick takes the release up, and no pass resumes the walk
            rig.player->SlowTick(rig.Now());
        }
        EXPECT_EQ(rig.track->WaitState.Load(), 2);
        rig.Steps(10, 0.0);
        const size_t after = rig.driver->history.size();
        rig.Steps(20, 0.0);
        EXPECT_LT(peakOf(after), 0.01) << "the held note's sound plays on";
    }
}

#ifdef ZELVO_WITH_MODIFIER
// A recorded A (220 Hz, pitch 57) asked for as an E a fifth above: the Out module's own
// Modifier plays it at 330 Hz, and the note's recorded curves go out with its MIDI note.
TEST(EmissionAudio, TheOutModulesModifierShiftsTheRecordingToTheRequestedPitch) {
    EmissionAudioRig rig;
    auto* own = dynamic_cast<Modifier*>(rig.outModule->OwnModifier());
    ASSERT_NE(own, nullptr);
    rig.TrackerNote(57, 40);
    Memory& memory = *rig.listener->CurrentMemory();
    const double rate = 44100.0;
    std::vector<float> block(static_cast<size_t>(2 * rig.Frames()), 0.0f);
    int n = 0;
    for (int b = 0; b < 20; ++b) {
        for (size_t f = 0; f < block.size(); f += 2, ++n)
            block[f] = static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 220.0 * n / rate));
        memory.Audio->StoreBlock(block.data(), static_cast<int>(block.size()));
    }
    std::fill(block.begin(), block.end(), 0.0f);
    for (int b = 0; b < 20; ++b) memory.Audio->StoreBlock(block.data(), static_cast<int>(block.size()));
    ASSERT_TRUE(memory.Audio->Kept());
    const int32_t slot = memory.WriteIndex;
    memory.Notes[static_cast<size_t>(slot)].AudioStart = 0;
    memory.OldestAudioNote = slot;
    {
        std::lock_guard lock(memory.MarksLock);
        memory.Notes[static_cast<size_t>(slot)].Marks.pitchBends = {{0, 0, 80}, {1, 0, 90}};
    }

    rig.track->PbOn = 1;
    rig.track->AudioPitchClean = 0;
    PA_Note r = rig.Note(64);
    r.length = 40;
    const size_t from = rig.driver->history.size();
    rig.track->Emission->EmitTrackNote(r, 0);
    // The MIDI note took the request's sample: its pitch bends wait in the output schedule.
    int bends = 0;
    for (int i = 0; i < T2Fahrplan::kSize; ++i) {
        const MidiChannelMessage e = rig.engine->OutputSchedule.Slot(i);
        if (e.dueTick != 0 && e.status == kPitchBend) ++bends;
    }
    EXPECT_EQ(bends, 2);
    // The voice mixer plays the note the Out module queued, shifted to the requested 64.
    rig.Steps(1, 0.0);
    std::vector<int32_t> voices;
    for (int v = 0; v < AudioVoiceRing::kVoices; ++v) {
        const AudioVoice& voice = rig.audio->AudioVoices.Voice(v);
        if (voice.start != 0 && voice.note != nullptr) voices.push_back(voice.note->pitch);
    }
    EXPECT_EQ(voices, std::vector<int32_t>{64});
    rig.Steps(39, 0.0);
    std::vector<double> played;
    for (size_t k = from; k < rig.driver->history.size(); ++k)
        for (const double x : rig.Played(k)) played.push_back(x);
    // The steady middle of the note: past its start, before its end.
    const auto loud = [](double x) { return std::fabs(x) > 0.05; };
    const auto begin = std::find_if(played.begin(), played.end(), loud);
    const auto end = std::find_if(played.rbegin(), played.rend(), loud).base();
    ASSERT_GT(end - begin, 2000);
    const std::vector<double> middle(begin + 500, end - 500);
    EXPECT_NEAR(Fundamental(middle, 0, middle.size(), rate) / (220.0 * std::pow(2.0, 7.0 / 12.0)), 1.0, 0.01);
}
#endif

}  // namespace
}  // namespace zelvo::test
