// The rule set's chord search against the reference that fills and scores every row: over
// random and edge states of every voice count, every switch, windows and ranges at their
// limits, tied and repeated scores, they choose the same row, score it the same, leave the
// same chord memory and take the same draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CandidateSearch.h"
#include "ChordsFixture.h"

namespace zelvo::test {
namespace {

// A pair's and a voice's windows, as their records hold them.
struct PairWindow {
    int32_t MinVertical = 5, MaxVertical = 5;
};
struct VoiceWindows {
    int32_t MinHorizontal = -2, MaxHorizontal = 2, MinRange = 60, MaxRange = 79;
};

// One harmonization's situation: the settings, the chord memory and the seed.
struct SearchState {
    int32_t voices = 4;
    int32_t melodyVoice = 0;
    std::array<PairWindow, kMaxChordVoices> pairs{};
    std::array<VoiceWindows, kMaxChordVoices> voiceRules{};
    int32_t repetitions = 0, rich = 1, parallels = 0, contrary = 1;
    int32_t minDissonance = 25, maxDissonance = 25;
    std::array<float, 5> weights{1, 1, 1, 1, 1};
    int32_t limit = kCandidateLimit;
    bool forget = false;  // the rest limit passed: the previous chord is forgotten
    std::array<int32_t, kMaxChordVoices> previous{};
    int32_t carry = 0;
    int32_t melody = 60;
    uint32_t seed = 1;
    int notes = 1;  // further notes follow, each a step of the melody, from the chord chosen

    std::string Describe() const {
        std::ostringstream s;
        s << "voices " << voices << " melody voice " << melodyVoice << " melody " << melody << " seed "
          << seed << " limit " << limit << " flags " << repetitions << rich << parallels << contrary
          << " dissonance " << minDissonance << ".." << maxDissonance << " carry " << carry
          << (forget ? " forgotten" : "") << " weights";
        for (float w : weights) s << ' ' << w;
        s << " previous";
        for (int v = 0; v < voices; ++v) s << ' ' << previous[static_cast<size_t>(v)];
        s << " pairs";
        for (int v = 0; v + 1 < voices; ++v)
            s << ' ' << pairs[static_cast<size_t>(v)].MinVertical << ".."
              << pairs[static_cast<size_t>(v)].MaxVertical;
        s << " voices";
        for (int v = 0; v < voices; ++v) {
            const VoiceWindows& r = voiceRules[static_cast<size_t>(v)];
            s << " [" << r.MinHorizontal << ".." << r.MaxHorizontal << " " << r.MinRange << ".." << r.MaxRange
              << "]";
        }
        return s.str();
    }
};

// Draws states: the windows and ranges a musician can set, their limits and reversed ones,
// weights as the priority bars give them (0 among them, so that scores tie) and a few the
// bars cannot give.
class StateMaker {
public:
    // Short walks (small candidate limits) keep many states within seconds; full ones walk
    // as far as a rule set does.
    explicit StateMaker(uint32_t seed, bool fullWalks = false) : gen_(seed), fullWalks_(fullWalks) {}

