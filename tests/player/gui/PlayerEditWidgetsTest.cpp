// The player editor's widgets on real panels of a Player made from the menu: the Mode
// buttons' store and recall, solo and its saved mutes, the priority bars' held priority,
// renaming a track, and a number field bound to its parameter beside its editor copy.
#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <array>
#include <string>

#include "Connectors.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinPlayAlgEditFeld.h"
#include "EinSpurFeld.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "Meter.h"
#include "PlayerEditWidgets.h"
#include "PlayerReceiveParameter.h"
#include "RoomFixture.h"
#include "TColor.h"
#include "TPlayerEdit.h"
#include "TrackParameters.h"

namespace zelvo::test {
namespace {

// Falls through to Parameters.size() when the name isn't found, so a caller must compare the
// result with the size before indexing. The position is also used to address a Mode's stored
// values: ModeRemoteValues[m] is read at the same index as Parameters.
size_t IndexOfParameter(const DatOnePlayerTrack& t, const std::string& name) {
    for (size_t i = 0; i < t.Parameters.size(); ++i)
        if (t.Parameters[i]->name == name) return i;
    return t.Parameters.size();
}
// Turns IndexOfParameter's end value into null, so a misspelt name never indexes past the list.
// The pointer is borrowed: the track's own smart pointer keeps the parameter, and a control bound
// to it must not delete it.
PlayerReceiveParameter* ParameterNamed(DatOnePlayerTrack& t, const std::string& name) {
    const size_t i = IndexOfParameter(t, name);
    return i < t.Parameters.size() ? t.Parameters[i].get() : nullptr;
}

// A Player with its editor open; every track the tests add gets a panel with its state
// buttons in a box, as the track panel places them.
class PlayerEditWidgetsTest : public RoomFixture {
protected:
    // Adds no module types for these tests, so the menu choice in SetUp has to find Player without
    // any help from here.
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}
    void SetUp() override {
        RoomFixture::SetUp();
        Choose("Player");
        // The module just chosen is looked up under the current module count, so nothing else may
        // be added between Choose and this line. The cast gives null if another kind of panel sits
        // there, and the assertion then ends SetUp.
        gui = dynamic_cast<GUIPlayer*>(desk->PanelOf(ModuleCount()));
        ASSERT_NE(gui, nullptr);
        player = gui->Engine();
        // The editor is made directly instead of through the Edit button, so the fixture holds it
        // in a plain pointer and TearDown has to delete it.
        editor = new TPlayerEdit(gui, *desk);
        // Uses the editor's own scroller if it has made one; otherwise one is created as a
        // stand-alone parent for the track panels. Tests can therefore use scroller without asking
        // which case applied.
        scroller =
            editor->Scroller != nullptr ? editor->Scroller : new PlayerEditScroller(editor, 0, 40, 600);
    }
    // The order matters: the editor's widgets refer to tracks and parameters of the Player, so
    // they go while the room still stands. Synchronize comes last, so that whatever the earlier
    // steps leave to the grace period is covered too.
    void TearDown() override {
        delete editor;
        RoomFixture::TearDown();
        GracePeriod::Instance().Synchronize();
    }

    // A new track and its panel.
    EinSpurFeld* NewPanel() {
        // A failed AddTrack is passed on as null, which is why tests assert on the returned panel
        // before using it. Everything below fills in what the panel lacks and keeps what it has
        // already built.
        DatOnePlayerTrack* t = player->AddTrack();
        if (t == nullptr) return nullptr;
        // A track that already has a panel keeps it; a second one would leave the track's Panel
        // pointer and the fixture talking about different widgets.
        auto* panel =
            t->Panel != nullptr ? static_cast<EinSpurFeld*>(t->Panel) : new EinSpurFeld(scroller, t, 0);
        // The box is a child of the panel, so Qt deletes it and the buttons in it together with
        // the panel.
        auto* box = new QWidget(panel);
        box->setGeometry(0, 0, 400, 30);
        if (panel->SoloButton == nullptr)
            panel->SoloButton =
                new PlayerEditButton(box, StateRole::Solo, 0, 2, &t->Solo, 1, 40, "Solo", "Solo");
        if (panel->MuteButton == nullptr)
            panel->MuteButton = new PlayerEditButton(box, StateRole::Switch, 45, 2, &t->Mute, 2, 40, "Mute",
                                                     "Mute", ParameterNamed(*t, "Mute"));
        // Each Mode button is tied by its index to three things that must agree: its role, its
        // flag in ModeButtons, and the parameter at kFirstModeParameter + i. With a step of 45 the
        // buttons start at 90, 135 and 180, just past the Mute button's place at 45.
        for (size_t i = 0; i < 3; ++i)
            if (panel->ModeButtons[i] == nullptr) {
                const QString caption = QStringLiteral("Mode %1").arg(i + 1);
                panel->ModeButtons[i] =
                    new PlayerEditButton(box, ModeRole(i), 90 + 45 * static_cast<int>(i), 2,
                                         &t->ModeButtons[i], 3 + static_cast<int>(i), 45, caption, caption,
                                         t->Parameters[kFirstModeParameter + i].get());
            }
        return panel;
    }
    // The Player's slow pass (which recalls a Mode asked for), then what it posted.
    void SlowPass() {
        // The tick must come first: it carries out the recall and posts the news for the widgets,
        // and processEvents then delivers it. In the other order the engine would have changed
        // while the buttons still waited for their events.
        player->SlowTick(0);
        QApplication::processEvents();
    }
    // New tracks with panels (a track made with the Player has none).
    void TracksWithPanels(int n) {
        // A null from NewPanel is stored as well, so an index into panels stays the order in which
        // the tracks were added. Tests check the last entry before they click.
        for (int i = 0; i < n; ++i) panels.push_back(NewPanel());
    }
    // The index counts the panels made by the test, not the Player's track list, which may begin
    // with a track that has no panel. The panel must exist, since it is dereferenced unchecked.
    DatOnePlayerTrack& TrackOf(size_t i) const { return *panels[i]->Track(); }
    // Reads the engine's flags, not the buttons, and needs at least three panels in the list.
    std::array<int, 3> Mutes() const {
        return {TrackOf(0).Mute.Load(), TrackOf(1).Mute.Load(), TrackOf(2).Mute.Load()};
    }

