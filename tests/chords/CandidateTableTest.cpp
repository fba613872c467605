// The candidate table: a MidiChords rule set has it from the start, a track's only while it
// is kept; without it a search is skipped, and it changes hands safely during a search.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ChordsFixture.h"

namespace zelvo::test {
namespace {

bool IsChordOfFourOrNothing(const CandidateRow& row) {
    if (row[0] == kRowEndMark) return true;
    for (int v = 0; v < 4; ++v)
        if (row[v] != kRowMelodyMark && (row[v] < 0 || row[v] > 127)) return false;
    return row[0] == kRowMelodyMark && row[4] == kRowEndMark;
}

TEST(CandidateTable, ATracksRuleSetSearchesOnlyWhileItsTableIsKept) {
    ChordsFixture chords;
    EXPECT_TRUE(chords.rules->HasCandidateTable());
    EXPECT_EQ(chords.rules->Candidates.size(), size_t{kCandidateRows});

    ChordsFixture f;
    AkkordProduktionsRegeln track(f.owner, kChordRulesPlayerTrack, nullptr);
    EXPECT_FALSE(track.HasCandidateTable());
    EXPECT_TRUE(track.Candidates.empty());
    EXPECT_TRUE(track.SoundingChordTable.empty());

    struct Step {
        bool keep;
        size_t rows;
        bool chord;
    };
    // Kept twice and let go twice: a second call changes nothing.
    for (const Step& s : {Step{false, 0, false}, Step{true, kCandidateRows, true},
                          Step{true, kCandidateRows, true}, Step{false, 0, false}, Step{false, 0, false}}) {
        track.KeepCandidateTable(s.keep);
        EXPECT_EQ(track.HasCandidateTable(), s.keep);
        EXPECT_EQ(track.Candidates.size(), s.rows);
        const std::array<int32_t, kMaxChordVoices> before = track.PreviousChord;
        f.clock.Advance(10);
        const MidiChannelMessage e = f.Note(60, 100, -1);
        const CandidateRow row = track.Harmonize(&e);
        if (s.chord) {
            EXPECT_EQ(row[0], kRowMelodyMark);
            EXPECT_EQ(row[4], kRowEndMark);
            EXPECT_EQ(track.PreviousChord[0], 60);
        } else {
            // Skipped: no voice, and the chord memory as it was.
            EXPECT_EQ(row[0], kRowEndMark);
            EXPECT_EQ(track.PreviousChord, before);
        }
    }
    EXPECT_TRUE(f.sink->signal.empty());
}

// One thread harmonizes while another keeps and lets go of the table: each search ends on
// the table it began with (the sanitizer would see a freed one) and gives a whole chord or
// none.
TEST(CandidateTable, KeepingAndLettingGoWhileAnotherThreadSearches) {
    ChordsFixture f;
    AkkordProduktionsRegeln track(f.owner, kChordRulesPlayerTrack, nullptr);
    track.Edit([](AkkordProduktionsRegeln& r) { r.CandidateLimit = 100; });  // short searches
    const MidiChannelMessage e = f.Note(60, 100, -1);
    std::atomic<bool> done{false};
    std::atomic<int> chords{0};
    std::atomic<int> bad{0};
    std::thread searcher([&] {
        while (!done.load()) {
            const CandidateRow row = track.Harmonize(&e);
            if (!IsChordOfFourOrNothing(row)) bad.fetch_add(1);
            if (row[0] != kRowEndMark) chords.fetch_add(1);
            std::this_thread::yield();  // a mutex is not fair: the other thread gets its turn
        }
    });
    for (int i = 0; i < 50; ++i) {
        track.KeepCandidateTable(true);
        // Until a search ran on this table, so that every switch meets one.
        for (const int seen = chords.load(); chords.load() == seen;) std::this_thread::yield();
        track.KeepCandidateTable(false);
    }
    done = true;
    searcher.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GE(chords.load(), 50);
    EXPECT_FALSE(track.HasCandidateTable());
}

}  // namespace
}  // namespace zelvo::test
