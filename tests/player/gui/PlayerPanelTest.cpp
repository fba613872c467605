// The Player panel a user makes from the menu: its connectors, buttons and hints, wired with
// the mouse to a Listener and an Out module, its column of individual outputs, deleted; and
// a damaged Player image refused when a room is opened.
#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "ContrAssignFields.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "GUIListener.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "Knoepfe.h"
#include "LayoutFaults.h"
#include "ListenerTables.h"
#include "Meter.h"
#include "MidiMessages.h"
#include "ModulNameMemo.h"
#include "PlayerModuleTypes.h"
#include "PlayerReceiveParameter.h"
#include "RoomFixture.h"
#include "RoomImage.h"
#include "StandardLabel.h"
#include "Table.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

// A main window with the program's own types and the Listener's tables in its store.
class PlayerPanelTest : public RoomFixture {
protected:
    // The tables have to be in the store before the fixture starts the main window, so this order
    // matters to the derived fixture too.
    void SetUp() override {
        ASSERT_TRUE(SeedListenerTables(base));
        RoomFixture::SetUp();
    }
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}

    // The panel just made carries the highest number, which equals the module count. Null comes
    // back if that panel is not a Player, so the tests assert the result.
    GUIPlayer* NewPlayer() {
        Choose("Player");
        return dynamic_cast<GUIPlayer*>(desk->PanelOf(ModuleCount()));
    }
    // Searches the dialogs recorded since the list was last cleared for a part of their text, so
    // the exact wording around it does not matter.
    bool Shown(const std::string& text) const {
        return std::any_of(dialogs.shown.begin(), dialogs.shown.end(),
                           [&text](const auto& s) { return s.text.find(text) != std::string::npos; });
    }
};

// An empty hint is its heading, a blank line and NONE. With entries, NONE is replaced by one line
// for each. The texts are compared letter for letter, spelling and double blanks included.
const QString kNoParameters = QStringLiteral("REAL TIME CONTROLABLE PARAMETERS: \n\nNONE");
const QString kNoCurves =
    QStringLiteral("TRACKS SENDING CONTINOUS CONTROLLERS (VOL/PITCHBEND) WITH NOTES: \n\nNONE");
const QString kNoInfos = QStringLiteral("TRACKS SENDING PLAYER ALGORITHM INFOS: \n\nNONE");