    GUIPlayer* gui = nullptr;
    DatPlayer* player = nullptr;
    TPlayerEdit* editor = nullptr;
    PlayerEditScroller* scroller = nullptr;
    // Borrowed pointers: nothing here deletes the panels, and they must not be used once TearDown
    // has deleted the editor.
    std::vector<EinSpurFeld*> panels;
};

// Reads what the widgets show, so that it can be compared separately with CurrentMode and the
// track's flags. All three buttons must exist.
std::array<bool, 3> DownModes(const EinSpurFeld& p) {
    return {p.ModeButtons[0]->isChecked(), p.ModeButtons[1]->isChecked(), p.ModeButtons[2]->isChecked()};
}

// Mode 1 is current with a play speed of 100 stored as Mode 2's; the speed is then 150.
// A click on a Mode button with a key held stores (Ctrl, Alt) or recalls (none, Shift).
TEST_F(PlayerEditWidgetsTest, ModeButtonsStoreWithCtrlOrAltAndRecallWithAPlainClick) {
    struct Case {
        int button;  // 0..2
        Qt::KeyboardModifiers keys;
        DialogAnswer answer;
        bool asked;
        int storedSpeed;  // Mode 2's stored speed afterwards
        int speed;        // the track's speed afterwards
        int currentMode;
        std::array<bool, 3> down;
    };
    // The stored speed and the live speed tell the outcomes apart. Ctrl with Ok copies the live
    // 150 over Mode 2's 100 and leaves Mode 1 current. Ctrl with Cancel leaves the stored 100. A
    // plain click goes the other way: the live speed becomes 100 and currentMode becomes 1,
    // counted from zero.
    const Case cases[] = {
        {0, Qt::NoModifier, DialogAnswer::Ok, false, 100, 150, 0, {true, false, false}},  // the down one
        {1, Qt::ControlModifier, DialogAnswer::Ok, true, 150, 150, 0, {true, false, false}},
        {1, Qt::AltModifier, DialogAnswer::Ok, true, 150, 150, 0, {true, false, false}},
        {1, Qt::ControlModifier, DialogAnswer::Cancel, true, 100, 150, 0, {true, false, false}},
        {1, Qt::NoModifier, DialogAnswer::Ok, false, 100, 100, 1, {false, true, false}},
        {1, Qt::ShiftModifier, DialogAnswer::Ok, false, 100, 100, 1, {false, true, false}},
    };
    // Each case gets a fresh track, so a speed stored by one row can't be mistaken for the result
    // of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "button " << c.button << " keys " << c.keys.toInt());
        EinSpurFeld* p = NewPanel();
        ASSERT_NE(p, nullptr);
        DatOnePlayerTrack& t = *p->Track();
        // StoreMode(1) takes the values the track has at that moment, so 100 has to be set before
        // it and 150 after it. Equal speeds would make a store and a recall look the same.
        t.PlaySpeed = 100;
        t.StoreMode(1);
        t.PlaySpeed = 150;
        ASSERT_EQ(DownModes(*p), (std::array<bool, 3>{true, false, false}));
        dialogs.shown.clear();
        dialogs.answers = {c.answer};
        QTest::mouseClick(p->ModeButtons[static_cast<size_t>(c.button)], Qt::LeftButton, c.keys);
        // Rows without a question leave their prepared answer unused; it is dropped here so that
        // it can't answer a later dialog.
        dialogs.answers.clear();
        // Checked before SlowPass on purpose: the click merely asks for the recall, so the speed
        // is still 150 even in the rows that end at 100. The buttons, by contrast, already show
        // the requested Mode.
        EXPECT_EQ(t.PlaySpeed.Load(), 150) << "recalled on the GUI thread";
        EXPECT_EQ(DownModes(*p), c.down);
        SlowPass();
        if (c.asked) {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].text, "Save Current Track Settings as 'Mode 2'?");
            EXPECT_EQ(dialogs.shown[0].title, "Message");
        } else {
            EXPECT_TRUE(dialogs.shown.empty());
        }
        EXPECT_EQ(t.ModeRemoteValues[1][IndexOfParameter(t, "Play Speed")].value.Load(), c.storedSpeed);
        EXPECT_EQ(t.PlaySpeed.Load(), c.speed);
        EXPECT_EQ(t.CurrentMode.Load(), c.currentMode);
        // The same buttons are compared again after the slow pass, because the posted events could
        // still move them away from what the click showed.
        EXPECT_EQ(DownModes(*p), c.down);
    }
}

