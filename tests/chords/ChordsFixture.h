#pragma once
// A chord rule set on a hand-stepped engine, with a sink that
// records what leaves it, and the shared generator seeded.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "EineAudioNote.h"
#include "EngineFixture.h"
#include "Random.h"
#include "ReferenceChordSearch.h"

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
    // Plays `pitch` as Play does, after the reference search walked the same note with the
    // same draws: the rule set chooses the reference's chord, whose rows the tests can read.
    const ReferenceChordSearch& PlayBesideReference(int pitch, int noteId = -1) {
        if (reference == nullptr) reference = std::make_unique<ReferenceChordSearch>();
        const uint32_t seed = Random::State();
        reference->Load(*rules);
        reference->Harmonize(pitch, engine->Now());
        const uint32_t after = Random::State();
        Random::Seed(seed);
        const std::vector<int32_t> chord = Play(pitch, noteId);
        EXPECT_EQ(chord, std::vector<int32_t>(reference->PreviousChord.begin(),
                                              reference->PreviousChord.begin() + rules->VoiceCount));
        EXPECT_EQ(Random::State(), after) << "the draws taken";
        return *reference;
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
    std::unique_ptr<ReferenceChordSearch> reference;  // made by the first PlayBesideReference
};

}  // namespace zelvo::test
