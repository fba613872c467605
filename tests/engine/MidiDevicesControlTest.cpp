#include "MidiDevicesControl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "MidiInOut.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

struct DevicesFixture : EngineFixture {
    VirtualMidiDevices devices{{"Zelvo2", "Keys", "Pads"}, {"Zelvo2", "Synth"}};
    std::optional<MidiDevicesControl> control;

    explicit DevicesFixture(const std::string& saved = "Pads") {
        control.emplace(*engine, devices);
        control->MidiInDeviceName = saved;
    }
    ~DevicesFixture() { control.reset(); }
    uint32_t LastSent() {
        auto* o = devices.LastOutput();
        return o != nullptr && !o->sent.empty() ? o->sent.back() : 0;
    }
};

struct InputCase {
    std::vector<std::string> inputs;
    std::string saved;
    int opened;  // -1: none
};

TEST(MidiDevicesControl, OpensTheFirstOfTwentyInputsThatCarriesTheSavedName) {
    const std::string x33(33, 'x');
    std::vector<std::string> many;
    many.reserve(25);
    for (int i = 0; i < 25; ++i) many.push_back("Port " + std::to_string(i));
    const InputCase cases[] = {
        {{"Zelvo2", "Keys", "Pads"}, "Pads", 2},
        {{"Zelvo2", "Keys", "Keys"}, "Keys", 1},
        {many, "Port 19", 19},
        {many, "Port 20", -1},  // the 21st is never looked at
        {many, "Pads", -1},
        {{}, "Pads", -1},
        {{"Zelvo2", x33 + " tail"}, x33 + " other", 1},  // saved names hold 33 characters
        {{"Zelvo2", x33}, x33.substr(0, 32), -1},
    };
    for (const auto& c : cases) {
        DevicesFixture f(c.saved);
        f.devices.inputNames = c.inputs;
        f.control->OpenMidiDevices();
        SCOPED_TRACE(c.saved);
        EXPECT_EQ(f.devices.openInput, c.opened);
        EXPECT_EQ(f.control->MidiInputOpen(), c.opened >= 0);
        EXPECT_EQ(f.control->StartupProblem, c.opened >= 0 ? 0 : 2);
        EXPECT_EQ(f.control->OutputDevice(), 0);
    }
}

TEST(MidiDevicesControl, InputTravelsThroughTheRoomToOutputDeviceZero) {
    DevicesFixture f;
    auto* in = f.Add<MidiInModul>();
    auto* thru = f.Add<MidiThruModul>();
    auto* out = f.Add<MidiOutModul>();
    f.Wire(in, thru);
    f.Wire(thru, out);
    f.engine->SetActiveInModule(f.engine->NumberOf(in));
    ASSERT_TRUE(f.devices.Feed(NoteOn(3, 60, 100)));
    ASSERT_NE(f.devices.LastOutput(), nullptr);
    EXPECT_EQ(f.devices.LastOutput()->index, 0);
    EXPECT_EQ(f.LastSent(), NoteOn(3, 60, 100));
    EXPECT_EQ(f.devices.OpenOutputCount(), 1);
}

// Each new module opens the devices again while no input is open; the output must not
// be opened a second time beside the first.
TEST(MidiDevicesControl, OpeningAgainWithoutInputKeepsOneOutput) {
    DevicesFixture f("Missing");
    f.Add<MidiOutModul>();
    f.Add<MidiOutModul>();
    f.Add<MidiInModul>();
    EXPECT_EQ(f.devices.outputs.size(), 1u);
    EXPECT_EQ(f.devices.OpenOutputCount(), 1);
    EXPECT_FALSE(f.control->MidiInputOpen());
    EXPECT_EQ(f.control->StartupProblem, 2);
}

TEST(MidiDevicesControl, AChosenOutputReplacesTheOpenOneWhichIsClosedAfter) {
    DevicesFixture f;
    f.control->OpenMidiDevices();
    VirtualMidiOutput* first = f.devices.LastOutput();
    ASSERT_TRUE(f.control->SelectOutputDevice(1));
    EXPECT_FALSE(first->open);
    EXPECT_FALSE(first->reset);  // notes sounding on the old device are left sounding
    EXPECT_EQ(f.devices.OpenOutputCount(), 1);
    f.engine->OutputSchedule.SendDirect(Controller(1, 7, 90));
    EXPECT_TRUE(first->sent.empty());
    EXPECT_EQ(f.devices.LastOutput()->index, 1);
    EXPECT_EQ(f.LastSent(), Controller(1, 7, 90));

    // A device that is not there leaves the open one in use.
    EXPECT_FALSE(f.control->SelectOutputDevice(5));
    EXPECT_EQ(f.control->OutputDevice(), 1);
    EXPECT_EQ(f.devices.OpenOutputCount(), 1);
}

