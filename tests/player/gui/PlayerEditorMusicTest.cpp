// The player editor changes the music while it plays: a performance at the input device is
// answered at the output device, and what the editor's widgets set is heard there.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <map>
#include <set>

#include "AkkordProduktionsRegeln.h"
#include "ContrAssignFields.h"
#include "PlayerEditorStage.h"
#include "TSchnappschuss.h"
#include "TrackEmission.h"
#include "TrackParameters.h"

namespace zelvo::test {
namespace {

constexpr int kPlaySpeed = 9;  // the track's real-time parameters
constexpr int kModeTwo = 7;

// The Player's tracks play on channels 1, 2, ...
class PlayerEditorMusicTest : public PlayerEditorStage {
protected:
    TPlayerEdit* EditorWithTracks(int count) {
        for (int i = 1; i < count; ++i) Engine().AddTrack()->MidiChannel = i + 1;
        TPlayerEdit* editor = OpenEditor();
        EXPECT_NE(editor, nullptr);
        return editor;
    }
    // "Number of Voices:" of the panel's chord settings.
    static ChordsTEdit* VoiceCountField(EinSpurFeld* panel) {
        for (ChordsTEdit* f : Inside<ChordsTEdit>(panel))
            if (f->Kind == ChordsTEdit::kVoiceCount) return f;
        ADD_FAILURE() << "no voice count";
        return nullptr;
    }
    // A mouse event on a track panel at the global height `globalY`, as dragging it sends.
    static void SendMouse(QWidget* w, QEvent::Type type, int globalY) {
        const QPointF local(10, 10);
        const QPointF global(w->mapToGlobal(QPoint(0, 0)).x() + 10, globalY);
        QMouseEvent e(type, local, local, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    // Drags the panel `from` above the panel `to`.
    static void DragAbove(EinSpurFeld* from, EinSpurFeld* to) {
        const int y0 = from->mapToGlobal(QPoint(0, 0)).y() + 10;
        SendMouse(from, QEvent::MouseButtonPress, y0);
        const int above = y0 - (from->y() - to->y()) - 5;
        SendMouse(from, QEvent::MouseMove, above);
        SendMouse(from, QEvent::MouseButtonRelease, above);
    }
    // Slot i holds the panel of track i, and nothing follows the last one.
    void ExpectPanelsOfTheTracks(TPlayerEdit* editor) {
        const int count = Engine().TrackCount.Load();
        for (int i = 0; i < count; ++i) {
            ASSERT_NE(PanelOf(editor, i), nullptr) << i;
            EXPECT_EQ(PanelOf(editor, i)->Track(), &Track(i)) << i;
        }
        EXPECT_EQ(PanelOf(editor, count), nullptr);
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

// A held note ends by itself when the next event comes 12000 ticks later: "Cont." comes up
// with it, and the next click holds again.
TEST_F(PlayerEditorMusicTest, ContComesUpWhenTheHeldNoteEndsAndTheNextClickHoldsAgain) {
    TPlayerEdit* editor = EditorWithTracks(1);
    ASSERT_NE(editor, nullptr);
    Track(0).MaxPhraseTime = 0;  // the whole performance stays a phrase to play after the hold
    const std::vector<PlayedNote> notes = Play(kSeed, 8);
    StepTo(notes.front().onset + 800);
    PlayerEditButton* wait = StateButton(PanelOf(editor, 0), "Cont.");
    Click(wait);
    const size_t pressed = sent.size();
    for (int32_t until = Now() + 2000; NoteOns(1, pressed).empty() && Now() < until;) Step(4);
    ASSERT_FALSE(NoteOns(1, pressed).empty());
    const SentMessage held = NoteOns(1, pressed).front();
    ASSERT_EQ(Track(0).Holding.Load(), 1);
    ASSERT_TRUE(wait->isChecked());

    for (int32_t until = held.at + 14000; NoteOns(1, pressed).size() < 2 && Now() < until;) Step(20);
    ASSERT_GE(NoteOns(1, pressed).size(), 2u) << "the next event after the held one";
    EXPECT_GE(NoteOns(1, pressed)[1].at, held.at + 12000);
    Step(20);
    EXPECT_EQ(Track(0).Holding.Load(), 0);
    EXPECT_FALSE(wait->isChecked());
    EXPECT_EQ(wait->text(), QStringLiteral("Wait"));
    EXPECT_EQ(Track(0).WaitContinue.Load(), 0);

    Click(wait);
    EXPECT_TRUE(wait->isChecked());
    EXPECT_EQ(Track(0).WaitState.Load(), 1) << "the click asks for a hold again";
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
    Step(4);  // the slow pass recalls it and the panel shows its values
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

// A chord track of three voices on channels 11, 12 and 13, the melody (the top voice) on
// channel 1 and voice B sending on an individual output; B's and C's first parameters
// listen on channels 8 and 9.
TEST_F(PlayerEditorMusicTest, FiveVoicesInPlaceOfThreeCopyTheVoiceBelowTheMelodyAndMoveTheOthersDown) {
    DatOnePlayerTrack& chords = Track(0);
    chords.ChordsOn = 1;
    chords.SetVoiceCount(3);
    chords.ChordAreaShown = 1;
    chords.Rules->Edit([](AkkordProduktionsRegeln& r) {
        for (size_t v = 0; v < r.Voices.size(); ++v) r.Voices[v].MidiChannel = 11 + static_cast<int32_t>(v);
        r.Voices[1].IndividualMidiOutput = 1;
        r.Voices[1].IndividualMidiConnector = 1;
    });
    player->EinzelAusgaengeHerstellen(1, 0);
    ASSERT_EQ(player->IndivOutputCount, 1);
    PlayerReceiveParameter* keptB = chords.VoiceParameters.at(1)->Parameters[0].get();
    PlayerReceiveParameter* keptC = chords.VoiceParameters.at(2)->Parameters[0].get();
    keptB->channel = 8;
    keptC->channel = 9;
    TPlayerEdit* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);

    // The voices' channels of each chord sent since `from`, the melody's note a tick before.
    const auto chordsSince = [this](size_t from) {
        std::map<int32_t, std::multiset<int>> byTick;
        for (size_t i = from; i < sent.size(); ++i)
            if (const int channel = static_cast<int>(sent[i].packed & 0x0F) + 1;
                StartsNote(sent[i].packed) && channel >= 11)
                byTick[sent[i].at].insert(channel);
        return byTick;
    };
    PerformanceShape even;
    even.bars = 4;
    even.jitterMs = 0;
    even.seed = kSeed;
    std::vector<PlayedNote> notes = Play(even);
    StepTo(notes.back().onset + 1000);
    const auto before = chordsSince(0);
    ASSERT_GT(before.size(), 4u);
    // Voice B sends on its individual output, not on the main one.
    for (const auto& [at, channels] : before) EXPECT_EQ(channels, (std::multiset<int>{13})) << at;

    Type(VoiceCountField(PanelOf(editor, 0)), "5");
    ASSERT_EQ(chords.Rules->VoiceCount, 5);

    const size_t mark = sent.size();
    notes = Play(even);
    StepTo(notes.back().onset + 1000);
    const auto after = chordsSince(mark);
    ASSERT_GT(after.size(), 4u);
    // B and C moved down to D and E, D without B's output, which the first copy of B keeps;
    // the second copy sends on the main output too. Where the two copies strike one key on
    // channel 12 at once, the port hears it once.
    const std::multiset<int> both{12, 12, 13}, once{12, 13};
    size_t whole = 0;
    for (const auto& [at, channels] : after) {
        EXPECT_TRUE(channels == both || channels == once) << at;
        whole += channels == both ? 1 : 0;
    }
    EXPECT_GT(whole, after.size() / 2);
    chords.Rules->Inspect([](const AkkordProduktionsRegeln& r) {
        const int outputs[] = {0, 1, 0, 0, 0};
        for (size_t v = 0; v < 5; ++v) EXPECT_EQ(r.Voices[v].IndividualMidiOutput, outputs[v]) << v;
        EXPECT_EQ(r.Voices[1].IndividualMidiConnector, 1);
    });
    EXPECT_EQ(player->IndivOutputCount, 1);
    // The moved voices keep their parameters; the copies have their own.
    ASSERT_EQ(chords.VoiceParameters.size(), 5u);
    EXPECT_EQ(chords.VoiceParameters[3]->Parameters[0].get(), keptB);
    EXPECT_EQ(chords.VoiceParameters[4]->Parameters[0].get(), keptC);
    EXPECT_EQ(keptB->channel.load(), 8);
    EXPECT_EQ(keptC->channel.load(), 9);
    for (const size_t copy : {size_t{1}, size_t{2}}) {
        const PlayerReceiveParameter* p = chords.VoiceParameters[copy]->Parameters[0].get();
        EXPECT_NE(p, keptB);
        EXPECT_NE(p, keptC);
    }
    Engine().active = 0;
    Step(2000);
    EXPECT_EQ(Sounding(), 0);
}

// The button beside "Play Speed" opens the parameter's editor; controller 7 on channel 5,
// set there, moves the speed through the table (value v gives 2 v).
TEST_F(PlayerEditorMusicTest, TheButtonBesidePlaySpeedOpensItsEditorWhoseControllerMovesTheSpeed) {
    DragWire(in->MainOutput, player->ControlInput);  // the Player's controllers come from the In module
    TPlayerEdit* editor = EditorWithTracks(1);
    ASSERT_NE(editor, nullptr);
    EinSpurFeld* panel = PanelOf(editor, 0);
    PlayerReceiveParameter& speed = *Track(0).Parameters[kPlaySpeed];
    PlayerEditRemoteButton* button = RemoteButtonOf(panel, kPlaySpeed);
    Click(button);
    ASSERT_TRUE(button->isChecked());
    std::vector<PlayerRemoteEditor*> opened = RemoteEditorsOf(&speed);
    ASSERT_EQ(opened.size(), 1u);
    PlayerRemoteEditor* remote = opened[0];
    EXPECT_TRUE(remote->isVisible());
    EXPECT_EQ(remote->palette().color(remote->backgroundRole()), QColor(0xFF, 0xFF, 0x95));
    QStringList texts;
    for (const QLabel* l : remote->findChildren<QLabel*>()) texts << l->text();
    for (const QString& t :
         {QStringLiteral("Real Time Control"), desk->ActiveRoom->windowTitle(), QStringLiteral("Player 1"),
          QStringLiteral("'Track 1'"), QStringLiteral("Play Speed"), QStringLiteral("R-Contr. On/Off:"),
          QStringLiteral("Midi-Channel:"), QStringLiteral("Midi-Controller:"), QStringLiteral("Input Value:"),
          QStringLiteral("Result Setting:")})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    EXPECT_EQ(remote->InputDisplay->text(), QStringLiteral("---"));
    ASSERT_NE(remote->ResultField, nullptr);
    EXPECT_EQ(remote->ResultField->text(), QStringLiteral("+100"));
    EXPECT_EQ(speed.on.load(), 1);

    EXPECT_TRUE(button->toolTip().startsWith("Play Speed\n - - - \nRealt.Ctr. ON\nChannel: "))
        << button->toolTip().toStdString();
    Type(Inside<ContrInKanalAssign>(remote).at(0), "5");
    Type(Inside<ContrInContrNrAssign>(remote).at(0), "7");
    EXPECT_EQ(speed.channel.load(), 5);
    EXPECT_EQ(speed.controller.load(), 7);

    // Released and pressed again: the same window, control off and on again.
    Click(button);
    EXPECT_EQ(speed.on.load(), 0);
    EXPECT_TRUE(button->toolTip().endsWith("Realt.Ctr. Off\nChannel: 5\nController: 7"))
        << button->toolTip().toStdString();
    Click(button);
    EXPECT_EQ(RemoteEditorsOf(&speed), opened);
    EXPECT_EQ(speed.on.load(), 1);
    EXPECT_TRUE(button->toolTip().endsWith("Realt.Ctr. ON\nChannel: 5\nController: 7"))
        << button->toolTip().toStdString();

    struct Sent {
        uint32_t message;
        int32_t speed;  // the track's speed afterwards
        QString shown;  // the input display
    };
    const Sent cases[] = {
        {Controller(5, 7, 100), 200, "100"},
        {Controller(6, 7, 30), 200, "100"},  // another channel
        {Controller(5, 8, 30), 200, "100"},  // another controller
        {Controller(5, 7, 25), 50, "25"},
    };
    for (const Sent& c : cases) {
        SCOPED_TRACE(c.message);
        Feed(Now() + 1, c.message);
        Step(10);
        EXPECT_EQ(Track(0).PlaySpeed.Load(), c.speed);
        const QString shown = (c.speed > 0 ? "+" : "") + QString::number(c.speed);
        EXPECT_EQ(FieldOf(panel, kPlaySpeed)->text(), shown);
        EXPECT_EQ(remote->ResultField->text(), shown);
        EXPECT_EQ(remote->InputDisplay->text(), c.shown);
    }
    PerformanceShape even;
    even.bars = 8;
    even.jitterMs = 0;
    even.seed = kSeed;
    Feed(Now() + 1, Controller(5, 7, 100));
    const std::vector<PlayedNote> notes = Play(even);
    StepTo(notes.back().onset + 1500);
    EXPECT_EQ(MedianDistance(1), 50);

    // Released: control off, the window stays; the player editor takes it along when it closes.
    Click(button);
    EXPECT_EQ(speed.on.load(), 0);
    EXPECT_TRUE(remote->isVisible());
    EXPECT_EQ(remote->OnOffButton->text(), QStringLiteral("Off"));
    Feed(Now() + 1, Controller(5, 7, 25));
    Step(10);
    EXPECT_EQ(Track(0).PlaySpeed.Load(), 200);
    editor->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(RemoteEditorsOf(&speed).empty());
    EXPECT_EQ(Engine().Editor, nullptr);
}

// Pressed in the window, the switch of "Mode 2" makes Mode 2 the track's through its panel
// button; released, it stays down.
TEST_F(PlayerEditorMusicTest, TheResultSwitchOfModeTwoCannotBeReleased) {
    TPlayerEdit* editor = EditorWithTracks(1);
    ASSERT_NE(editor, nullptr);
    EinSpurFeld* panel = PanelOf(editor, 0);
    Click(RemoteButtonOf(panel, kModeTwo));
    const std::vector<PlayerRemoteEditor*> opened = RemoteEditorsOf(Track(0).Parameters[kModeTwo].get());
    ASSERT_EQ(opened.size(), 1u);
    PlayerEditButton* copy = opened[0]->ResultSwitch;
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isChecked());
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        Click(copy);
        Step(4);
        EXPECT_TRUE(copy->isChecked());
        EXPECT_TRUE(StateButton(panel, "Mode 2")->isChecked());
        EXPECT_FALSE(StateButton(panel, "Mode 1")->isChecked());
        EXPECT_EQ(Track(0).CurrentMode.Load(), 1);
    }
}

// A controller that selects "Mode 3" while the editor shows the track and the window of
// "Mode 1" is open ends as a click on the panel's "Mode 3" does: Mode 3 down, the others
// and the copy of "Mode 1" up.
TEST_F(PlayerEditorMusicTest, AControllersModeEndsAsTheModeButtonsClickDoes) {
    DragWire(in->MainOutput, player->ControlInput);
    TPlayerEdit* editor = EditorWithTracks(1);
    ASSERT_NE(editor, nullptr);
    EinSpurFeld* panel = PanelOf(editor, 0);
    Click(RemoteButtonOf(panel, kModeTwo - 1));
    const std::vector<PlayerRemoteEditor*> opened = RemoteEditorsOf(Track(0).Parameters[kModeTwo - 1].get());
    ASSERT_EQ(opened.size(), 1u);
    PlayerEditButton* copy = opened[0]->ResultSwitch;
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isChecked());
    PlayerReceiveParameter& three = *Track(0).Parameters[kModeTwo + 1];
    three.channel = 5;
    three.controller = 9;
    Engine().SetRemoteRegistration(&three, true);
    Feed(Now() + 1, Controller(5, 9, 100));
    Step(10);
    EXPECT_EQ(Track(0).CurrentMode.Load(), 2);
    EXPECT_TRUE(StateButton(panel, "Mode 3")->isChecked());
    EXPECT_FALSE(StateButton(panel, "Mode 1")->isChecked());
    EXPECT_FALSE(copy->isChecked());
}

// Every kind of track-list change and voice-count changes, again and again while a
// performance plays (the sanitizers watch the engine's passes between them).
TEST_F(PlayerEditorMusicTest, TrackListAndVoiceCountChangesWhileAPerformancePlays) {
    DatOnePlayerTrack* chords = &Track(0);
    chords->ChordsOn = 1;
    chords->SetVoiceCount(3);
    chords->ChordAreaShown = 1;
    TPlayerEdit* editor = EditorWithTracks(3);
    ASSERT_NE(editor, nullptr);
    const std::string kept = (base / "Kept track").string();
    dialogs.files.push_back({kept, false});
    Click(PanelOf(editor, 1)->SaveButton);
    Step(4);
    ASSERT_TRUE(dialogs.files.empty());

    const std::vector<PlayedNote> notes = Play(kSeed, 20);
    int voices = 3;
    int changes = 0;
    for (int round = 0; Now() < notes.back().onset; ++round) {
        SCOPED_TRACE(round);
        Step(23);
        const int count = Engine().TrackCount.Load();
        const bool room = count < 8;
        // Never the first chord track: its voice count changes every round.
        const int doomed = &Track(count - 1) == chords ? count - 2 : count - 1;
        DatOnePlayerTrack* last = &Track(count - 1);
        int expected = count;
        switch (round % 6) {
            case 0:
                if (room) {
                    Click(editor->NewTrackButton);
                    ++expected;
                }
                break;
            case 1:
                if (room) {
                    Click(PanelOf(editor, round % count)->CopyButton);
                    ++expected;
                }
                break;
            case 2:
            case 5:
                if (count > 2) {
                    Click(PanelOf(editor, doomed)->DeleteButton);
                    --expected;
                }
                break;
            case 3:
                if (room) {
                    dialogs.files.push_back({kept, false});
                    Click(editor->OpenTrackfileButton);
                    ++expected;
                }
                break;
            case 4:
                DragAbove(PanelOf(editor, count - 1), PanelOf(editor, 0));
                break;
        }
        Step(5);
        changes += expected != count ? 1 : 0;
        ASSERT_EQ(Engine().TrackCount.Load(), expected);
        if (round % 6 == 4) {
            EXPECT_EQ(&Track(0), last) << "dragged above the first";
        }
        ExpectPanelsOfTheTracks(editor);
        // The chord tracks' voice counts, wherever their panels are now.
        voices = voices == 5 ? 2 : voices + 1;
        for (int i = 0; i < Engine().TrackCount.Load(); ++i)
            if (Track(i).ChordsOn.Load() != 0) {
                Type(VoiceCountField(PanelOf(editor, i)), QString::number(voices));
                EXPECT_EQ(Track(i).Rules->VoiceCount, voices);
            }
    }
    EXPECT_GT(changes, 20);
    EXPECT_TRUE(dialogs.files.empty());
    EXPECT_GT(NoteOns(1).size(), 20u);
    Engine().active = 0;
    Step(2000);
    EXPECT_EQ(Sounding(), 0);
}

}  // namespace
}  // namespace zelvo::test