TEST_F(PlayerEditWidgetsTest, ACtrlClickOnAnotherButtonIsAPlainClick) {
    EinSpurFeld* p = NewPanel();
    ASSERT_NE(p, nullptr);
    DatOnePlayerTrack& t = *p->Track();
    // This button lives on the stack with the box as its parent. It is destroyed at the end of the
    // test and takes itself off the parent's child list, so the box doesn't delete it again.
    PlayerEditButton freeze(p->SoloButton->parentWidget(), StateRole::Switch, 300, 2, &t.Freeze, 9, 40,
                            "Freeze", "Freeze", ParameterNamed(t, "Freeze"));
    dialogs.shown.clear();
    QTest::mouseClick(&freeze, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(freeze.isChecked());
    EXPECT_EQ(t.Freeze.Load(), 1);
    EXPECT_TRUE(freeze.font().bold());
}

// The flags start as 1, 1, 0 while CurrentMode is 2, a state in which they contradict it twice
// over. Building the buttons has to settle this in favour of CurrentMode and write the flags back
// as 0, 0, 1, so the state is set up before any button is made here.
TEST_F(PlayerEditWidgetsTest, ModeButtonsShowTheCurrentModeWhateverTheirFlagsSay) {
    DatOnePlayerTrack* t = player->AddTrack();
    ASSERT_NE(t, nullptr);
    t->CurrentMode = 2;
    t->ModeButtons[0] = 1;
    t->ModeButtons[1] = 1;
    t->ModeButtons[2] = 0;
    EinSpurFeld* p =
        t->Panel != nullptr ? static_cast<EinSpurFeld*>(t->Panel) : new EinSpurFeld(scroller, t, 0);
    auto* box = new QWidget(p);
    for (size_t i = 0; i < 3; ++i) {
        const QString caption = QStringLiteral("Mode %1").arg(i + 1);
        if (p->ModeButtons[i] == nullptr)
            p->ModeButtons[i] =
                new PlayerEditButton(box, ModeRole(i), 45 * static_cast<int>(i), 2, &t->ModeButtons[i], 3, 45,
                                     caption, caption, t->Parameters[kFirstModeParameter + i].get());
        // ModeNumber counts from one, while the role index, the flags and CurrentMode count from
        // zero.
        EXPECT_EQ(p->ModeButtons[i]->ModeNumber(), static_cast<int>(i) + 1);
    }
    EXPECT_EQ(DownModes(*p), (std::array<bool, 3>{false, false, true}));
    EXPECT_EQ(t->ModeButtons[0].Load(), 0);
    EXPECT_EQ(t->ModeButtons[1].Load(), 0);
    EXPECT_EQ(t->ModeButtons[2].Load(), 1);
    EXPECT_TRUE(p->ModeButtons[2]->toolTip().contains("To store press Alt or Ctrl"));
}

// Three tracks, the third muted; each step clicks one Solo or Mute button.
TEST_F(PlayerEditWidgetsTest, SoloMutesTheOthersAndGivesBackTheMutesItFound) {
    TracksWithPanels(3);
    ASSERT_NE(panels[2], nullptr);
    // One mute is set before any solo, so that giving back the saved mutes differs from simply
    // clearing them all.
    QTest::mouseClick(panels[2]->MuteButton, Qt::LeftButton);
    ASSERT_EQ(Mutes(), (std::array<int, 3>{0, 0, 1}));
    enum Button { kSolo, kMute };
    struct Step {
        Button button;
        int track;
        std::array<int, 3> mutes;
        std::array<int, 3> solos;
    };
    // The steps share one state and must run in order. The third step clears the early mute, so
    // the next solo has to save 0, 0, 0 afresh rather than reuse 0, 0, 1. When track 2 then takes
    // over from track 1, the mutes read 0, 1, 1, but those come from the solo itself; the last
    // step returns to 0, 0, 0, which shows they were not saved in its place.
    const Step steps[] = {
        {kSolo, 1, {1, 0, 1}, {0, 1, 0}},  // on
        {kSolo, 1, {0, 0, 1}, {0, 0, 0}},  // off: the third stays muted
        {kMute, 2, {0, 0, 0}, {0, 0, 0}},  // unmuted in between
        {kSolo, 0, {0, 1, 1}, {1, 0, 0}},
        {kSolo, 1, {1, 0, 1}, {0, 1, 0}},  // a second solo releases the first
        {kSolo, 1, {0, 0, 0}, {0, 0, 0}},  // and the mutes from before any solo come back
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << (s.button == kSolo ? "Solo " : "Mute ") << s.track + 1);
        EinSpurFeld* p = panels[static_cast<size_t>(s.track)];
        QTest::mouseClick(s.button == kSolo ? p->SoloButton : p->MuteButton, Qt::LeftButton);
        EXPECT_EQ(Mutes(), s.mutes);
        // Engine and widgets are compared for every track, not just the clicked one, because a
        // solo changes the Mute flags and buttons of the other panels as well.
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(TrackOf(i).Solo.Load(), s.solos[i]) << "track " << i + 1;
            EXPECT_EQ(panels[i]->MuteButton->isChecked(), s.mutes[i] != 0) << "track " << i + 1;
            EXPECT_EQ(panels[i]->SoloButton->isChecked(), s.solos[i] != 0) << "track " << i + 1;
        }
    }
}