TEST_F(PlayerPanelTest, TheMenuItemMakesANumberedPanelWithItsConnectorsButtonsAndHints) {
    GUIPlayer* p = NewPlayer();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->Engine(), nullptr);
    EXPECT_EQ(p->Engine()->type, kTypePlayer);
    EXPECT_EQ(p->ModuleName, QStringLiteral("Player 1"));
    EXPECT_EQ(p->NameMemo->toPlainText(), QStringLiteral("Player 1"));
    // The panel has no caption of its own; its name stands in the editable memo checked above.
    EXPECT_EQ(p->Caption(), QString());
    EXPECT_EQ(p->height(), 125);
    EXPECT_EQ(p->Color(), 22762u);
    // A Player has neither the general signal input nor the general mute button; notes come in
    // through ListenerInput and muting goes through ActiveButton. Code that handles panels in
    // general must expect null here.
    EXPECT_EQ(p->SignalInput, nullptr);
    EXPECT_EQ(p->MuteButton, nullptr);
    ASSERT_NE(p->DeleteButton, nullptr);
    EXPECT_TRUE(p->EditButton->isEnabled());
    EXPECT_EQ(p->MainOutput->OutputKind(), kKindNotes);
    EXPECT_EQ(p->MainOutput->LevelMeter()->Caption(), QStringLiteral("Midi-Nt.>>"));
    EXPECT_EQ(p->ControlOutput->text(), QStringLiteral("  PA.Info>"));
    EXPECT_EQ(p->ControlOutput->OutputKind(), kKindControl);
    EXPECT_EQ(p->ControlOutput->LevelMeter()->Caption(), QStringLiteral("PA.Info>"));
    EXPECT_EQ(p->AudioOutput->text(), QStringLiteral("Audio   >"));
    // Under the main output, ending where it ends, at the control input's first height, one
    // pixel narrower unless its caption needs more.
    EXPECT_EQ(p->AudioOutput->geometry().right(), p->MainOutput->geometry().right());
    EXPECT_EQ(p->AudioOutput->y(), p->ControlInput->y() - 19);
    EXPECT_GE(p->AudioOutput->width(), p->MainOutput->width() - 1);
    EXPECT_EQ(p->ControlInput->InputNumber(), kInputControl);
    EXPECT_EQ(p->ListenerInput->InputNumber(), kInputListener);
    EXPECT_EQ(p->ListenerInput->text(), QStringLiteral(">Listr."));
    EXPECT_EQ(p->IndivOutputsLabel->text(), QStringLiteral("Indiv. Outputs"));
    EXPECT_EQ(p->IndivOutputsLabel->y(), 125);  // below the panel until the first output
    EXPECT_EQ(p->ControlInput->toolTip(), kNoParameters);
    EXPECT_EQ(p->MainOutput->toolTip(), kNoCurves);
    EXPECT_EQ(p->ControlOutput->toolTip(), kNoInfos);
    // The engine keeps its own copy of the control input's hint as a std::string, and the two must
    // not drift apart.
    EXPECT_EQ(p->Engine()->RoomHint, kNoParameters.toStdString());
    // Pending layout and paint events are worked off first, so the faults are looked for in the
    // settled panel.
    QCoreApplication::processEvents();
    // The faults are joined into one string, so a failure prints the whole list instead of a
    // count.
    std::string faults;
    for (const std::string& f : LayoutFaults(*p)) faults += f + "\n";
    EXPECT_EQ(faults, "");

    EXPECT_EQ(p->ActiveButton->text(), QStringLiteral("Active"));
    QTest::mouseClick(p->ActiveButton, Qt::LeftButton);
    EXPECT_EQ(p->ActiveButton->text(), QStringLiteral("Muted"));
    EXPECT_EQ(p->Engine()->active.load(), 0);
    // "Global Active" switched by a controller shows when the engine says so.
    p->Engine()->active.store(1);
    // Storing the engine's value does not redraw the button by itself; this call makes the panel
    // read the state again.
    p->RemoteStateChanged();
    EXPECT_EQ(p->ActiveButton->text(), QStringLiteral("Active"));

    GUIPlayer* second = NewPlayer();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ModuleName, QStringLiteral("Player 2"));
}

