/*
 * Plays a short phrase into a Listener and checks what its PhraseSource gives back: the ring's
 * state, notes by slot, groups counted back from the newest, and evaluation words by number. Each
 * test builds its own PhraseRig, whose constructor plays the phrase before the test body runs, so
 * the expected slots, pitches and onsets all come from those four notes. The last test then
 * forgets the memory and checks that handles and groups taken from it are gone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EvaluationWords.h"
#include "ListenerStage.h"
#include "PhraseSource.h"

namespace zelvo::test {
namespace {

// A phrase read back as a player reads it: through the Listener's phrase source only.
struct PhraseRig {
    PhraseRig() : source(*stage.listener) {
        // A note, a chord of two, a note; then a long rest ends the group.
        stage.Play({{ListenerStage::kFirstNote, 60, 80, 50},
                    {ListenerStage::kFirstNote + 100, 64, 70, 50},
                    {ListenerStage::kFirstNote + 100, 67, 90, 50},
                    {ListenerStage::kFirstNote + 200, 72, 100, 50}},
                   1500);
    }
    // A failed read is reported with its slot but does not stop the test; the words then come back
    // as ReadNote left them.
    RememberedNoteWords Read(int32_t slot) {
        RememberedNoteWords words;
        EXPECT_TRUE(source.ReadNote(source.NoteRef(slot), words)) << "slot " << slot;
        return words;
    }

    // Must stay declared before source: members are initialized in declaration order, and source
    // is bound through stage.listener.
    ListenerStage stage;
    PhraseSource& source;
};

TEST(PhraseSourceTest, APlayedPhraseReadsBackWithItsChordAndGroupMarks) {
    PhraseRig rig;
    const PhraseRing ring = rig.source.Ring();
    EXPECT_EQ(ring.generation, rig.source.NoteRef(1).generation);
    EXPECT_EQ(ring.capacity, kDefaultMemoryNotes);
    EXPECT_EQ(ring.writeIndex, 4);  // the first note goes to slot 1
    EXPECT_FALSE(ring.wrapped);
    // The group fills slots 1 to 4, so the next one would start at 5.
    EXPECT_EQ(ring.nextGroupStart, 5);

    // Row: slot; pitch, velocity, chord size and position; melody.
    struct Row {
        int32_t slot, pitch, velocity, chordSize, chordPosition;
        bool melody;
    };
    // Chord positions count from 1, and a single note has size and position 0. Of the chord 64 and
    // 67, only the upper note is melody.
    const std::vector<Row> rows = {
        {1, 60, 80, 0, 0, true}, {2, 64, 70, 2, 1, false}, {3, 67, 90, 2, 2, true}, {4, 72, 100, 0, 0, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.slot);
        const RememberedNoteWords n = rig.Read(r.slot);
        EXPECT_EQ(n.pitch, r.pitch);
        EXPECT_EQ(n.velocity, r.velocity);
        EXPECT_EQ(n.length, 50);
        EXPECT_EQ(n.chordSize, r.chordSize);
        EXPECT_EQ(n.chordPosition, r.chordPosition);
        EXPECT_EQ(n.melody, r.melody);
        // Only the slot that opens the group carries its number; the notes after it read 0.
        EXPECT_EQ(n.groupNumber, r.slot == 1 ? 1 : 0);
        EXPECT_FALSE(n.hasAudio);
    }
    EXPECT_EQ(rig.Read(1).onset, ListenerStage::kFirstNote);
    // From the first note's onset to the chord's, 100 ticks later, not from its release at 50.
    EXPECT_EQ(rig.Read(1).ticksToNext, 100);

    const PhraseGroup group = rig.source.GroupBack(0);
    EXPECT_EQ(group.first, 1);
    EXPECT_EQ(group.last, 4);
    // Only one group was played, so going back one more finds none, and neither does a negative
    // count.
    EXPECT_EQ(rig.source.GroupBack(1).first, -1);
    EXPECT_EQ(rig.source.GroupBack(-1).first, -1);
}

TEST(PhraseSourceTest, TheEvaluationWordsReadByNumberAndNothingPastTheBlocks) {
    PhraseRig rig;
    EXPECT_EQ(rig.source.EvaluationValue(PhraseBlock::Main, static_cast<int>(EvalWord::PitchMax)), 72);
    EXPECT_EQ(rig.source.EvaluationValue(PhraseBlock::Main, static_cast<int>(EvalWord::PitchMin)), 60);
    EXPECT_EQ(rig.source.EvaluationValue(PhraseBlock::Aux, static_cast<int>(EvalWord::WindowLengthTicks)),
              800);
    // The count itself is the first number past the block, so it reads -1, as a negative number
    // does.
    EXPECT_EQ(rig.source.EvaluationValue(PhraseBlock::Main, kEvaluationWords), -1);
    EXPECT_EQ(rig.source.EvaluationValue(PhraseBlock::Live, kLiveWords), -1);
    EXPECT_EQ(rig.source.EvaluationValue(PhraseBlock::Live, -1), -1);
}

TEST(PhraseSourceTest, AHandleOfAForgottenMemoryReadsNothing) {
    PhraseRig rig;
    // Taken before Forget, so it keeps the generation of the memory that is about to go.
    const RememberedNoteRef before = rig.source.NoteRef(1);
    rig.stage.listener->Forget();
    RememberedNoteWords words;
    EXPECT_FALSE(rig.source.ReadNote(before, words));
    EXPECT_NE(rig.source.Ring().generation, before.generation);
    EXPECT_EQ(rig.source.Ring().writeIndex, 0);
    EXPECT_EQ(rig.source.GroupBack(0).first, -1);
    // A handle made after Forget still reads nothing when its slot equals the ring's capacity.
    EXPECT_FALSE(rig.source.ReadNote(rig.source.NoteRef(kDefaultMemoryNotes), words));
}

}  // namespace
}  // namespace zelvo::test