TEST_F(PlayerEditWidgetsTest, AVoiceSoloUnmutesOnlyThatVoice) {
    TracksWithPanels(2);
    ASSERT_NE(panels[1], nullptr);
    EinSpurFeld* p = panels[0];
    DatOnePlayerTrack& t = *p->Track();
    t.ChordsOn = 1;
    t.SetVoiceCount(3);
    // The voice row is made by hand and entered in VoicePanels, and ChordAreaBuilt is set to
    // match, so that code walking the panel's chord area finds this row. Index 2 is the third
    // voice.
    auto* row = new EinPlayerAkkordSpurFeld(p, 2, 60);
    p->VoicePanels[2] = row;
    p->ChordAreaBuilt = 1;
    ASSERT_NE(row->SoloButton, nullptr);
    auto voiceMutes = [&] {
        std::array<int, 3> m{};
        // The voices are read inside Inspect and copied out, so no reference to the rules outlives
        // the call.
        t.Rules->Inspect([&](const AkkordProduktionsRegeln& r) {
            for (size_t v = 0; v < 3; ++v) m[v] = r.Voices[v].Mute.Load();
        });
        return m;
    };

    QTest::mouseClick(row->SoloButton, Qt::LeftButton);
    // Soloing a voice reaches further than its siblings: voices 0 and 1 are muted, and so are the
    // voice's own track and the other track, leaving voice 2 as the one that sounds.
    EXPECT_EQ(voiceMutes(), (std::array<int, 3>{1, 1, 0}));
    EXPECT_EQ(t.Mute.Load(), 1);
    EXPECT_EQ(TrackOf(1).Mute.Load(), 1);
    EXPECT_FALSE(row->MuteButton->isChecked());
    t.Rules->Inspect([&](const AkkordProduktionsRegeln& r) { EXPECT_EQ(r.Voices[2].Solo, 1); });

    QTest::mouseClick(row->SoloButton, Qt::LeftButton);
    EXPECT_EQ(voiceMutes()[1], 0);
    EXPECT_EQ(voiceMutes()[2], 0);
    EXPECT_EQ(t.Mute.Load(), 0);
    EXPECT_EQ(TrackOf(1).Mute.Load(), 0);
}

// A track's Solo releases a voice's Solo whether or not that track's panel is expanded.
TEST_F(PlayerEditWidgetsTest, ATrackSoloReleasesAVoiceSoloOfACollapsedTrack) {
    TracksWithPanels(2);
    ASSERT_NE(panels[1], nullptr);
    EinSpurFeld* p = panels[0];
    DatOnePlayerTrack& t = *p->Track();
    t.ChordsOn = 1;
    t.SetVoiceCount(3);
    // Marks the panel as collapsed while its voice row still exists, so releasing the voice's solo
    // can't depend on the expanded state.
    t.PanelExpanded = 0;
    auto* row = new EinPlayerAkkordSpurFeld(p, 2, 60);
    p->VoicePanels[2] = row;
    p->ChordAreaBuilt = 1;

    QTest::mouseClick(row->SoloButton, Qt::LeftButton);
    QTest::mouseClick(panels[1]->SoloButton, Qt::LeftButton);
    EXPECT_FALSE(row->SoloButton->isChecked());
    t.Rules->Inspect([&](const AkkordProduktionsRegeln& r) { EXPECT_EQ(r.Voices[2].Solo, 0); });
    // This click ends the second solo. The mutes that return are those from before the voice's
    // solo, so track 1 is unmuted even though it was muted when its neighbour's Solo was pressed.
    QTest::mouseClick(panels[1]->SoloButton, Qt::LeftButton);
    EXPECT_EQ(t.Mute.Load(), 0);
    t.Rules->Inspect([&](const AkkordProduktionsRegeln& r) {
        EXPECT_EQ(r.Voices[1].Mute.Load(), 0);
        EXPECT_EQ(r.Voices[2].Mute.Load(), 0);
    });
    EXPECT_FALSE(row->MuteButton->isChecked());
}