TEST_F(PlayerPanelTest, TheHintsListAssignmentsCurveSendersAndInfoSendsAndFollowTheAssignmentFields) {
    GUIPlayer* p = NewPlayer();
    ASSERT_NE(p, nullptr);
    DatPlayer* player = p->Engine();
    DatOnePlayerTrack* track = player->Tracks[0];
    track->Name = "Bass";
    int speed = 100;
    auto parameter = std::make_unique<PlayerReceiveParameter>(
        &speed, ReceiveParameterSettings{
                    .name = "Play Speed", .channel = 0, .controller = 7, .maximum = 1000, .owner = player});
    // The plain pointer is taken before the move, since the unique_ptr is empty afterwards. The
    // track owns the parameter from then on.
    PlayerReceiveParameter* speedParameter = parameter.get();
    track->Parameters.push_back(std::move(parameter));
    // Only a parameter that is switched on is listed. Its channel 0 appears as "All" in the hint.
    speedParameter->on = 1;
    track->PbOn = 1;
    track->MidiChannel = 3;
    track->CurveController = 11;
    track->ChordsOn = 1;
    track->Rules->Edit([](AkkordProduktionsRegeln& r) {
        // Voice index 1 is shown as "Chord Track B", because the letters start at A for index 0.
        r.Voices[1].ControllersOn = 1;
        r.Voices[1].MidiChannel = 4;
        r.Voices[1].ControllerNumber = 12;
    });
    // Entry 1 is the send before a phrase repeat, entry 0 the one before every phrase.
    track->AlgorithmInfo[1].on = 1;
    track->AlgorithmInfo[1].channel = 5;
    track->AlgorithmInfo[1].controller = 20;
    track->AlgorithmInfo[1].value = 99;
    // A chord voice's parameter under control is listed after the tracks' own.
    PlayerReceiveParameter& transpose = *track->VoiceParameters[1]->Parameters[4];
    // The index is fixed by the order of the voice's parameters; this stops the test if another
    // parameter moves to place 4.
    ASSERT_EQ(transpose.name, "Transpose");
    transpose.channel = 6;
    transpose.controller = 22;
    transpose.on = 1;
    // One call renews the three hints: assignments on the control input, curve senders on the main
    // output, algorithm infos on the control output. The fields set above were written directly
    // and need it.
    p->UpdateHintInRoomAnsicht(player);
    EXPECT_EQ(p->ControlInput->toolTip().toStdString(),
              "REAL TIME CONTROLABLE PARAMETERS: \n\nBass  Play Speed       Chan: All  Contr. Nr.: 7"
              "\nBass  Chord Track B  Transpose       Chan: 6  Contr. Nr.: 22");
    EXPECT_EQ(player->RoomHint, p->ControlInput->toolTip().toStdString());
    // Switching the parameter off this way does not touch the hint. The line disappears with the
    // next renewal, which the channel field brings about below.
    transpose.on = 0;
    EXPECT_EQ(p->MainOutput->toolTip().toStdString(),
              "TRACKS SENDING CONTINOUS CONTROLLERS (VOL/PITCHBEND) WITH NOTES: \n"
              "\nBass  Maintrack Continous Controller:        Chan: 3  Contr. Nr.: 11"
              "\nBass  Chord Track B  Continous Controller:        Chan: 4  Contr. Nr.: 12");
    EXPECT_EQ(
        p->ControlOutput->toolTip().toStdString(),
        "TRACKS SENDING PLAYER ALGORITHM INFOS: \n"
        "\nBass  Lines - Send Controller Before Phrase Repeat       Chan: 5  Contr. Nr.: 20  Value: 99");

    // The channel field of the parameter's real-time control editor renews the room's hint.
    QWidget editor;
    ContrInKanalAssign* channel =
        ContrInKanalAssign::CreateForRemoteEditor(&editor, speedParameter, {.left = 0, .top = 0},
                                                  &speedParameter->channel, {.minimum = 0, .maximum = 16});
    // Setting the text stores the channel and renews the hint without a call to
    // UpdateHintInRoomAnsicht from the test.
    channel->setText(QStringLiteral("9"));
    EXPECT_EQ(p->ControlInput->toolTip().toStdString(),
              "REAL TIME CONTROLABLE PARAMETERS: \n\nBass  Play Speed       Chan: 9  Contr. Nr.: 7");
    // With the last parameter off, the next edit has to bring back NONE, although the new channel
    // 10 is stored in it.
    speedParameter->on = 0;
    channel->setText(QStringLiteral("10"));
    EXPECT_EQ(p->ControlInput->toolTip(), kNoParameters);
}

// The program starts with a "Play Speed" table of its own in the Tables folder.
class PlayerControlPanelTest : public PlayerPanelTest {
protected:
    void SetUp() override {
        Table speed;
        speed.name = "PT_P-Tr Play Speed";
        // The table is a straight line chosen to give easy numbers: input 60 gives 0, input 100
        // gives 200 and input 30 gives -150.
        for (int i = 0; i < kTableSize; ++i) speed.SetScaled(i, 5 * i - 300);
        std::filesystem::create_directories(base / "Tables");
        // The file must be there before the base SetUp starts the program. Its name matches the
        // table's own name, which the test later looks for on the parameter.
        ASSERT_TRUE(WriteTblFile(base / "Tables" / "PT_P-Tr Play Speed.tbl", speed, speed.name));
        PlayerPanelTest::SetUp();
    }
    // What the registrations retired is freed before the leak check at exit.
    void TearDown() override {
        PlayerPanelTest::TearDown();
        GracePeriod::Instance().Synchronize();
    }
};

