// The player editor changes the music while it plays: a performance at the input device is
// answered at the output device, and what the editor's widgets set is heard there.
#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <set>

#include "PlayerEditorStage.h"
#include "TrackEmission.h"

namespace zelvo::test {
namespace {

constexpr int kPlaySpeed = 9;  // the track's real-time parameters

// The Player's tracks play on channels 1, 2, ...
class PlayerEditorMusicTest : public PlayerEditorStage {
protected:
    TPlayerEdit* EditorWithTracks(int count) {
        for (int i = 1; i < count; ++i) Engine().AddTrack()->MidiChannel = i + 1;
        TPlayerEdit* editor = OpenEditor();
        EXPECT_NE(editor, nullptr);
        return editor;
    }
};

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

// Both tracks answer the same even performance; the second one at twice the speed.
TEST_F(PlayerEditorMusicTest, PlaySpeed200HalvesTheDistancesBetweenTheTracksNotes) {
    TPlayerEdit* editor = EditorWithTracks(2);
    ASSERT_NE(editor, nullptr);
    Type(FieldOf(PanelOf(editor, 1), kPlaySpeed), "200");
    EXPECT_EQ(Track(1).PlaySpeed.Load(), 200);

    PerformanceShape even;
    even.bars = 12;
    even.jitterMs = 0;
    even.seed = kSeed;
    const std::vector<PlayedNote> notes = Play(even);
    StepTo(notes.back().onset + 1500);
    ASSERT_GT(NoteOns(1).size(), 10u);
    ASSERT_GT(NoteOns(2).size(), 10u);
    EXPECT_EQ(MedianDistance(1), 100);  // a quarter at 120 per minute
    EXPECT_EQ(MedianDistance(2), 50);
}

// Three tracks; the third one muted, then the second one soloed and released.
TEST_F(PlayerEditorMusicTest, MuteSilencesATrackAndSoloMutesTheOthersUntilItIsReleased) {
    TPlayerEdit* editor = EditorWithTracks(3);
    ASSERT_NE(editor, nullptr);
    struct Phase {
        const char* name;
        int track;
        QString button;
        std::array<bool, 3> heard;
        std::array<bool, 3> muteDown;
    };
    const Phase phases[] = {
        {"nothing pressed", -1, "", {true, true, true}, {false, false, false}},
        {"Mute on the third", 2, "Mute", {true, true, false}, {false, false, true}},
        {"Solo on the second", 1, "Solo", {false, true, false}, {true, false, true}},
        {"Solo released", 1, "Solo", {true, true, false}, {false, false, true}},
    };
    int32_t low = 60;
    for (const Phase& s : phases) {
        SCOPED_TRACE(s.name);
        if (s.track >= 0) Click(StateButton(PanelOf(editor, s.track), s.button));
        Step(TrackEmission::kMidiDelay + 4);  // what was on its way before the click went out
        const size_t mark = sent.size();
        PlayPhrase(low);
        low += 3;
        for (int t = 0; t < 3; ++t) {
            SCOPED_TRACE(t);
            EXPECT_EQ(!NoteOns(t + 1, mark).empty(), s.heard[static_cast<size_t>(t)]);
            EXPECT_EQ(Track(t).Mute.Load() != 0, s.muteDown[static_cast<size_t>(t)]);
            EXPECT_EQ(StateButton(PanelOf(editor, t), "Mute")->isChecked(),
                      s.muteDown[static_cast<size_t>(t)]);
        }
    }
    EXPECT_FALSE(StateButton(PanelOf(editor, 1), "Solo")->isChecked());
}

// The frozen track keeps answering with the phrase it played when "Freeze" went down.
TEST_F(PlayerEditorMusicTest, FreezeRepeatsThePhraseUntilItIsReleased) {
    TPlayerEdit* editor = EditorWithTracks(2);
    ASSERT_NE(editor, nullptr);
    PlayPhrase(60);
    const std::set<int> first = {60, 62, 64, 65};
    ASSERT_EQ(PitchesSent(2, 0), first);

    PlayerEditButton* freeze = StateButton(PanelOf(editor, 1), "Freeze");
    Click(freeze);
    EXPECT_EQ(Track(1).Freeze.Load(), 1);
    const size_t frozen = sent.size();
    PlayPhrase(70);
    PlayPhrase(80);
    EXPECT_EQ(PitchesSent(2, frozen), first);
    EXPECT_TRUE(PitchesSent(1, frozen).contains(80)) << "the other track answers the new phrases";

    Click(freeze);
    EXPECT_EQ(Track(1).Freeze.Load(), 0);
    const size_t released = sent.size();
    PlayPhrase(90);
    PlayPhrase(90);
    const std::set<int> after = PitchesSent(2, released);
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](int p) { return p >= 80; }));
}