// Five bars of a track; each step moves one bar, and may leave it.
TEST_F(PlayerEditWidgetsTest, ABarLeftAboveTheMiddleHoldsItsPriority) {
    EinSpurFeld* p = NewPanel();
    ASSERT_NE(p, nullptr);
    DatOnePlayerTrack& t = *p->Track();
    auto* box = new QWidget(p);
    // CreateForTrack enters the bar in the panel's PriorityBars itself; the steps below fetch it
    // from there. Bars the panel already has are kept, since a second bar for the same parameter
    // would compete with the first.
    for (int k = 0; k < 5; ++k)
        if (p->PriorityBars[static_cast<size_t>(k)] == nullptr)
            PriorityBar::CreateForTrack(p, box,
                                        t.Parameters[static_cast<size_t>(kFirstPriorityParameter + k)].get(),
                                        k, &t.ChordPriorities[static_cast<size_t>(k)], 635 + 43 * k, 40);
    struct Step {
        int bar;
        int position;
        bool leave;
        int held;
        std::array<int, 5> priorities;
    };
    // Lower values mean a bar nearer the top. Leaving bar 2 at 10 makes it the held one, while
    // leaving bar 4 at 100, beyond the middle of 64, changes nothing about that. In the last step
    // bar 0 is already at 20, so setValue signals no change and the leaving alone hands the hold
    // to bar 0.
    const Step steps[] = {
        {2, 10, true, 2, {64, 64, 10, 64, 64}},
        {0, 20, false, 2, {20, 64, 44, 64, 64}},  // the held one keeps the sum
        {4, 100, true, 2, {20, 64, 44, 64, 100}},
        {0, 20, true, 0, {20, 64, 44, 64, 100}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "bar " << s.bar << " to " << s.position);
        PriorityBar* bar = p->PriorityBars[static_cast<size_t>(s.bar)];
        bar->setValue(s.position);
        if (s.leave) {
            // The focus event is sent straight to the bar, so the step doesn't depend on the
            // window really having the keyboard focus. sendEvent works synchronously and doesn't
            // take ownership, so an event on the stack is fine.
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(bar, &out);
        }
        EXPECT_EQ(t.HeldPriority.Load(), s.held);
        for (size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(t.ChordPriorities[k].Load(), s.priorities[k]) << "priority " << k;
            EXPECT_EQ(p->PriorityBars[k]->value(), s.priorities[k]) << "bar " << k;
            // The tooltip shows the value turned round, so that higher reads as more: a bar at 10
            // says 117, one at 64 says 63.
            EXPECT_EQ(p->PriorityBars[k]->toolTip(), QString::number(127 - s.priorities[k])) << "bar " << k;
        }
    }
}

// A track with its MIDI output and the MIDI output of chord voice A; the name field renamed.
TEST_F(PlayerEditWidgetsTest, RenamingRecaptionsTheTracksOutputs) {
    DatOnePlayerTrack* t = player->Tracks[0] != nullptr ? player->Tracks[0] : player->AddTrack();
    ASSERT_NE(t, nullptr);
    t->Name = "Bass";
    t->ChordsOn = 1;
    t->SetVoiceCount(2);
    // The one variable serves both outputs, so the track's number must be put into IndivMidi
    // before the voice's call overwrites it. Renaming needs both numbers to find the outputs it
    // has to caption anew.
    int32_t made = 0;
    player->CreateTrackOutputs(t->Name, 1, -1, &made);
    t->IndivMidi.number = made;
    player->CreateVoiceOutputs(t->Name + "-A", 1, -1, 0, &made);
    t->Rules->Edit([&](AkkordProduktionsRegeln& r) { r.Voices[0].IndividualMidiConnector = made; });
    ASSERT_EQ(gui->IndivOutputCount, 2);
    QWidget window;
    // Declared after its parent window, so it is destroyed first and the window never tries to
    // delete a stack object.
    TrackNameMemo memo(&window, t, 0, 0, 300, 40);
    struct Case {
        const char* typed;
        const char* name;  // the track's name afterwards
        const char* trackCaption;
        const char* voiceCaption;
    };
    // Long names are cut before the suffix is added. The 15 characters of the first name become
    // nine and two dots for the track, but seven, two dots and "-A" for the voice, eleven in both
    // cases. "Bassline" fits uncut in both, while the nine characters of "Two\nlines", line break
    // included, fit the track and are cut for the voice.
    const Case cases[] = {
        {"Fifteen Chars!!", "Fifteen Chars!!", "Fifteen C.. Mid.   ", "Fifteen..-A Mid.   "},
        {"Bassline", "Bassline", "Bassline Mid.   ", "Bassline-A Mid.   "},
        {"Two\nlines", "Two\nlines", "Two\nlines Mid.   ", "Two\nlin..-A Mid.   "},
        {"Two\nlines\nthree", "Two\nlines", "Two\nlines Mid.   ", "Two\nlin..-A Mid.   "},  // refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        memo.setPlainText(QString::fromUtf8(c.typed));
        EXPECT_EQ(t->Name, c.name);
        // A refused text doesn't stay in the field: the memo goes back to the last accepted name,
        // so what it shows and the track's name agree after every case.
        EXPECT_EQ(memo.toPlainText(), QString::fromUtf8(c.name));
        EXPECT_EQ(gui->IndivOutputs[0]->text(), QString::fromUtf8(c.trackCaption));
        EXPECT_EQ(gui->IndivOutputs[1]->text(), QString::fromUtf8(c.voiceCaption));
        EXPECT_EQ(memo.font().pointSize(), QString::fromUtf8(c.name).contains('\n') ? 10 : 12);
    }
    // The tooltip carries the full name even where the caption had to be shortened.
    EXPECT_TRUE(gui->IndivOutputs[1]->toolTip().contains("Two\nlines-A"));
}