// A track's "Play Speed" assigned on channel 2, controller 7, with the In module wired to
// the Player's control input by the mouse: the controller played into the In module sets
// the speed through the table, and the Player's hint lists the assignment.
TEST_F(PlayerControlPanelTest, AControllerThroughTheInModuleDrivesPlaySpeedAndTheHintListsIt) {
    Choose("Audio/Midi In");
    GUIModul* in = desk->PanelOf(ModuleCount());
    GUIPlayer* p = NewPlayer();
    ASSERT_NE(p, nullptr);
    in->move(2, 20);
    p->move(200, 20);
    DragWire(in->MainOutput, p->ControlInput);
    ASSERT_EQ(in->Module()->Wires().main.size(), 1u);
    // The wire is kept with the In module's main outputs; only the input number tells that it ends
    // at the control input.
    EXPECT_EQ(in->Module()->Wires().main[0].input, kInputControl);

    DatPlayer* player = p->Engine();
    DatOnePlayerTrack* track = player->Tracks[0];
    // Parameter 9 of a track is its "Play Speed", as the name in the hint below confirms.
    PlayerReceiveParameter* speed = track->Parameters[9].get();
    speed->controller = 7;
    player->SetRemoteRegistration(speed, true);  // the track's tables come with it
    ASSERT_EQ(speed->table.load()->name, "PT_P-Tr Play Speed");
    // The assignment row's channel field renews the hint.
    QWidget editor;
    ContrInKanalAssign* channel = ContrInKanalAssign::CreateForRemoteEditor(
        &editor, speed, {.left = 0, .top = 0}, &speed->channel, {.minimum = 0, .maximum = 16});
    // The channel is changed after the registration, and the test does not register again, so the
    // edit alone must make the Player listen on channel 2.
    channel->setText(QStringLiteral("2"));
    EXPECT_EQ(p->ControlInput->toolTip().toStdString(),
              "REAL TIME CONTROLABLE PARAMETERS: \n\nTrack 1  Play Speed       Chan: 2  Contr. Nr.: 7");
    EXPECT_EQ(player->RoomHint, p->ControlInput->toolTip().toStdString());

    // Value 100 passes through the table as 5 * 100 - 300 = 200.
    desk->Engine().MidiInCallback(Controller(2, 7, 100));
    EXPECT_EQ(track->PlaySpeed.Load(), 200);
    // If this message were taken, the table would give 5 * 30 - 300 = -150, so an unchanged 200
    // shows that the channel is respected.
    desk->Engine().MidiInCallback(Controller(1, 7, 30));  // another channel
    EXPECT_EQ(track->PlaySpeed.Load(), 200);
    // Resting on the control input shows the assignments, not the last input as other
    // modules' control inputs do.
    const QPoint at(2, 2);
    // The help event is built by hand, so the test need not wait for the pointer to rest.
    QHelpEvent help(QEvent::ToolTip, at, p->ControlInput->mapToGlobal(at));
    QApplication::sendEvent(p->ControlInput, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), player->RoomHint);
    // The tooltip is shared by the whole application and would otherwise stay up for the tests
    // that follow.
    QToolTip::hideText();
}

