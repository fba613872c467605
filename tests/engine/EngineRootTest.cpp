#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "EngineRoot.h"
#include "MidiDevices.h"
#include "MidiInOut.h"
#include "MidiMessages.h"
#include "SettingsFiles.h"
#include "TableStore.h"
#include "TempBaseFolder.h"

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

class EngineRootTest : public ::testing::Test {
protected:
    // The saved driver is the one the host lists; it starts when a test gives an engine.
    EngineRootTest() {
        fs::create_directories(base_ / "Accessories");
        WriteAsioString(base_ / "Accessories", "Card", dialogs_);
    }

    EngineRoot::Options Options(bool timer = false) {
        EngineRoot::Options o;
        o.clock = &clock_;
        o.notifier = &notifier_;
        o.dialogs = &dialogs_;
        o.devices = &devices_;
        o.base = base_;
        o.startEngineTimer = timer;
        o.listAudioDrivers = [] { return std::vector<std::string>{"Card"}; };
        return o;
    }

    TempBaseFolder folder_{"zelvo-root"};
    const fs::path base_ = folder_.Path();
    ManualClock clock_;
    QueueNotifier notifier_;
    ScriptedDialogs dialogs_;
    VirtualMidiDevices devices_{{"Zelvo2", "Keyboard"}, {"Zelvo2", "Synth"}};
};

TEST_F(EngineRootTest, StartUpReadsTheFoldersAndReportsWhatIsMissing) {
    struct Case {
        const char* savedInput;
        bool audioRuns;
        int problem;
    };
    for (Case c :
         {Case{"", true, 2}, Case{"Keyboard", true, 0}, Case{"Gone", false, 3}, Case{"Keyboard", false, 1}}) {
        if (*c.savedInput != '\0') {
            ASSERT_TRUE(WriteMidiString(base_ / "Accessories", c.savedInput, dialogs_));
        }
        EngineRoot::Options o = Options();
        o.startAudioDriver = [&](const std::string&, const EngineRoot::PrepareAudioStream&) {
            return c.audioRuns;
        };
        EngineRoot root(o);
        EXPECT_EQ(root.StartupProblem, c.problem) << c.savedInput << " " << c.audioRuns;
        EXPECT_EQ(root.Midi().MidiInputOpen(), c.problem < 2);
        EXPECT_TRUE(root.Midi().OutputOpen());             // output device 0 always
        EXPECT_EQ(root.Engine().Tables->TableCount(), 1);  // the default table
        EXPECT_EQ(root.Folders().RoomsAndTracks(), base_ / "RoomsAndTracks");
    }
}

// A fresh base folder gets every folder the program reads from and saves into; what a
// user already keeps there stays as it is, and a file standing where a folder belongs is
// left alone and named as the folder that could not be made.
TEST_F(EngineRootTest, StartUpMakesTheMissingFoldersAndKeepsWhatIsThere) {
    fs::create_directories(base_ / "RoomsAndTracks");
    std::ofstream(base_ / "RoomsAndTracks" / "Live.room") << "kept";
    std::ofstream(base_ / "Mastertracks") << "a file";
    {
        EngineRoot root(Options());
        EXPECT_EQ(root.Folders().MakeMissingFolders(), std::vector<fs::path>{base_ / "Mastertracks"});
    }
    for (const char* folder : {"Accessories", "Tables", "Tables/OriginalTablesProtected", "RoomsAndTracks"})
        EXPECT_TRUE(fs::is_directory(base_ / folder)) << folder;
    EXPECT_TRUE(fs::is_regular_file(base_ / "Mastertracks"));
    std::ifstream kept(base_ / "RoomsAndTracks" / "Live.room");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    fs::remove_all(base_);
    EXPECT_EQ(Paths(base_).MakeMissingFolders(), std::vector<fs::path>{});
    EXPECT_TRUE(fs::is_directory(base_ / "Mastertracks"));
}

TEST_F(EngineRootTest, WithoutAnAudioEngineOnlyMidiCounts) {
    ASSERT_TRUE(WriteMidiString(base_ / "Accessories", "Keyboard", dialogs_));
    EngineRoot root(Options());
    EXPECT_EQ(root.StartupProblem, 0);
}

