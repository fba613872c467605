#pragma once
// A Player on a real Listener whose outputs go to recording modules, for the tests of a
// track's note emission: notes are handed to the emission directly, on the test thread
// standing for the slow thread.
#include <vector>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "ListenerRig.h"
#include "ListenerStage.h"
#include "MidiInOut.h"
#include "PlayerTrackLookup.h"
#include "TrackEmission.h"

namespace zelvo::test {

// Records requests as well as events.
class EmissionProbe : public ProbeModule {
public:
    explicit EmissionProbe(ZelvoEngine& engine) : ProbeModule(engine) {}
    void ReceiveAudioNoteRequest(AudioNoteRequest* request) override { requests.push_back(*request); }
    std::vector<AudioNoteRequest> requests;
    // The Note-Ons that go out as MIDI, and those that carry curves.
    std::vector<MidiChannelMessage> Midi() const {
        std::vector<MidiChannelMessage> m;
        for (const auto& e : signal)
            if (e.sendAsMidi != 0) m.push_back(e);
        return m;
    }
    std::vector<MidiChannelMessage> Curves() const {
        std::vector<MidiChannelMessage> m;
        for (const auto& e : signal)
            if (e.replayPitchBendMarks != 0) m.push_back(e);
        return m;
    }
    bool Empty() const { return signal.empty() && requests.empty(); }
};

// Switches a track's chords on.
inline void SwitchChordsOn(DatOnePlayerTrack& t) {
    t.ChordsOn = 1;
}

// A Player on a hand-stepped Listener, wired to an Out module and to recording modules.
struct EmissionStage : ListenerStage {
    EmissionStage() {
        player = Add<DatPlayer>();
        player->roomNumber = engine->ActiveRoom();
        Wire(listener, player, kKindListenerToPlayer, kInputListener);
        track = player->Tracks[0];
        main = Add<EmissionProbe>();
        Wire(player, main);
        Wire(player, main, kKindAudioFromPlayer, kInputSignal);
        outModule = Add<MidiOutModul>();
        Wire(player, outModule);
        Wire(player, outModule, kKindAudioFromPlayer, kInputSignal);
    }

    // The output schedule's waiting Note-On of `pitch`; dueTick 0 when there is none.
    MidiChannelMessage Waiting(int32_t pitch) const {
        for (int i = 0; i < T2Fahrplan::kSize; ++i) {
            const MidiChannelMessage e = engine->OutputSchedule.Slot(i);
            if (e.dueTick != 0 && e.status == kNoteOn && e.data1 == pitch) return e;
        }
        return {};
    }

    TrackEmission& emission() { return *track->Emission; }

    // A probe on individual output `number` (from 1) of `kind` (21..23).
    EmissionProbe* Individual(int32_t kind, int32_t number) {
        auto* probe = Add<EmissionProbe>();
        Wire(player, probe, kind, kInputSignal, number - 1);
        return probe;
    }

    // A note due now, `late` ticks ago.
    PA_Note Note(int32_t pitch, int32_t velocity = 100, int32_t length = 40, int32_t late = 0) const {
        PA_Note r;
        r.time = Now() - late;
        r.pitch = pitch;
        r.velocity = velocity;
        r.length = length;
        return r;
    }

    // The Listener's audio memory records: a stream record of 64-frame buffers and one kept
    // segment of sound, stored as the audio thread stores it.
    void RecordSound(float level = 0.5f, int loudBlocks = 10) {
        PrepareStreamRecord(stream, 64, 44100);
        memory().Audio->PrepareStream(stream);
        std::vector<float> block(128, 0.0f);
        const auto feed = [&](float value, int blocks) {
            for (int f = 0; f < 64; ++f) block[static_cast<size_t>(2 * f)] = value;
            for (int b = 0; b < blocks; ++b) memory().Audio->StoreBlock(block.data(), 128);
        };
        feed(level, loudBlocks);
        feed(0.0f, 130);
        // The slow thread takes in what the audio thread published.
        RunTo(Now() + 4);
    }

    // Gives slot `index` sound of its own from the ring's start: what a tracker note gets.
    void GiveSound(int32_t index) {
        memory().Notes[static_cast<size_t>(index)].AudioStart = 0;
        if (memory().OldestAudioNote < 0 || memory().OldestAudioNote > index)
            memory().OldestAudioNote = index;
    }

    Asio_IO_Info stream;
    DatPlayer* player = nullptr;
    DatOnePlayerTrack* track = nullptr;
    EmissionProbe* main = nullptr;
    MidiOutModul* outModule = nullptr;
};

}  // namespace zelvo::test