TEST_F(PlayerPanelTest, ARoomWiredWithTheMouseFromInThroughAListenerToAnOut) {
    Choose("Audio/Midi In");
    GUIModul* in = desk->PanelOf(ModuleCount());
    Choose("Listener");
    auto* listener = dynamic_cast<GUIListener*>(desk->PanelOf(ModuleCount()));
    GUIPlayer* p = NewPlayer();
    Choose("Audio/Midi Out");
    GUIModul* out = desk->PanelOf(ModuleCount());
    Choose("Listener");
    // The second Listener is made last and stays unwired until the end, where it tries to take an
    // input that is already in use.
    auto* other = dynamic_cast<GUIListener*>(desk->PanelOf(ModuleCount()));
    ASSERT_NE(listener, nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(other, nullptr);
    in->move(2, 20);
    listener->move(130, 20);
    other->move(130, 250);
    p->move(280, 60);
    out->move(450, 20);
    // Messages from building the room are dropped, so the check after the drags speaks of the
    // drags alone.
    dialogs.shown.clear();

    DragWire(in->MainOutput, listener->SignalInput);
    DragWire(listener->PlayerOutput, p->ListenerInput);
    DragWire(p->MainOutput, out->SignalInput);
    // Notes and audio go to the same input of the Out module but are kept in separate wire lists,
    // main and audio, with one entry each.
    DragWire(p->AudioOutput, out->SignalInput);
    // The streamed text is evaluated only when the check fails, so shown[0] is not read while the
    // list is empty.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    ASSERT_EQ(in->Module()->Wires().main.size(), 1u);
    ASSERT_EQ(listener->Module()->Wires().listenerToPlayer.size(), 1u);
    EXPECT_EQ(listener->Module()->Wires().listenerToPlayer[0].target, p->Module());
    // The wire from the Listener gives the Player its phrases; this pointer is how the engine
    // reaches them.
    EXPECT_NE(p->Engine()->Phrases(), nullptr);
    ASSERT_EQ(p->Module()->Wires().main.size(), 1u);
    EXPECT_EQ(p->Module()->Wires().main[0].target, out->Module());
    ASSERT_EQ(p->Module()->Wires().audio.size(), 1u);
    EXPECT_EQ(p->Module()->Wires().audio[0].target, out->Module());

    // A Player input takes a single Listener. The refusal must come with its message and leave no
    // half-made wire on the second Listener.
    DragWire(other->PlayerOutput, p->ListenerInput);
    EXPECT_TRUE(Shown("Only one Listener for each Player!"));
    EXPECT_TRUE(other->Module()->Wires().listenerToPlayer.empty());
}

// A level queued on an individual output shows on that output's meter, not on the
// Player's notes meter.
TEST_F(PlayerPanelTest, AnIndividualOutputShowsItsOwnLevel) {
    GUIPlayer* p = NewPlayer();
    ASSERT_NE(p, nullptr);
    // Outputs are numbered from 1 while the slots count from 0, so number 2 is IndivOutputs[1].
    p->OutputAdded(1, "Bass Mid.   ", kKindTrackFirst);
    p->OutputAdded(2, "Bass Aud.   ", kKindTrackLast);
    // Meter numbers of individual outputs follow kMeterIndividualFirst by slot, so + 1 addresses
    // the second output. The level shows once UpdateMeters has run.
    p->Module()->QueueMeter(kMeterIndividualFirst + 1, 90, desk->Engine().Now() + 100, 1);
    desk->UpdateMeters();
    EXPECT_EQ(p->IndivOutputs[1]->LevelMeter()->CurrentValue(), 90);
    EXPECT_EQ(p->IndivOutputs[0]->LevelMeter()->CurrentValue(), 0);
    EXPECT_EQ(p->MainOutput->LevelMeter()->CurrentValue(), 0);
}

TEST_F(PlayerPanelTest, IndividualOutputsGrowTheColumnAndAreWiredWithTheMouse) {
    GUIPlayer* p = NewPlayer();
    Choose("Audio/Midi Out");
    GUIModul* out = desk->PanelOf(ModuleCount());
    ASSERT_NE(p, nullptr);
    p->move(20, 20);
    out->move(300, 60);
    struct Case {
        const char* caption;
        int32_t kind;
        const char* hint;
    };
    // The kind decides the second half of the hint, and the caption without its ending gives the
    // source name: "Bass-B Aud.   " becomes "Bass-B, Audio".
    const Case cases[] = {
        {"Bass Mid.   ", kKindTrackFirst, "Individual Out - Source Track:\nBass, Midi Notes Only"},
        {"Bass Pb/Ct.   ", kKindTrackFirst + 1,
         "Individual Out - Source Track:\nBass, Midi Pitchbend + Controller"},
        {"Bass-B Aud.   ", kKindTrackLast, "Individual Out - Source Track:\nBass-B, Audio"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        p->OutputAdded(static_cast<int32_t>(i) + 1, cases[i].caption, cases[i].kind);
        EinzelAusgangPlayer* c = p->IndivOutputs[i];
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->text(), QString::fromLatin1(cases[i].caption));
        EXPECT_EQ(c->OutputKind(), cases[i].kind);
        EXPECT_EQ(c->SlotIndex(), static_cast<int>(i));
        EXPECT_EQ(c->toolTip(), QString::fromLatin1(cases[i].hint));
        // The first grows the panel by 20 and starts 2 below; each stands 15 below the last.
        EXPECT_EQ(c->y(), 145 + 2 - 6 + 15 * static_cast<int>(i));
        // The empty panel is 125 high and the first output adds 20 for the label, then 15 for each
        // output: 160, 175, 190. The outputs themselves stand at 141, 156 and 171.
        EXPECT_EQ(p->height(), 145 + 15 * static_cast<int>(i + 1));
        EXPECT_LE(c->geometry().bottom(), p->height());
    }
    EXPECT_GE(p->IndivOutputs[0]->y(), p->IndivOutputsLabel->geometry().bottom());
    // The number is again counted from 1. The channel is added as a line of its own below the
    // existing hint.
    p->OutputHintChanged(1, "3", "");
    EXPECT_EQ(p->IndivOutputs[0]->toolTip(),
              QStringLiteral("Individual Out - Source Track:\nBass, Midi Notes Only\nChannel: 3"));
    QCoreApplication::processEvents();
    std::string faults;
    for (const std::string& f : LayoutFaults(*p)) faults += f + "\n";
    EXPECT_EQ(faults, "");

    // The first output is left unwired on purpose, so a wire filed under the wrong slot shows up
    // as an entry in Individual(0).
    DragWire(p->IndivOutputs[1], out->SignalInput);
    DragWire(p->IndivOutputs[2], out->SignalInput);
    ASSERT_EQ(p->Module()->Wires().Individual(1).size(), 1u);
    EXPECT_EQ(p->Module()->Wires().Individual(1)[0].target, out->Module());
    ASSERT_EQ(p->Module()->Wires().Individual(2).size(), 1u);
    EXPECT_TRUE(p->Module()->Wires().Individual(0).empty());
    TSchnappschuss* room = desk->ActiveRoom;
    // grab() forces a paint of the wire area, and the painting fills the wire pairs read below.
    // Without it they could be out of date.
    room->PaintBox1()->grab();
    ASSERT_EQ(room->WirePairCount, 2);
    EXPECT_EQ(room->WirePairs[0].output, static_cast<const Ausgang*>(p->IndivOutputs[1]));
}

// The engine makes each output through the panel: the captions say what each carries, and
// saved numbers with gaps close up.
TEST_F(PlayerPanelTest, TheEngineMakesTrackAndVoiceOutputsInTheColumnAndClosesGapsInTheirNumbers) {
    GUIPlayer* p = NewPlayer();
    ASSERT_NE(p, nullptr);
    DatPlayer* player = p->Engine();
    int32_t midi = 0;
    // The arguments after the name choose the kind: a channel without controller gives notes, a
    // channel with controller gives curves, and -1 for both gives audio. The number assigned is
    // written through the pointer.
    player->CreateTrackOutputs("  Bass", 3, -1, &midi);
    int32_t curves = 0;
    int32_t audio = 0;
    int32_t voice = 0;
    player->CreateTrackOutputs("  Bass", 3, 11, &curves);
    player->CreateTrackOutputs("A Long Track Name", -1, -1, &audio);
    player->CreateVoiceOutputs("Bass-B", -1, -1, 1, &voice);
    EXPECT_EQ(std::vector<int32_t>({midi, curves, audio, voice}), std::vector<int32_t>({1, 2, 3, 4}));
    struct Expected {
        const char* caption;
        int32_t kind;
    };
    // Leading blanks of the name are dropped, and a long name is cut to nine characters and three
    // dots: "A Long Track Name" becomes "A Long Tr...".
    const Expected expected[] = {{"Bass Mid.   ", kKindTrackFirst},
                                 {"Bass Pb/Ct.   ", kKindTrackFirst + 1},
                                 {"A Long Tr... Aud.   ", kKindTrackLast},
                                 {"Bass-B Aud.   ", kKindTrackLast}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        ASSERT_NE(p->IndivOutputs[i], nullptr) << i;
        EXPECT_EQ(p->IndivOutputs[i]->text(), QString::fromLatin1(expected[i].caption));
        EXPECT_EQ(p->IndivOutputs[i]->OutputKind(), expected[i].kind);
        EXPECT_EQ(p->IndivOutputs[i]->y(), 141 + 15 * static_cast<int>(i));
    }
    // 125 for the panel, 20 for the label and 4 * 15 for the outputs make 205.
    EXPECT_EQ(p->height(), 125 + 20 + 4 * 15);

    GUIPlayer* second = NewPlayer();
    ASSERT_NE(second, nullptr);
    DatOnePlayerTrack* track = second->Engine()->Tracks[0];
    track->IndivMidi.on = 1;
    track->IndivMidi.number = 2;
    track->IndivAudio.on = 1;
    track->IndivAudio.number = 5;
    // The first argument is the highest saved number. Numbers 2 and 5 become 1 and 2: their order
    // is kept, the gaps are not.
    second->EinzelAusgaengeHerstellen(5, 0);
    EXPECT_EQ(second->IndivOutputCount, 2);
    EXPECT_EQ(track->IndivMidi.number.Load(), 1);
    EXPECT_EQ(track->IndivAudio.number.Load(), 2);

    // Outputs saved under one number are each made once.
    GUIPlayer* third = NewPlayer();
    ASSERT_NE(third, nullptr);
    DatOnePlayerTrack* same = third->Engine()->Tracks[0];
    for (IndivOutput* o : {&same->IndivMidi, &same->IndivPb, &same->IndivAudio}) {
        o->on = 1;
        o->number = 1;
    }
    // Three outputs that share number 1 must not fall together. They are told apart by kind and
    // numbered in the order notes, pitchbend, audio.
    third->EinzelAusgaengeHerstellen(3, 0);
    EXPECT_EQ(third->IndivOutputCount, 3);
    EXPECT_EQ(std::vector<int32_t>({same->IndivMidi.number, same->IndivPb.number, same->IndivAudio.number}),
              std::vector<int32_t>({1, 2, 3}));
}

TEST_F(PlayerPanelTest, The301stIndividualOutputIsRefusedAndTheRenumberingStopsAtTheTable) {
    GUIPlayer* p = NewPlayer();
    ASSERT_NE(p, nullptr);
    // Numbers run from 1 to 300 inclusive, which fills the table to its last slot.
    for (int32_t n = 1; n <= kMaxPlayerOutputs; ++n) p->OutputAdded(n, "T Mid.   ", kKindTrackFirst);
    EXPECT_EQ(p->IndivOutputCount, kMaxPlayerOutputs);
    const int height = p->height();
    dialogs.shown.clear();
    p->OutputAdded(kMaxPlayerOutputs + 1, "T Mid.   ", kKindTrackFirst);
    EXPECT_EQ(p->IndivOutputCount, kMaxPlayerOutputs);
    // A refused output must not grow the column either, or the panel would end in an empty strip.
    EXPECT_EQ(p->height(), height);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "A Player has at most 300 individual outputs.");
    // A counter read from a file may say anything: the loop ends at the table.
    p->EinzelAusgaengeHerstellen(INT32_MAX, 0);
    EXPECT_EQ(p->IndivOutputCount, kMaxPlayerOutputs);
}