// The audio callback never allocates: every block a module sums or copies into must be
// made for the driver's buffer before the driver's stream runs.
TEST_F(EngineRootTest, AStartingDriverSizesTheModulesAudioBlocksBeforeItsStreamRuns) {
    int frames = 64;
    MidiModul* watched = nullptr;
    std::vector<size_t> sizesAtStreamStart;
    EngineRoot::Options o = Options();
    o.startAudioDriver = [&](const std::string&, const EngineRoot::PrepareAudioStream& prepare) {
        prepare(AudioStreamFormat::FromDriver(frames, 44100.0));
        if (watched != nullptr)
            sizesAtStreamStart = {watched->mixBlock.size(), watched->auxiliary->mixBlock.size()};
        return true;
    };
    EngineRoot root(o);
    ZelvoEngine& engine = root.Engine();
    // An own module as the program's Modifier would be, sized with the Out module.
    engine.MakeOutModifier = [](ZelvoEngine& e) { return std::make_unique<MidiModul>(e); };
    auto* out = new MidiOutModul(engine);  // its own Modifier is in no module list
    engine.AddModule(out);
    EXPECT_EQ(out->mixBlock.size(), 128u);  // built while the driver runs
    EXPECT_EQ(out->auxiliary->workBuffer.size(), 128u);

    watched = out;
    frames = 256;
    root.StopAsioSession();
    ASSERT_TRUE(root.StartAsioSession("Another driver"));
    EXPECT_EQ(sizesAtStreamStart, (std::vector<size_t>{512, 512}));
    const AudioStreamFormat f = engine.StreamFormat();
    EXPECT_EQ(f, AudioStreamFormat::FromDriver(256, 44100.0));
    EXPECT_EQ(f.bufferDurationMs, 5);
}

// Start-up looks at the first 20 listed drivers and starts each one of the saved name in
// turn, stopping the one started before; the last start decides whether audio is missing.
TEST_F(EngineRootTest, StartUpStartsEveryListedDriverOfTheSavedNameInTurn) {
    struct Case {
        const char* what;
        std::vector<std::string> listed;
        std::vector<bool> results;  // of the starts, in order
        int stops;
        bool missing;
    };
    std::vector<std::string> twentyOthers(20, "Other");
    twentyOthers.push_back("Card");
    for (const Case& c : {Case{"one", {"Card"}, {true}, 0, false},
                          Case{"two of the name", {"Card", "Other", "Card"}, {true, true}, 1, false},
                          Case{"the later one fails", {"Card", "Card"}, {true, false}, 1, true},
                          Case{"the earlier one fails", {"Card", "Card"}, {false, true}, 0, false},
                          Case{"none of the name", {"Other"}, {}, 0, true},
                          Case{"only after 20 others", twentyOthers, {}, 0, true}}) {
        SCOPED_TRACE(c.what);
        size_t starts = 0;
        int stops = 0;
        EngineRoot::Options o = Options();
        o.listAudioDrivers = [&] { return c.listed; };
        o.startAudioDriver = [&](const std::string& name, const EngineRoot::PrepareAudioStream&) {
            EXPECT_EQ(name, "Card");
            return starts < c.results.size() && c.results[starts++];
        };
        o.stopAudioDriver = [&] { ++stops; };
        EngineRoot root(o);
        EXPECT_EQ(starts, c.results.size());
        EXPECT_EQ(stops, c.stops);
        EXPECT_EQ(root.StartupProblem & EngineRoot::kProblemAudioDriver, c.missing ? 1 : 0);
    }
}

// Deleting the room's In module stops the driver, and only the settings dialog starts one
// again; the mark that a driver was started stays, whatever happens later.
TEST_F(EngineRootTest, DeletingTheInModuleStopsTheDriverAndTheStartedMarkStays) {
    int stops = 0;
    bool startSucceeds = true;
    EngineRoot::Options o = Options();
    o.startAudioDriver = [&](const std::string&, const EngineRoot::PrepareAudioStream&) {
        return startSucceeds;
    };
    o.stopAudioDriver = [&] { ++stops; };
    EngineRoot root(o);
    ZelvoEngine& engine = root.Engine();
    ASSERT_TRUE(root.AsioDriverStarted);
    auto* in = new MidiInModul(engine);
    engine.AddModule(in);
    engine.DeleteModule(engine.NumberOf(in));
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(root.AsioDriverStarted);

    auto* out = new MidiOutModul(engine);  // opening the devices again starts no driver
    engine.AddModule(out);
    EXPECT_EQ(stops, 1);
    startSucceeds = false;
    EXPECT_FALSE(root.StartAsioSession("Card"));
    EXPECT_TRUE(root.AsioDriverStarted);
    root.StopAsioSession();
    EXPECT_TRUE(root.AsioDriverStarted);
}

