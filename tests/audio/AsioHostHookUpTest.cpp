// The audio hooked into the engine root as the program does it, on stepping drivers: the
// root builds the audio engine, start-up starts the saved driver after the stream was
// prepared for it, the audio callback reaches the room's In module, a stream the engine
// cannot use leaves no driver running, deleting the In module stops the driver, and
// shutdown stops it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AudioHookUp.h"
#include "Clock.h"
#include "EngineRoot.h"
#include "GuiNotifier.h"
#include "MidiDevices.h"
#include "MidiInOut.h"
#include "SettingsFiles.h"
#include "SteppingDriverCatalog.h"
#include "TempBaseFolder.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

using Entry = SteppingDriverCatalog::Entry;

class AsioHostHookUpTest : public ::testing::Test {
protected:
    AsioHostHookUpTest() {
        folder_.SaveOwnMidiInput(dialogs_);
        WriteAsioString(folder_.Accessories(), "Card", dialogs_);
        Entry card{"Card"};
        card.setup.preferredSize = 128;
        card.setup.sampleRate = 44100.0;
        card.setup.inputTypes = {kSampleFloat32};
        card.setup.outputTypes = {kSampleFloat32, kSampleFloat32};
        catalog_.entries = {Entry{"Other"}, card};
    }

    std::unique_ptr<EngineRoot> Root() {
        EngineRoot::Options o;
        o.clock = &clock_;
        o.notifier = &notifier_;
        o.dialogs = &dialogs_;
        o.devices = &devices_;
        o.base = folder_.Path();
        o.startEngineTimer = false;
        hookUp_.Into(o);
        return std::make_unique<EngineRoot>(o);
    }

    ManualClock clock_;
    QueueNotifier notifier_;
    ScriptedDialogs dialogs_;
    VirtualMidiDevices devices_;
    TempBaseFolder folder_{"zelvo-hookup"};
    SteppingDriverCatalog catalog_;
    AudioHookUp hookUp_{catalog_};  // outlives every root of the test
};

TEST_F(AsioHostHookUpTest, StartUpStartsTheSavedDriverOnAStreamPreparedForIt) {
    auto root = Root();
    ZelvoEngine& engine = root->Engine();
    ASSERT_NE(hookUp_.Audio(), nullptr);
    EXPECT_EQ(engine.AudioOutput.load(), hookUp_.Audio());
    EXPECT_EQ(hookUp_.Host().State().audio, hookUp_.Audio());
    EXPECT_TRUE(root->AsioDriverStarted);
    EXPECT_EQ(root->StartupProblem, 0);
    EXPECT_EQ(root->AudioDriverNames(), (std::vector<std::string>{"Other", "Card"}));

    // Stream record, engine and modules made for the driver's stream before it ran.
    const Asio_IO_Info& stream = hookUp_.Audio()->Stream;
    EXPECT_EQ(stream.frames.load(), 128);
    EXPECT_EQ(stream.sampleRate.load(), 44100);
    EXPECT_EQ(stream.inputBlock.size(), 256u);
    EXPECT_EQ(stream.scratchBlock.size(), 128u);
    EXPECT_EQ(engine.StreamFormat(), AudioStreamFormat::FromDriver(128, 44100.0));

    auto* in = new MidiInModul(engine);
    engine.AddModule(in);
    engine.SetActiveInModule(engine.NumberOf(in));
    EXPECT_EQ(in->mixBlock.size(), 256u);
    SteppingAsioDriver* driver = catalog_.Open();
    ASSERT_NE(driver, nullptr);
    driver->SetInput(0, {0.25});
    const int32_t calls = engine.AudioCallCounter.load();
    driver->Step(4);
    EXPECT_EQ(engine.AudioCallCounter.load(), calls + 4);
    EXPECT_FLOAT_EQ(in->inputLevel.load(), 0.25f);  // the input reached the room's In module

    // Deleting the In module stops the driver; nothing starts it again but the dialog.
    engine.DeleteModule(engine.NumberOf(in));
    EXPECT_EQ(catalog_.Open(), nullptr);
    EXPECT_FALSE(hookUp_.Host().StreamRunning());
    EXPECT_TRUE(root->AsioDriverStarted);
    engine.AddModule(new MidiOutModul(engine));
    EXPECT_EQ(catalog_.Open(), nullptr);
    ASSERT_TRUE(root->StartAsioSession("Card"));
    EXPECT_NE(catalog_.Open(), nullptr);
}

// A driver whose buffers the audio engine cannot use does not count as started.

// The audio gate saved in "Global.Prefs" is the stream's gate from the first call on.
TEST_F(AsioHostHookUpTest, TheSavedAudioGateGatesTheInputLevel) {
    EngineSettings saved;
    saved.AudioGate = 0.5;
    ASSERT_TRUE(WriteGlobalPrefs(folder_.Accessories(), saved, dialogs_));
    auto root = Root();
    EXPECT_FLOAT_EQ(hookUp_.Audio()->Stream.inputGate.load(), 0.5f);
    ZelvoEngine& engine = root->Engine();
    auto* in = new MidiInModul(engine);
    engine.AddModule(in);
    engine.SetActiveInModule(engine.NumberOf(in));
    catalog_.Open()->SetInput(0, {0.25});
    catalog_.Open()->Step();
    EXPECT_EQ(in->inputLevel.load(), 0.0f);
}
TEST_F(AsioHostHookUpTest, ADriverWithAnUnusableBufferSizeDoesNotStart) {
    catalog_.entries[1].setup.preferredSize = 1 << 20;
    catalog_.entries[1].setup.maximumSize = 1 << 20;
    auto root = Root();
    EXPECT_FALSE(root->AsioDriverStarted);
    EXPECT_EQ(root->StartupProblem & EngineRoot::kProblemAudioDriver, EngineRoot::kProblemAudioDriver);
    EXPECT_EQ(catalog_.Open(), nullptr);
    EXPECT_EQ(catalog_.log.back(), "Card: released");
}

// Shutdown stops the driver while the MIDI output is still open, then lets the audio
// engine go before the engine itself.
TEST_F(AsioHostHookUpTest, ShutdownStopsTheDriverThenLetsTheAudioEngineGo) {
    auto root = Root();
    ASSERT_NE(catalog_.Open(), nullptr);
    const VirtualMidiOutput* port = devices_.LastOutput();
    ASSERT_NE(port, nullptr);
    root->Shutdown();
    EXPECT_EQ(catalog_.Open(), nullptr);
    EXPECT_FALSE(port->open);
    const std::vector<std::string>& log = catalog_.log;
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"Card: Stop", "Card: DisposeBuffers", "Card: released"}));
    root.reset();
    EXPECT_FALSE(hookUp_.Host().StreamRunning());
}

}  // namespace
}  // namespace zelvo::test