TEST_F(PlayerPanelTest, DeletingAPlayerTakesItAndItsWiresAway) {
    Choose("Listener");
    auto* listener = dynamic_cast<GUIListener*>(desk->PanelOf(ModuleCount()));
    GUIPlayer* p = NewPlayer();
    ASSERT_NE(listener, nullptr);
    ASSERT_NE(p, nullptr);
    MidiModul::ConnectOutput(listener->Module(), p->Module(), kKindListenerToPlayer, kInputListener, 0);
    // The tag is read now because the panel may not be touched after the click; the engine is then
    // asked by number.
    const int tag = p->Tag();
    QTest::mouseClick(p->DeleteButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(desk->Engine().Module(tag), nullptr);
    // The wire belongs to the Listener, so it does not vanish with the Player by itself. Left
    // there, it would point at a module that is gone.
    EXPECT_TRUE(listener->Module()->Wires().listenerToPlayer.empty());
    EXPECT_EQ(desk->ModuleTypeCount(kTypePlayer), 0);
}

TEST_F(PlayerPanelTest, RoomsHoldingAPlayerAreSavedAndADamagedPlayerImageIsRefused) {
    GUIPlayer* p = NewPlayer();
    ASSERT_NE(p, nullptr);
    dialogs.shown.clear();
    const std::string file = RoomPath("Player.room");
    SaveAs(file);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    EXPECT_TRUE(std::filesystem::exists(file));

    // A room file whose Player image ends inside its global part is refused whole.
    RoomImage room;
    room.modules.resize(1);
    room.modules[0].type = kTypePlayer;
    // The image is just 8 bytes, which ends inside the first part of a Player's data; the message
    // below repeats that size.
    room.modules[0].image = ThruSaveImage{40, 40}.Write();
    const std::string stored = RoomPath("WithPlayer.room");
    WriteBytes(stored, RoomImageBytes(room));
    Choose("New Room (Ctr+N)");
    // The count is taken after the new room is made, so it is the state the failed opening has to
    // leave unchanged.
    const int modules = ModuleCount();
    Open(stored);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // The message counts modules from 1, so modules[0] is reported as module 1.
    EXPECT_NE(dialogs.shown[0].text.find("module 1 has a Player image of 8 bytes"), std::string::npos)
        << dialogs.shown[0].text;
    EXPECT_EQ(ModuleCount(), modules);
}

}  // namespace
}  // namespace zelvo::test
