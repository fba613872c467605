// The player editor changes the music while it plays: a performance at the input device is
// answered at the output device, and what the editor's widgets set is heard there.
#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <set>

#include "PlayerEditorStage.h"

namespace zelvo::test {
namespace {

using PlayerEditorMusicTest = PlayerEditorStage;

TEST_F(PlayerEditorMusicTest, APerformanceAtTheInputIsAnsweredAtTheOutputAndEveryNoteEnds) {
    const std::vector<PlayedNote> notes = Play(kSeed, 12);
    StepTo(notes.back().onset + 1500);

    const std::vector<SentMessage> answers = NoteOns(Track(0).MidiChannel.Load());
    ASSERT_GT(answers.size(), 10u);
    const std::set<int32_t> pitches(performed.begin(), performed.end());
    for (const SentMessage& m : answers) {
        EXPECT_GT(m.at, notes.front().onset) << "an answer before anything was played";
        EXPECT_TRUE(pitches.contains(static_cast<int32_t>((m.packed >> 8) & 0x7F))) << m.packed;
    }
    Engine().active = 0;
    Step(2000);
    EXPECT_EQ(Sounding(), 0);
}

}  // namespace
}  // namespace zelvo::test