// "Play Speed" of a new track: the panel's field binds first, the field of a real-time control
// editor being built second; typing into either shows in the other.
TEST_F(PlayerEditWidgetsTest, AFieldBindsAsPanelControlThenAsEditorCopy) {
    DatOnePlayerTrack* t = player->AddTrack();
    ASSERT_NE(t, nullptr);
    PlayerReceiveParameter* speed = ParameterNamed(*t, "Play Speed");
    ASSERT_NE(speed, nullptr);
    auto* panel = PlayerEditorTEdit::CreateIntForParameter(editor, {.left = 10, .top = 10}, &t->PlaySpeed,
                                                           {.minimum = -999, .maximum = 999},
                                                           ChordsTEdit::kPlainValue, 0, speed, dialogs);
    QWidget remote(desk.get(), Qt::Window);
    // Raised only after the panel's field exists, since it concerns the next field made. That
    // field uses it up, as the check for 0 below shows, so it has to be raised again for each
    // further copy.
    desk->RemoteEditorBuilding = 1;
    auto* copy = PlayerEditorTEdit::CreateIntForParameter(&remote, {.left = 90, .top = 10}, &t->PlaySpeed,
                                                          {.minimum = -999, .maximum = 999},
                                                          ChordsTEdit::kPlainValue, 0, speed, dialogs);
    EXPECT_FALSE(panel->MadeForRemoteEditor);
    EXPECT_TRUE(copy->MadeForRemoteEditor);
    EXPECT_EQ(desk->RemoteEditorBuilding, 0);
    EXPECT_EQ(BoundControlsOf(*speed).panel, panel);
    EXPECT_EQ(BoundControlsOf(*speed).editor, copy);
    struct Case {
        PlayerEditorTEdit* typedInto;
        PlayerEditorTEdit* other;
        const char* text;
    };
    // Both directions are tried, with a different number each time, so a field that merely kept
    // its old text would be noticed. Both numbers lie within the limits of -999 to 999.
    for (const Case& c : {Case{panel, copy, "150"}, Case{copy, panel, "-20"}}) {
        SCOPED_TRACE(c.text);
        c.typedInto->TypeText(QString::fromUtf8(c.text));
        EXPECT_EQ(t->PlaySpeed.Load(), QString::fromUtf8(c.text).toInt());
        EXPECT_EQ(c.other->text(), QString::fromUtf8(c.text));
    }
}