    SearchState Make(int32_t voices) {
        SearchState s;
        s.voices = voices;
        s.melodyVoice = Chance(60) ? 0 : Below(voices);
        const int pairKind = Below(6);
        const int voiceKind = Below(6);
        for (int v = 0; v < voices; ++v) {
            s.pairs[static_cast<size_t>(v)] = Pair(pairKind);
            s.voiceRules[static_cast<size_t>(v)] = Voice(voiceKind, v);
        }
        s.repetitions = Below(2);
        s.rich = Below(2);
        s.parallels = Below(2);
        s.contrary = Below(2);
        Dissonance(s);
        for (float& w : s.weights) w = Weight();
        if (Chance(3)) s.weights[static_cast<size_t>(Below(5))] = -0.5f;
        if (fullWalks_) {
            s.limit = Chance(80) ? kCandidateLimit : Below(2000);
        } else {
            // The edge cases and the full sweep walk whole tables.
            s.limit = Chance(5) ? Below(5) - 2 : Chance(90) ? Below(30) : Below(200);
        }
        s.melody = Chance(10) ? (Chance(50) ? 0 : 127) : 30 + Below(70);
        const int previousKind = Below(10);
        for (int v = 0; v < kMaxChordVoices; ++v) {
            int32_t& p = s.previous[static_cast<size_t>(v)];
            if (previousKind == 0) {
                p = kNoPreviousChord;  // no chord yet
            } else if (previousKind == 1) {
                p = Chance(50) ? 0 : 127;
            } else {
                p = std::clamp(s.melody - 5 * (v - s.melodyVoice) + Below(9) - 4, 0, 127);
            }
        }
        s.forget = Chance(10);
        s.carry = Chance(50) ? 0 : Chance(10) ? 1270 : 10 * Below(20);
        s.seed = static_cast<uint32_t>(gen_());
        s.notes = Chance(10) ? 3 : 1;
        return s;
    }

private:
    int Below(int n) { return static_cast<int>(gen_() % static_cast<uint32_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

    PairWindow Pair(int kind) {
        switch (kind) {
            case 0:
                return {5, 5};  // the default
            case 1: {
                const int32_t a = Below(13);
                return {a, a + Below(4)};
            }
            case 2:
                return {Below(128), Below(128)};  // reversed windows among them
            case 3:
                return Chance(50) ? PairWindow{0, 127} : PairWindow{0, 0};
            case 4:
                return {1, 12};
            default:
                return Chance(50) ? PairWindow{127, 127} : PairWindow{3, 9};
        }
    }

    VoiceWindows Voice(int kind, int v) {
        VoiceWindows d;
        d.MaxRange = 79 - 7 * v;
        d.MinRange = 60 - 7 * v;
        switch (kind) {
            case 0:
                break;  // the default windows
            case 1:
                d.MinHorizontal = -Below(8);
                d.MaxHorizontal = Below(8);
                break;
            case 2:
                d.MinHorizontal = Below(255) - 127;
                d.MaxHorizontal = Below(255) - 127;
                break;
            case 3:
                d.MinHorizontal = -127;
                d.MaxHorizontal = 127;
                break;
            case 4:
                d.MinHorizontal = d.MaxHorizontal = 0;
                break;
            default:
                d.MinHorizontal = -7;
                d.MaxHorizontal = 7;
                break;
        }
        const int range = Below(6);
        if (range == 0) {
            d.MinRange = 0;
            d.MaxRange = 127;
        } else if (range == 1) {
            d.MinRange = d.MaxRange = Chance(50) ? 0 : 127;
        } else if (range == 2) {
            d.MinRange = Below(128);
            d.MaxRange = Below(128);
        }
        return d;
    }

    void Dissonance(SearchState& s) {
        // Round the bending limits 17 and 40, and the window's edges.
        static constexpr int32_t kEdges[] = {0, 15, 16, 17, 25, 39, 40, 64, 127};
        if (Chance(50)) {
            s.minDissonance = s.maxDissonance = kEdges[Below(9)];
        } else {
            s.minDissonance = kEdges[Below(9)];
            s.maxDissonance = kEdges[Below(9)];
        }
    }

    float Weight() {
        // A priority bar's positions: below the middle a fraction of 1, above it up to 10.
        const int position = Chance(20) ? 0 : Chance(30) ? 64 : Below(128);
        return position < 64 ? static_cast<float>(position) / 64.0f
                             : static_cast<float>(position - 64) * 9.0f / 63.0f + 1.0f;
    }

    std::mt19937 gen_;
    bool fullWalks_;
};

// Sets a rule set of `state.voices` voices to the state.
void Apply(AkkordProduktionsRegeln& rules, const SearchState& s) {
    rules.Edit([&](AkkordProduktionsRegeln& r) {
        r.MelodyVoice = s.melodyVoice;
        for (int v = 0; v < s.voices; ++v) {
            const PairWindow& pair = s.pairs[static_cast<size_t>(v)];
            r.Pairs[static_cast<size_t>(v)] = {pair.MinVertical, pair.MaxVertical};
            const VoiceWindows& w = s.voiceRules[static_cast<size_t>(v)];
            DatenProStimme& voice = r.Voices[static_cast<size_t>(v)];
            voice.MinHorizontal = w.MinHorizontal;
            voice.MaxHorizontal = w.MaxHorizontal;
            voice.MinRange = w.MinRange;
            voice.MaxRange = w.MaxRange;
        }
        r.RepetitionsAllowed = s.repetitions;
        r.RichChords = s.rich;
        r.ParallelsAllowed = s.parallels;
        r.ContraryMotion = s.contrary;
        r.MinDissonance = s.minDissonance;
        r.MaxDissonance = s.maxDissonance;
        for (size_t i = 0; i < 5; ++i) r.Weights[i] = s.weights[i];
        r.CandidateLimit = s.limit;
        r.PreviousChord = s.previous;
        r.ContraryMotionCarry = s.carry;
        // The rules are harmonized at tick 0: a last note this long ago forgets the chord.
        r.LastNoteTick = s.forget ? -r.RestLimitMs : 0;
    });
}

struct Outcome {
    CandidateRow row;
    std::array<int32_t, kMaxChordVoices> previous{};
    int32_t carry = 0;
    int32_t lastSystematicRow = 0;
    int32_t lastRow = 0;
    uint32_t seedAfter = 0;
};

// Both searches from the same state; true when they agree, else the failure is reported.
bool Agree(AkkordProduktionsRegeln& rules, ReferenceChordSearch& reference, const SearchState& s) {
    Apply(rules, s);
    reference.Load(rules);
    int32_t melody = s.melody;
    for (int k = 0; k < s.notes; ++k) {
        Outcome expected;
        Random::Seed(s.seed + static_cast<uint32_t>(k));
        expected.row = reference.Harmonize(melody, 0);
        expected.previous = reference.PreviousChord;
        expected.carry = reference.ContraryMotionCarry;
        expected.lastSystematicRow = reference.Search.lastSystematicRow;
        expected.lastRow = reference.LastRow;
        expected.seedAfter = Random::State();

        Outcome actual;
        Random::Seed(s.seed + static_cast<uint32_t>(k));
        MidiChannelMessage e(0, kNoteOn, 1, melody, 100, -1);
        actual.row = rules.Harmonize(&e);
        actual.previous = rules.PreviousChord;
        actual.carry = rules.ContraryMotionCarry;
        actual.lastSystematicRow = rules.Search.lastSystematicRow;
        actual.lastRow = rules.LastRow;
        actual.seedAfter = Random::State();

        const bool same = actual.row.words == expected.row.words && actual.previous == expected.previous &&
                          actual.carry == expected.carry && actual.lastRow == expected.lastRow &&
                          actual.seedAfter == expected.seedAfter &&
                          (s.voices < 2 || actual.lastSystematicRow == expected.lastSystematicRow);
        if (!same) {
            std::ostringstream rows;
            for (int w = 0; w < kCandidateWords; ++w) rows << ' ' << actual.row[w] << '/' << expected.row[w];
            ADD_FAILURE() << "note " << k << " of " << s.Describe() << "\n  chosen row " << reference.Chosen
                          << ", rows " << actual.lastRow << '/' << expected.lastRow << ", systematic "
                          << actual.lastSystematicRow << '/' << expected.lastSystematicRow << ", draws to "
                          << actual.seedAfter << '/' << expected.seedAfter << ", carry " << actual.carry
                          << '/' << expected.carry << "\n  words (new/reference):" << rows.str();
            return false;
        }
        melody = std::clamp(melody + static_cast<int32_t>(s.seed % 5) - 2, 0, 127);
    }
    return true;
}

// `perCount` random states of each voice count; each count's rule set is made once.
int SweepRandomStates(int perCount, bool fullWalks, uint32_t seed) {
    ReferenceChordSearch reference;
    int states = 0;
    for (int32_t voices = 1; voices <= kMaxChordVoices; ++voices) {
        AkkordProduktionsRegeln rules(nullptr, kChordRulesPlayerTrack, nullptr);
        rules.SetVoiceCount(voices);
        StateMaker maker(seed + static_cast<uint32_t>(voices), fullWalks);
        int failures = 0;
        for (int i = 0; i < perCount && failures < 5; ++i) {
            if (!Agree(rules, reference, maker.Make(voices))) ++failures;
            ++states;
        }
    }
    ::testing::Test::RecordProperty("states", states);
    return states;
}

TEST(SearchAgreesWithReference, OnRandomStatesOfEveryVoiceCount) {
    EXPECT_GE(SweepRandomStates(5000, false, 1000), 100000);
}

// The same with the candidate limits a rule set has: minutes under a sanitizer, so run by
// hand (--gtest_also_run_disabled_tests).
TEST(SearchAgreesWithReference, DISABLED_OnRandomStatesWalkedInFull) {
    EXPECT_GE(SweepRandomStates(5000, true, 5000), 100000);
}

// Hand-made states at the edges: a table of the cases the random ones meet seldom.
struct EdgeCase {
    const char* name;
    int32_t voices;
    void (*set)(SearchState&);
};

class SearchAgreesOnEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(SearchAgreesOnEdges, ForEverySeedTried) {
    const EdgeCase& c = GetParam();
    ReferenceChordSearch reference;
    AkkordProduktionsRegeln rules(nullptr, kChordRulesPlayerTrack, nullptr);
    rules.SetVoiceCount(c.voices);
    StateMaker maker(77);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SearchState s = maker.Make(c.voices);
        s.seed = seed * 2654435761u;
        c.set(s);
        if (!Agree(rules, reference, s)) break;
    }
}

void DefaultRules(SearchState& s) {
    for (auto& p : s.pairs) p = {5, 5};
    for (int v = 0; v < s.voices; ++v) {
        VoiceWindows& d = s.voiceRules[static_cast<size_t>(v)];
        d = VoiceWindows{};
        d.MaxRange = 79 - 7 * v;
        d.MinRange = 60 - 7 * v;
    }
    s.weights = {1, 1, 1, 1, 1};
    s.minDissonance = s.maxDissonance = 25;
    s.repetitions = s.parallels = 0;
    s.rich = s.contrary = 1;
    s.limit = kCandidateLimit;
    s.forget = false;
    s.melodyVoice = 0;
    for (int v = 0; v < kMaxChordVoices; ++v) s.previous[static_cast<size_t>(v)] = std::max(0, 67 - 5 * v);
}

void WidestRules(SearchState& s) {
    DefaultRules(s);
    for (auto& p : s.pairs) p = {0, 127};
    for (auto& d : s.voiceRules) {
        d.MinHorizontal = -127;
        d.MaxHorizontal = 127;
        d.MinRange = 0;
        d.MaxRange = 127;
    }
    s.minDissonance = 0;
    s.maxDissonance = 127;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchAgreesOnEdges,
    ::testing::Values(EdgeCase{"DefaultFourVoices", 4, DefaultRules},
                      EdgeCase{"DefaultEightVoices", 8, DefaultRules},
                      EdgeCase{"DefaultTwentyVoices", 20, DefaultRules},
                      EdgeCase{"WidestTwoVoices", 2, WidestRules},
                      EdgeCase{"WidestTwentyVoices", 20, WidestRules},
                      // Every weight 0: all scores tie, the first eligible row wins.
                      EdgeCase{"AllScoresTie", 6,
                               [](SearchState& s) {
                                   DefaultRules(s);
                                   s.weights = {0, 0, 0, 0, 0};
                               }},
                      // Only the contrary-motion term counts, from the highest carry.
                      EdgeCase{"ContraryMotionOnly", 5,
                               [](SearchState& s) {
                                   DefaultRules(s);
                                   s.weights = {0, 0, 0, 10, 0};
                                   s.carry = 1270;
                               }},
                      // Every row repeats a voice: the lowest score is taken regardless of marks.
                      EdgeCase{"EveryRowRejected", 3,
                               [](SearchState& s) {
                                   DefaultRules(s);
                                   for (auto& d : s.voiceRules) {
                                       d.MinHorizontal = d.MaxHorizontal = 0;
                                       d.MinRange = d.MaxRange = 48;
                                   }
                                   s.previous.fill(48);
                                   s.previous[0] = 60;
                               }},
                      // Every row scores far above what an eligible row may: the fallback decides.
                      EdgeCase{"ScoresAboveTheLimit", 4,
                               [](SearchState& s) {
                                   DefaultRules(s);
                                   s.weights = {10, 10, 10, 10, 10};
                                   for (auto& d : s.voiceRules) d.MinRange = d.MaxRange = 127;
                                   s.melody = 0;
                                   s.weights[kWeightRange] = 3000.0f;
                               }},
                      // The melody in the bass, with upper voices built upward from it.
                      EdgeCase{"MelodyInTheBass", 7,
                               [](SearchState& s) {
                                   DefaultRules(s);
                                   s.melodyVoice = 6;
                                   for (auto& p : s.pairs) p = {2, 9};
                               }},
                      EdgeCase{"MelodyInTheMiddleWide", 11,
                               [](SearchState& s) {
                                   WidestRules(s);
                                   s.melodyVoice = 5;
                               }},
                      // Bending at the ends of the MIDI range.
                      EdgeCase{"BentPastTheRange", 4,
                               [](SearchState& s) {
                                   DefaultRules(s);
                                   s.minDissonance = s.maxDissonance = 16;
                                   s.voiceRules[1].MinRange = s.voiceRules[1].MaxRange = 127;
                                   s.voiceRules[2].MinRange = s.voiceRules[2].MaxRange = 127;
                                   s.voiceRules[3].MinRange = s.voiceRules[3].MaxRange = 0;
                                   s.melody = 61;
                               }},
                      // Limits that end the walk early, at once, or before it starts.
                      EdgeCase{"LimitZero", 5,
                               [](SearchState& s) {
                                   DefaultRules(s);
                                   s.limit = 0;
                               }},
                      EdgeCase{"LimitNegative", 5,
                               [](SearchState& s) {
                                   DefaultRules(s);
                                   s.limit = -3;
                               }},
                      EdgeCase{"OneVoice", 1, [](SearchState& s) { DefaultRules(s); }},
                      // Weights the bars cannot give: no bound holds, every row is scored.
                      EdgeCase{"NegativeWeights", 6,
                               [](SearchState& s) {
                                   DefaultRules(s);
                                   s.weights = {1, -1, 1, 0.5f, -2};
                               }}),
    [](const auto& c) { return std::string(c.param.name); });

// A run of draws that another thread overtook is given back by none: the search then walks
// again drawing one by one, and both walks agree when nobody else draws.
TEST(SearchAgreesWithReference, DrawingOneByOneChoosesAsARunDoes) {
    AkkordProduktionsRegeln rules(nullptr, kChordRulesPlayerTrack, nullptr);
    rules.SetVoiceCount(6);
    StateMaker maker(5);
    for (int i = 0; i < 200; ++i) {
        const SearchState s = maker.Make(6);
        Apply(rules, s);
        rules.Inspect([&](const AkkordProduktionsRegeln& r) {
            CandidateSearchInput in;
            in.voices = r.VoiceCount;
            in.melodyVoice = r.MelodyVoice;
            in.melody = s.melody;
            in.limit = std::min(r.CandidateLimit, kCandidateRows - 1);
            in.hasPrevious = r.PreviousChord[0] != kNoPreviousChord;
            in.previous = r.PreviousChord;
            in.contraryCarry = r.ContraryMotionCarry;
            for (int v = 0; v < r.VoiceCount; ++v) {
                const DatenProStimme& d = r.Voices[static_cast<size_t>(v)];
                in.rangeLow[static_cast<size_t>(v)] = std::min<int32_t>(d.MinRange, d.MaxRange);
                in.rangeHigh[static_cast<size_t>(v)] = std::max<int32_t>(d.MinRange, d.MaxRange);
            }
            in.minDissonance = r.MinDissonance;
            in.maxDissonance = r.MaxDissonance;
            in.repetitionsAllowed = r.RepetitionsAllowed != 0;
            in.richChords = r.RichChords != 0;
            in.parallelsAllowed = r.ParallelsAllowed != 0;
            in.contraryMotion = r.ContraryMotion != 0;
            in.weights = s.weights;
            in.search = &r.Search;
            Random::Seed(s.seed);
            RandomRun run;
            const CandidateChoice asRun = SearchCandidates(in, run);
            // Another thread draws: the run is not given back, and the seed is as it left it.
            Random::Below(10);
            const uint32_t overtaken = Random::State();
            EXPECT_FALSE(run.Commit());
            EXPECT_EQ(Random::State(), overtaken);
            Random::Seed(s.seed);
            SharedDraws shared;
            const CandidateChoice oneByOne = SearchCandidates(in, shared);
            const uint32_t drawn = Random::State();
            EXPECT_EQ(asRun.row.words, oneByOne.row.words) << s.Describe();
            EXPECT_EQ(asRun.lastRow, oneByOne.lastRow);
            EXPECT_EQ(asRun.lastSystematicRow, oneByOne.lastSystematicRow);
            // Undisturbed, the run is given back and leaves the seed where the draws did.
            Random::Seed(s.seed);
            RandomRun again;
            SearchCandidates(in, again);
            EXPECT_TRUE(again.Commit());
            EXPECT_EQ(Random::State(), drawn);
        });
    }
}

}  // namespace
}  // namespace zelvo::test