// Other programs' ports come and go between the moment a list is read and a choice from
// it: the entry's name decides, never its old position.
TEST(MidiDevicesControl, AChosenOutputIsTheDeviceItsEntryNamesWhileTheListChanges) {
    DevicesFixture f;
    f.devices.outputNames = {"Zelvo2", "Synth A", "Synth B"};
    f.control->OpenMidiDevices();
    ASSERT_TRUE(f.control->SelectOutputDevice(1));
    VirtualMidiOutput* synthA = f.devices.LastOutput();
    ASSERT_EQ(synthA->name, "Synth A");

    // A client came before "Synth A": position 1 now means it, not the open device.
    f.devices.outputNames = {"Zelvo2", "Late", "Synth A", "Synth B"};
    ASSERT_TRUE(f.control->SelectOutputDevice(1));
    EXPECT_EQ(f.devices.LastOutput()->name, "Late");
    EXPECT_FALSE(synthA->open);
    ASSERT_TRUE(f.control->SelectOutputDevice("Synth B", 0));
    EXPECT_EQ(f.devices.LastOutput()->name, "Synth B");
    EXPECT_EQ(f.control->OutputDevice(), 3);

    // Choosing the open device again, wherever it stands now, opens it anew: it may have
    // gone away and come back, and only a new port reaches it then.
    VirtualMidiOutput* synthB = f.devices.LastOutput();
    f.devices.outputNames = {"Zelvo2", "Synth B"};
    ASSERT_TRUE(f.control->SelectOutputDevice("Synth B", 0));
    EXPECT_NE(f.devices.LastOutput(), synthB);
    EXPECT_EQ(f.devices.LastOutput()->name, "Synth B");
    EXPECT_FALSE(synthB->open);
    EXPECT_EQ(f.devices.OpenOutputCount(), 1);
    EXPECT_EQ(f.control->OutputDevice(), 1);
    const size_t opened = f.devices.outputs.size();

    // A device that went away is a failed choice; the open one stays in use.
    EXPECT_FALSE(f.control->SelectOutputDevice("Synth A", 0));
    EXPECT_FALSE(f.control->SelectOutputDevice("Synth B", 1));
    EXPECT_EQ(f.devices.outputs.size(), opened);
    EXPECT_TRUE(f.devices.LastOutput()->open);
    f.engine->OutputSchedule.SendDirect(Controller(1, 7, 90));
    EXPECT_EQ(f.LastSent(), Controller(1, 7, 90));
}

// A device that went away while a note sounded and is chosen again: the note-off reaches
// it through the new port, and the old port is closed without a reset that would have
// nowhere to go.
TEST(MidiDevicesControl, ADeviceChosenAgainIsReopenedAndEndsTheNotesItWasPlaying) {
    DevicesFixture f;
    auto* in = f.Add<MidiInModul>();
    auto* out = f.Add<MidiOutModul>();
    f.Wire(in, out);
    f.engine->SetActiveInModule(f.engine->NumberOf(in));
    ASSERT_TRUE(f.control->SelectOutputDevice("Synth", 0));
    VirtualMidiOutput* before = f.devices.LastOutput();
    const uint32_t on = NoteOn(2, 64, 90);
    ASSERT_TRUE(f.devices.Feed(on));
    ASSERT_EQ(before->sent, std::vector<uint32_t>{on});

    f.devices.outputNames = {"Zelvo2"};  // unplugged
    EXPECT_FALSE(f.control->SelectOutputDevice("Synth", 0));
    EXPECT_EQ(f.devices.LastOutput(), before);
    f.devices.outputNames = {"Zelvo2", "Synth"};  // back
    ASSERT_TRUE(f.control->SelectOutputDevice("Synth", 0));
    VirtualMidiOutput* after = f.devices.LastOutput();
    ASSERT_NE(after, before);
    EXPECT_FALSE(before->open);
    EXPECT_FALSE(before->reset);
    ASSERT_TRUE(f.devices.Feed(NoteOff(2, 64)));
    EXPECT_EQ(after->sent, std::vector<uint32_t>{NoteEnd(2, 64)});
    EXPECT_EQ(f.devices.OpenOutputCount(), 1);
}