// The copies of "Mute" and of the Mode buttons in a real-time control editor act through
// their twins on the panel; a Mode copy cannot be released.
TEST_F(PlayerEditWidgetsTest, AnEditorCopyActsThroughItsTwinOnThePanel) {
    EinSpurFeld* p = NewPanel();
    ASSERT_NE(p, nullptr);
    DatOnePlayerTrack& t = *p->Track();
    QWidget remote(desk.get(), Qt::Window);
    // NewPanel has already bound the panel's buttons to these parameters, so the ones made here
    // come second and become the editor copies. Making them first would turn the roles round.
    PlayerEditButton mute(&remote, StateRole::Switch, 0, 0, &t.Mute, 1, 40, "Mute", "Mute",
                          ParameterNamed(t, "Mute"));
    std::array<PlayerEditButton*, 3> modes{};
    for (size_t i = 0; i < 3; ++i) {
        const QString caption = QStringLiteral("Mode %1").arg(i + 1);
        modes[i] =
            new PlayerEditButton(&remote, ModeRole(i), 50 + 45 * static_cast<int>(i), 0, &t.ModeButtons[i], 2,
                                 45, caption, caption, t.Parameters[kFirstModeParameter + i].get());
        EXPECT_EQ(modes[i]->EditorCopy, 1);
        EXPECT_EQ(modes[i]->ModeNumber(), static_cast<int>(i) + 1);
    }
    EXPECT_TRUE(modes[0]->isChecked());

    QTest::mouseClick(&mute, Qt::LeftButton);
    EXPECT_EQ(t.Mute.Load(), 1);
    EXPECT_TRUE(p->MuteButton->isChecked());
    EXPECT_TRUE(p->MuteButton->font().bold());
    // The other direction: releasing the panel's button must also release the copy, with no slow
    // pass in between.
    QTest::mouseClick(p->MuteButton, Qt::LeftButton);
    EXPECT_FALSE(mute.isChecked());
    EXPECT_EQ(mute.text(), QStringLiteral("Mute"));

    QTest::mouseClick(modes[2], Qt::LeftButton);
    SlowPass();
    EXPECT_EQ(t.CurrentMode.Load(), 2);
    EXPECT_EQ(DownModes(*p), (std::array<bool, 3>{false, false, true}));
    EXPECT_FALSE(modes[0]->isChecked());
    // A checkable button would normally pop up on a second click. Here Mode 3 is already current,
    // so the copy and its twin both have to stay down, and the slow pass must not change the Mode
    // either.
    QTest::mouseClick(modes[2], Qt::LeftButton);
    EXPECT_TRUE(modes[2]->isChecked());
    EXPECT_TRUE(p->ModeButtons[2]->isChecked());
    SlowPass();
    EXPECT_EQ(t.CurrentMode.Load(), 2);
}

