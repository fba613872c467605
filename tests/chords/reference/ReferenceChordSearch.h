#pragma once
// The chord search as it was first written, kept as the reference the rule set's search is
// held to: every candidate row is filled into a table of its own, every row is scored, and
// the best is taken. It reads what a search reads from a rule set (its settings, prepared
// windows and steps, and chord memory) and draws from the shared generator.
#include <array>
#include <cstdint>
#include <vector>

#include "AkkordProduktionsRegeln.h"

namespace zelvo::test {

namespace reference {

class ReferenceChordSearch {
public:
    // The search's odometer counters and bounds.
    struct PairSearch {
        int32_t min = 0, max = 0, counter = 0, size = 1;
    };
    struct VoiceSearch {
        int32_t min = 0, max = 0, counter = 0, size = 1;
        int32_t upper = 0, lower = 0;
    };
    struct SearchState {
        std::array<PairSearch, kMaxChordVoices> pairs{};
        std::array<VoiceSearch, kMaxChordVoices> voices{};
        int32_t verticalStep = 0;
        int32_t horizontalStep = 0;
        bool overflow = false;
        int32_t lastSystematicRow = 0;
    };

    ReferenceChordSearch() : Candidates(kCandidateRows) {}

    // Takes what a search reads from `rules`, under its lock.
    void Load(AkkordProduktionsRegeln& rules);

    // As the rule set's Harmonize chooses at engine tick `now`: the row comes back as a
    // track gets it (-1 at the melody voice, -2 after the last voice, the scores at their
    // places), the chord memory moves on as the rule set's does.
    CandidateRow Harmonize(int32_t data1, int32_t now);

    void FillRowFromMelody(CandidateRow& row, int32_t melody) const;

    void FillRowFromPreviousChord(CandidateRow& row, int32_t melody) const;

    void AdvancePairs(int32_t by);

    void AdvanceVoices(int32_t by);

    int32_t VerticalExcessOf(const CandidateRow& row) const;

    int32_t HorizontalExcessOf(const CandidateRow& row) const;

    void BendTowardConsonance(CandidateRow& row) const;

    int FillRandomRows(int first, int32_t melody, bool hasPrevious);

    static int32_t DissonanceOf(const int32_t* pitches, int n, int32_t* beforeRaise, int* classCount);

    void Score(CandidateRow& row, bool hasPrevious) const;

    int ChooseLocked(int32_t data1, int32_t now);

    int32_t VoiceCount = 4;
    int32_t MelodyVoice = 0;
    int32_t RepetitionsAllowed = 0;
    int32_t RichChords = 1;
    int32_t ParallelsAllowed = 0;
    int32_t MaxDissonance = 25;
    int32_t MinDissonance = 25;
    int32_t ContraryMotion = 1;
    std::array<float, 5> Weights{};
    int32_t RestLimitMs = 1000;
    int32_t CandidateLimit = kCandidateLimit;
    std::vector<DatenProStimme> Voices;
    int32_t ContraryMotionCarry = 0;
    std::array<int32_t, kMaxChordVoices> PreviousChord{};
    int32_t LastNoteTick = 0;

    std::vector<CandidateRow> Candidates;
    SearchState Search;
    int32_t LastRow = 0;
    int Chosen = 0;  // the row the last Harmonize chose
};

}  // namespace reference

using reference::ReferenceChordSearch;

}  // namespace zelvo::test