TEST(MidiDevicesControl, IdenticalDevicesAreToldApartByTheirOrderAmongEqualNames) {
    DevicesFixture f;
    f.devices.outputNames = {"Zelvo2", "Keys", "Pads", "Keys"};
    EXPECT_EQ(MidiDevicesControl::Occurrence(f.devices.outputNames, 1), 0);
    EXPECT_EQ(MidiDevicesControl::Occurrence(f.devices.outputNames, 3), 1);
    EXPECT_EQ(MidiDevicesControl::Occurrence(f.devices.outputNames, 2), 0);
    ASSERT_TRUE(f.control->SelectOutputDevice("Keys", 1));
    EXPECT_EQ(f.devices.LastOutput()->index, 3);
    ASSERT_TRUE(f.control->SelectOutputDevice("Keys", 0));
    EXPECT_EQ(f.devices.LastOutput()->index, 1);
    EXPECT_FALSE(f.control->SelectOutputDevice("Keys", 2));
    EXPECT_EQ(f.control->OutputDevice(), 1);
}

// What a closing output hears last: the ends of the notes still sounding, then on every
// channel the pedal up, All Sound Off and All Notes Off.
std::vector<uint32_t> Released(std::vector<uint32_t> noteEnds) {
    for (int ch = 1; ch <= 16; ++ch) {
        for (const int controller : {64, 120, 123}) noteEnds.push_back(Controller(ch, controller, 0));
    }
    return noteEnds;
}

// Deleting an In module while no input is open leaves the Out modules playing; the
// shutdown closes what is open then.
TEST(MidiDevicesControl, ClosingWithoutAnOpenInputLeavesTheOutputPlaying) {
    DevicesFixture f("Missing");
    auto* in = f.Add<MidiInModul>();
    auto* out = f.Add<MidiOutModul>();
    ASSERT_FALSE(f.control->MidiInputOpen());
    VirtualMidiOutput* port = f.devices.LastOutput();
    ASSERT_NE(port, nullptr);

    f.engine->DeleteModule(f.engine->NumberOf(in));
    EXPECT_TRUE(f.control->OutputOpen());
    EXPECT_TRUE(port->open);
    MidiChannelMessage note(f.clock.EngineTick(), kNoteOn, 1, 60, 100, kOpenLength);
    out->Receive(&note);
    EXPECT_EQ(port->sent, std::vector<uint32_t>{NoteOn(1, 60, 100)});

    port->sent.clear();
    f.control->CloseAllDevices();
    EXPECT_EQ(port->sent, Released({NoteEnd(1, 60)}));
    EXPECT_FALSE(port->open);
    EXPECT_TRUE(port->reset);
    f.engine->OutputSchedule.SendDirect(NoteOn(1, 60, 1));  // goes nowhere
    EXPECT_EQ(port->sentAfterClose, 0);
    f.control->CloseAllDevices();  // nothing left to close
    EXPECT_EQ(f.devices.outputCloses, 1);
}

TEST(MidiDevicesControl, DeletingTheInModuleClosesBothUntilTheNextInOrOutModule) {
    DevicesFixture f;
    auto* in = f.Add<MidiInModul>();
    f.engine->SetActiveInModule(f.engine->NumberOf(in));
    ASSERT_TRUE(f.control->MidiInputOpen());
    f.engine->DeleteModule(f.engine->NumberOf(in));
    EXPECT_FALSE(f.control->MidiInputOpen());
    EXPECT_FALSE(f.control->OutputOpen());
    EXPECT_EQ(f.devices.OpenOutputCount(), 0);
    EXPECT_FALSE(f.devices.Feed(NoteOn(1, 60, 100)));

    f.Add<MidiOutModul>();
    EXPECT_TRUE(f.control->MidiInputOpen());
    EXPECT_EQ(f.devices.openInput, 2);
    EXPECT_EQ(f.devices.OpenOutputCount(), 1);
}

// Under a held pedal a note would ring on after its note-off, and the synthesizer's pedal
// would stay down.
TEST(MidiDevicesControl, DeletingTheInModuleEndsItsNotesAndReleasesThePedalBeforeTheOutputCloses) {
    DevicesFixture f;
    auto* in = f.Add<MidiInModul>();
    auto* out = f.Add<MidiOutModul>();
    f.Wire(in, out);
    f.engine->SetActiveInModule(f.engine->NumberOf(in));
    VirtualMidiOutput* port = f.devices.LastOutput();
    ASSERT_TRUE(f.devices.Feed(Controller(1, 64, 127)));
    ASSERT_TRUE(f.devices.Feed(NoteOn(1, 60, 100)));
    port->sent.clear();

    f.engine->DeleteModule(f.engine->NumberOf(in));
    EXPECT_EQ(port->sent, Released({NoteEnd(1, 60)}));
    EXPECT_FALSE(port->open);
    // The key can never be released now: it is held no more and its entry is free.
    EXPECT_EQ(f.engine->HeldInputNotes.load(), 0);
    EXPECT_EQ(f.engine->OutputSchedule.NoteOff(1, 60), -1);
}