// Shutdown stops the driver once the engine is shutting down and before the MIDI output
// closes, so no buffer runs while the notes end.
TEST_F(EngineRootTest, ShutdownStopsTheDriverWhileTheMidiOutputIsStillOpen) {
    std::vector<std::string> seen;
    EngineRoot* root = nullptr;
    EngineRoot::Options o = Options();
    o.startAudioDriver = [](const std::string&, const EngineRoot::PrepareAudioStream&) { return true; };
    o.stopAudioDriver = [&] {
        if (root == nullptr) return;
        const VirtualMidiOutput* port = devices_.LastOutput();
        seen.push_back(std::string(root->Engine().ShuttingDown.load() ? "shutting down" : "running") +
                       (port != nullptr && port->open ? ", output open" : ", output closed"));
    };
    auto owned = std::make_unique<EngineRoot>(o);
    root = owned.get();
    owned.reset();
    EXPECT_EQ(seen, std::vector<std::string>{"shutting down, output open"});
}

TEST_F(EngineRootTest, GlobalPrefsAreReadAtStartUp) {
    EngineSettings s;
    s.PitchbendRange = 12;
    s.NormalizeVolumeTo = 100;
    ASSERT_TRUE(WriteGlobalPrefs(base_ / "Accessories", s, dialogs_));
    EngineRoot root(Options());
    EXPECT_EQ(root.Engine().Settings.PitchbendRange.load(), 12);
    EXPECT_EQ(root.Engine().Settings.NormalizeVolumeTo.load(), 100);
}

// Each In or Out module opens the devices again; the saved gate survives that, with or
// without a running driver, so "Save Settings" never writes a default over it.
TEST_F(EngineRootTest, OpeningTheDevicesKeepsTheSavedGate) {
    EngineSettings saved;
    saved.AudioGate = 0.02;
    ASSERT_TRUE(WriteGlobalPrefs(base_ / "Accessories", saved, dialogs_));
    ASSERT_TRUE(WriteMidiString(base_ / "Accessories", "Keyboard", dialogs_));  // input opens
    for (const bool driverRuns : {false, true}) {
        SCOPED_TRACE(driverRuns ? "driver runs" : "no driver");
        EngineRoot::Options o = Options();
        o.startAudioDriver = [&](const std::string&, const EngineRoot::PrepareAudioStream&) {
            return driverRuns;
        };
        EngineRoot root(o);
        EngineSettings& s = root.Engine().Settings;
        EXPECT_EQ(s.AudioGate.load(), static_cast<double>(0.02f));  // the saved value wins at start-up

        root.Engine().AddModule(new MidiOutModul(root.Engine()));
        EXPECT_EQ(s.AudioGate.load(), static_cast<double>(0.02f));
        s.AudioGate = 0.5;
        root.Engine().AddModule(new MidiInModul(root.Engine()));
        EXPECT_EQ(s.AudioGate.load(), 0.5);
    }
}

TEST_F(EngineRootTest, ShutdownEndsSoundingNotesBeforeTheOutputClosesAndStopsTheTicks) {
    ASSERT_TRUE(WriteMidiString(base_ / "Accessories", "Keyboard", dialogs_));
    auto root = std::make_unique<EngineRoot>(Options(true));
    ZelvoEngine& engine = root->Engine();
    auto* in = new MidiInModul(engine);
    engine.AddModule(in);
    auto* out = new MidiOutModul(engine);
    engine.AddModule(out);
    MidiModul::ConnectOutput(in, out, kKindNotes, 0, 0);
    engine.SetActiveInModule(1);
    ASSERT_TRUE(devices_.Feed(NoteOn(1, 60, 100)));  // held at shutdown

    VirtualMidiOutput* port = devices_.LastOutput();
    ASSERT_NE(port, nullptr);
    root->Shutdown();
    EXPECT_FALSE(port->open);
    // The note's end, then on every channel the pedal up, All Sound Off and All Notes Off.
    std::vector<uint32_t> want = {NoteOn(1, 60, 100), NoteEnd(1, 60)};
    for (int ch = 1; ch <= 16; ++ch) {
        for (const int controller : {64, 120, 123}) want.push_back(Controller(ch, controller, 0));
    }
    EXPECT_EQ(port->sent, want);
    EXPECT_EQ(port->sentAfterClose, 0);
    EXPECT_TRUE(engine.ShuttingDown.load());
    root.reset();  // modules freed after the threads are gone (AddressSanitizer watches)
}

}  // namespace
}  // namespace zelvo::test