// The algorithm area's button: closing marks the track, lowers the panel by the area and
// posts the close; the caption always names the next click's action.
TEST_F(PlayerEditWidgetsTest, TheAlgorithmButtonClosesAndOpensTheArea) {
    EinSpurFeld* p = NewPanel();
    ASSERT_NE(p, nullptr);
    DatOnePlayerTrack& t = *p->Track();
    ASSERT_EQ(t.AlgorithmEditorOpen.Load(), 1);
    auto* box = new QWidget(p);
    auto* button = new EditPAKnopf(box, CommandRole::AlgorithmArea, 10, 10);
    EXPECT_EQ(button->text(), QStringLiteral("Close P.A-Edit"));
    EXPECT_EQ(button->width(), 82);
    if (p->AlgorithmArea == nullptr)
        p->AlgorithmArea = new EinPlayAlgEditFeld(p, 5, 150, p->width() - 15, 110);
    // Gives the panel a known height to measure from, after the area exists.
    p->resize(p->width(), 400);
    const int expanded = p->ExpandedHeight;

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(t.AlgorithmEditorOpen.Load(), 0);
    EXPECT_EQ(player->MarkedTrack, &t);
    // The two heights shrink by different amounts: the panel goes from 400 to 285, while
    // ExpandedHeight loses exactly the area's 110.
    EXPECT_EQ(p->height(), 400 - 115);
    EXPECT_EQ(p->ExpandedHeight, expanded - 110);
    EXPECT_EQ(button->text(), QStringLiteral("Open P.A-Edit"));
    // MarkedTrack stays set until the posted close is handled, so this has to run before the mark
    // can be expected to be gone.
    QApplication::processEvents();
    EXPECT_EQ(player->MarkedTrack, nullptr);  // the posted close was handled

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QStringLiteral("Close P.A-Edit"));
    // The caption is only shown: under another one the button still closes the area.
    button->setText(QStringLiteral("Something else"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(t.AlgorithmEditorOpen.Load(), 0);
    EXPECT_EQ(button->text(), QStringLiteral("Open P.A-Edit"));
}

// What a button does and whether it draws red follow its role; a caption is only shown, so
// a button captioned anew still does its part.
TEST_F(PlayerEditWidgetsTest, AButtonActsAndLooksByItsRoleWhateverItsCaption) {
    TracksWithPanels(2);
    ASSERT_NE(panels[1], nullptr);
    EinSpurFeld* p = panels[0];
    DatOnePlayerTrack& t = TrackOf(0);
    const auto recaption = [](PlayerEditButton* b, const char* caption) {
        // Both captions are replaced, because the button picks one of them by its state; with one
        // left alone, a click would bring the old text back.
        b->DownCaption = b->UpCaption = QString::fromLatin1(caption);
        b->setText(b->UpCaption);
    };

    recaption(p->SoloButton, "Alone");
    QTest::mouseClick(p->SoloButton, Qt::LeftButton);
    EXPECT_EQ(t.Solo.Load(), 1);
    EXPECT_EQ(TrackOf(1).Mute.Load(), 1);
    EXPECT_EQ(p->SoloButton->text(), QStringLiteral("Alone"));
    QTest::mouseClick(p->SoloButton, Qt::LeftButton);
    EXPECT_EQ(TrackOf(1).Mute.Load(), 0);

    recaption(p->ModeButtons[2], "Preset C");
    QTest::mouseClick(p->ModeButtons[2], Qt::LeftButton);
    SlowPass();
    EXPECT_EQ(t.CurrentMode.Load(), 2);
    EXPECT_EQ(DownModes(*p), (std::array<bool, 3>{false, false, true}));

    // The count is read just before the click, because the Player may hold a track besides the two
    // added here.
    const int tracks = player->TrackCount.Load();
    p->CopyButton->setText(QStringLiteral("Duplicate"));
    QTest::mouseClick(p->CopyButton, Qt::LeftButton);
    EXPECT_EQ(player->TrackCount.Load(), tracks + 1);

    struct Case {
        StateRole role;
        const char* caption;
        bool red;
    };
    // Captions and roles are crossed on purpose: "Mute" as an Option stays black, while "Anything"
    // as a Switch turns red and bold. A look chosen by the caption would fail these rows.
    const Case cases[] = {{StateRole::Switch, "Anything", true},
                          {StateRole::Switch, "Stop", true},
                          {StateRole::Option, "Mute", false},
                          {StateRole::Option, "Yes", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Declared before the button that points to it, so it outlives the button; a new flag for
        // each case also means every button starts up and one click sets it to 1.
        Relaxed<int32_t> flag{0};
        PlayerEditButton b(p->SoloButton->parentWidget(), c.role, 0, 0, &flag, 50, 40, c.caption, c.caption);
        QTest::mouseClick(&b, Qt::LeftButton);
        EXPECT_EQ(flag.Load(), 1);
        EXPECT_EQ(b.font().bold(), c.red);
        EXPECT_EQ(b.palette().color(QPalette::ButtonText), ToQColor(c.red ? kRed : kBlack));
    }
}

// Three voices with the melody voice B: row B is only its letter; row C's fields are its
// parameters' panel controls, and its range pair keeps the minimum below the maximum.
TEST_F(PlayerEditWidgetsTest, AVoiceRowHoldsItsControlsAndTheMelodyVoiceOnlyItsLetter) {
    EinSpurFeld* p = NewPanel();
    ASSERT_NE(p, nullptr);
    DatOnePlayerTrack& t = *p->Track();
    t.ChordsOn = 1;
    t.SetVoiceCount(3);
    // The melody voice is set before the rows are built, because a row decides during construction
    // whether it gets controls or just its letter.
    t.Rules->Edit([](AkkordProduktionsRegeln& r) { r.MelodyVoice = 1; });
    EinPlayerAkkordSpurFeld melody(p, 1, 0);
    EinPlayerAkkordSpurFeld row(p, 2, 60);
    EXPECT_EQ(melody.Letter, QStringLiteral("B"));
    EXPECT_EQ(melody.findChildren<QWidget*>().size(), 1);
    EXPECT_EQ(melody.SoloButton, nullptr);
    EXPECT_EQ(row.Letter, QStringLiteral("C"));
    EXPECT_EQ(row.geometry(), QRect(40, 60, 920, 52));
    ASSERT_NE(row.MaxRangeField, nullptr);
    // The indices are places in the voice's parameter list: 0 for the horizontal maximum, 3 for
    // the range minimum, 8 for Mute. Inserting a parameter earlier in that list shifts them, and
    // these checks must move along.
    const auto& voice = t.VoiceParameters[2]->Parameters;
    EXPECT_EQ(BoundControlsOf(*voice[0]).panel, row.MaxHorizontalField);
    EXPECT_EQ(BoundControlsOf(*voice[3]).panel, row.MinRangeField);
    EXPECT_EQ(BoundControlsOf(*voice[8]).panel, row.MuteButton);
    EXPECT_EQ(row.SoloButton->VoiceSolo, 1);
    for (const Meter* m : row.Meters) EXPECT_NE(m, nullptr);

    // The maximum is fixed first, so that 75 has something to collide with. The final 70 shows
    // that the refused minimum didn't push the maximum up, and 65 shows that the field still
    // accepts a fitting value afterwards.
    row.MaxRangeField->TypeText(QStringLiteral("70"));
    row.MinRangeField->TypeText(QStringLiteral("75"));  // above the maximum: refused
    row.MinRangeField->TypeText(QStringLiteral("65"));
    t.Rules->Inspect([](const AkkordProduktionsRegeln& r) {
        EXPECT_EQ(r.Voices[2].MaxRange.Load(), 70);
        EXPECT_EQ(r.Voices[2].MinRange.Load(), 65);
    });
    EineChordStimme strip(p, 3, &t, 0);
    EXPECT_EQ(strip.geometry(), QRect(168, 0, p->width() - 300, 24));
}

}  // namespace
}  // namespace zelvo::test