// Keys held on an input that is left can never be released: their notes end at once. The
// same device chosen again keeps them, since their releases still come.
TEST(MidiDevicesControl, ChoosingAnotherInputEndsTheNotesOfKeysHeldOnTheOldOne) {
    for (const bool same : {false, true}) {
        SCOPED_TRACE(same ? "the same device" : "another device");
        DevicesFixture f;
        auto* in = f.Add<MidiInModul>();
        auto* out = f.Add<MidiOutModul>();
        f.Wire(in, out);
        f.engine->SetActiveInModule(f.engine->NumberOf(in));
        ASSERT_EQ(f.devices.openInput, 2);
        ASSERT_TRUE(f.devices.Feed(NoteOn(1, 60, 100)));
        VirtualMidiOutput* port = f.devices.LastOutput();

        ASSERT_TRUE(f.control->SelectInputDevice(same ? "Pads" : "Keys"));
        EXPECT_EQ(f.engine->HeldInputNotes.load(), same ? 1 : 0);
        if (same) {
            EXPECT_EQ(port->sent.size(), 1u);
            ASSERT_TRUE(f.devices.Feed(NoteOff(1, 60)));
        }
        EXPECT_EQ(port->sent, (std::vector<uint32_t>{NoteOn(1, 60, 100), NoteEnd(1, 60)}));
        EXPECT_EQ(f.engine->OutputSchedule.NoteOff(1, 60), -1);
        EXPECT_EQ(f.engine->HeldInputNotes.load(), 0);
    }
}

TEST(MidiDevicesControl, WithoutAnyOutputTheInputStillOpensAndNothingIsSent) {
    DevicesFixture f;
    f.devices.refuseOutputs = true;
    f.control->OpenMidiDevices();
    EXPECT_FALSE(f.control->OutputOpen());
    EXPECT_TRUE(f.control->MidiInputOpen());
    f.engine->OutputSchedule.SendDirect(NoteOn(1, 60, 1));
    f.control->CloseMidiDevices();
    EXPECT_EQ(f.devices.inputCloses, 1);
}

// The device says how long each message waited before its thread took it; the room sees
// that wait while the message is delivered, and only then.
TEST(MidiDevicesControl, TheWaitAtTheDeviceGoesWithTheMessageItsThreadDelivers) {
    struct WaitProbe : ProbeModule {
        using ProbeModule::ProbeModule;
        void Receive(MidiChannelMessage* e) override {
            waits.push_back(ZelvoEngine::InputWaitMicros());
            ProbeModule::Receive(e);
        }
        std::vector<int64_t> waits;
    };
    DevicesFixture f;
    auto* in = f.Add<MidiInModul>();
    auto* probe = f.Add<WaitProbe>();
    f.Wire(in, probe);
    f.engine->SetActiveInModule(f.engine->NumberOf(in));
    ASSERT_TRUE(f.devices.Feed(NoteOn(1, 60, 100), 30'000));
    ASSERT_TRUE(f.devices.Feed(NoteOff(1, 60)));
    ASSERT_TRUE(f.devices.Feed(NoteOn(1, 62, 100), -5));
    EXPECT_EQ(probe->waits, (std::vector<int64_t>{30'000, 0, 0}));
    EXPECT_EQ(ZelvoEngine::InputWaitMicros(), 0);
}

// Notes that went on without their chord are said on stderr as lost input is: when a device
// list is next read and when the program ends, once for each new count.
TEST(MidiDevicesControl, NotesLeftWithoutTheirChordAreReportedWhenAListIsReadAndAtTheEnd) {
    DevicesFixture f;
    const std::string said = "notes went on without their chord so far";
    testing::internal::CaptureStderr();
    f.control->InputNames();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "none left out";
    f.engine->ChordsLeftOut = 3;
    testing::internal::CaptureStderr();
    f.control->InputNames();
    f.control->OutputNames();
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Zelvo2: 3 " + said), std::string::npos) << out;
    EXPECT_EQ(out.find(said), out.rfind(said)) << "once: " << out;
    f.engine->ChordsLeftOut = 5;
    testing::internal::CaptureStderr();
    f.control.reset();
    out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Zelvo2: 5 " + said), std::string::npos) << out;
}

}  // namespace
}  // namespace zelvo::test