// "Wait" pressed: the next note sounds until the button is released.
TEST_F(PlayerEditorMusicTest, ContHoldsTheNextNoteWhileDownAndEndsItWhenReleased) {
    TPlayerEdit* editor = EditorWithTracks(1);
    ASSERT_NE(editor, nullptr);
    const std::vector<PlayedNote> notes = Play(kSeed, 8);
    StepTo(notes.front().onset + 800);
    PlayerEditButton* wait = StateButton(PanelOf(editor, 0), "Cont.");
    ASSERT_FALSE(wait->isChecked());
    EXPECT_EQ(wait->text(), QStringLiteral("Wait"));
    Click(wait);
    EXPECT_EQ(wait->text(), QStringLiteral("Cont."));
    const size_t pressed = sent.size();
    for (int32_t until = Now() + 2000; NoteOns(1, pressed).empty() && Now() < until;) Step(4);
    ASSERT_FALSE(NoteOns(1, pressed).empty());
    const SentMessage held = NoteOns(1, pressed).front();
    StepTo(held.at + 3000);
    const auto endsHeld = [&](size_t from) {
        for (size_t i = from; i < sent.size(); ++i)
            if (EndsNote(sent[i].packed) && NoteKey(sent[i].packed) == NoteKey(held.packed)) return true;
        return false;
    };
    EXPECT_FALSE(endsHeld(pressed)) << "the held note ended while the button was down";
    EXPECT_EQ(NoteOns(1, pressed).size(), 1u) << "nothing more while it holds";

    ASSERT_TRUE(wait->isChecked());
    const size_t released = sent.size();
    Click(wait);
    Step(20);
    EXPECT_TRUE(endsHeld(released));
    EXPECT_EQ(wait->text(), QStringLiteral("Wait"));
}

// Ctrl-click stores the settings as the Mode without choosing it; a plain click recalls it.
TEST_F(PlayerEditorMusicTest, ModeTwoIsStoredWithCtrlAndRecalledWithAPlainClick) {
    TPlayerEdit* editor = EditorWithTracks(1);
    ASSERT_NE(editor, nullptr);
    EinSpurFeld* panel = PanelOf(editor, 0);
    PlayerEditorTEdit* speed = FieldOf(panel, kPlaySpeed);
    PlayerEditButton* one = StateButton(panel, "Mode 1");
    PlayerEditButton* two = StateButton(panel, "Mode 2");
    Type(speed, "200");

    dialogs.shown.clear();
    Click(two, Qt::ControlModifier);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Save Current Track Settings as 'Mode 2'?");
    EXPECT_EQ(dialogs.shown[0].title, "Message");
    EXPECT_TRUE(one->isChecked());
    EXPECT_FALSE(two->isChecked());
    EXPECT_EQ(Track(0).CurrentMode.Load(), 0);

    Type(speed, "100");
    EXPECT_EQ(Track(0).PlaySpeed.Load(), 100);
    Click(two);
    EXPECT_EQ(dialogs.shown.size(), 1u) << "a plain click asks nothing";
    EXPECT_TRUE(two->isChecked());
    EXPECT_FALSE(one->isChecked());
    EXPECT_EQ(Track(0).CurrentMode.Load(), 1);
    EXPECT_EQ(Track(0).PlaySpeed.Load(), 200);
    EXPECT_EQ(speed->text(), QStringLiteral("+200"));

    PerformanceShape even;
    even.bars = 8;
    even.jitterMs = 0;
    even.seed = kSeed;
    const std::vector<PlayedNote> notes = Play(even);
    StepTo(notes.back().onset + 1500);
    EXPECT_EQ(MedianDistance(1), 50);
}

}  // namespace
}  // namespace zelvo::test
