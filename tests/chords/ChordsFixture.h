#pragma once
// A chord rule set on a hand-stepped engine, with a sink that
// records what leaves it, and the shared generator seeded.
#include <memory>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "EineAudioNote.h"
#include "EngineFixture.h"
#include "Random.h"

namespace zelvo::test {

// Records the audio-note requests that reach it as well.
class ChordSink : public ProbeModule {
public:
    using ProbeModule::ProbeModule;
    void ReceiveAudioNoteRequest(AudioNoteRequest* r) override { requests.push_back(*r); }
    std::vector<AudioNoteRequest> requests;
};

// A seeded engine with a rule set whose owner is wired to a sink that records what it sends.
struct ChordsFixture : EngineFixture {
    explicit ChordsFixture(int32_t kind = kChordRulesMidiChords) {
        Random::Seed(20261213);
        owner = Add<ProbeModule>();
        sink = Add<ChordSink>();
        Wire(owner, sink);
        rules = std::make_unique<AkkordProduktionsRegeln>(owner, kind, nullptr);
        // A track's rule set searches only with its table, as while its chords are on.
        if (kind == kChordRulesPlayerTrack) rules->KeepCandidateTable(true);
    }
    MidiChannelMessage Note(int data1, int data2 = 100, int noteId = 1, int status = kNoteOn) {
        MidiChannelMessage e(clock.EngineTick(), status, 1, data1, data2, -1);
        e.noteId = noteId;
        return e;
    }
    // The chord chosen for `pitch`, all voices, from the rule set's memory.
    std::vector<int32_t> Play(int pitch, int noteId = -1) {
        const MidiChannelMessage e = Note(pitch, 100, noteId);
        rules->Harmonize(&e);
        return Previous();
    }
    std::vector<int32_t> Previous() const {
        return {rules->PreviousChord.begin(), rules->PreviousChord.begin() + rules->VoiceCount};
    }
    std::vector<int32_t> SentPitches() const {
        std::vector<int32_t> v;
        for (const auto& e : sink->signal) v.push_back(e.data1);
        return v;
    }

    ProbeModule* owner = nullptr;
    ChordSink* sink = nullptr;
    std::unique_ptr<AkkordProduktionsRegeln> rules;
};

}  // namespace zelvo::test
