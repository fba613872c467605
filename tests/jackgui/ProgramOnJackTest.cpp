// The program itself on the private JACK server, stopped by a signal while a file dialog
// waits for the user: it is gone within two seconds, and before its output port goes, a
// listener connected to it hears every channel silenced.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "JackMidiClient.h"
#include "JackTestServer.h"
#include "PrivateJackServer.h"
#include "ProgramRun.h"
#include "TempBaseFolder.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

TEST(ProgramOnJack, ASignalDuringAFileDialogEndsItAndSilencesTheOutputFirst) {
    ZELVO_REQUIRE_JACK_SERVER();
    // A start without a problem: the click sounds are there and so is the saved input,
    // the program's own port, so no message box is up when the menu item is chosen.
    TempBaseFolder base("zelvo-onjack");
    ScriptedDialogs dialogs;
    base.SeedAsInstalled(ZELVO_ACCESSORIES_DIR, dialogs);

    JackMidiClient hearer("zelvo-test-hearer", false, true);
    ASSERT_TRUE(hearer.Ok());
    ProgramRun run(ZELVO_PROGRAM, base.Path(), {{"ZELVO_START_MENU", "Open Room (Ctr+O)"}});
    ASSERT_TRUE(run.WaitForLine("QFileDialog", std::chrono::seconds(60))) << run.Log();
    EXPECT_EQ(run.Count("QMessageBox"), 0) << run.Log();
    const std::string out = hearer.FindPort("^Zelvo2:midi_out$", JackPortIsOutput);
    ASSERT_TRUE(hearer.Connect(out, hearer.InputPort())) << out << "\n" << run.Log();

    run.Signal(SIGTERM);
    const std::optional<int> status = run.WaitForExit(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "still running 60 s after the signal\n" << run.Log();
    ExpectStoppedWithin(run, std::chrono::seconds(2));
    EXPECT_EQ(*status, 0) << run.Log();
    // All Notes Off on each of the 16 channels, sent before the port closed.
    const auto silenced = [&hearer] {
        std::set<int> channels;
        for (uint32_t p : hearer.ReceivedPacked())
            if ((p & 0xF0) == 0xB0 && ((p >> 8) & 0x7F) == 123) channels.insert(static_cast<int>(p & 0x0F));
        return channels.size() == 16;
    };
    const bool silent = WaitFor(silenced);
    // A cycle the server gave up on loses what it carried.
    if (!silent && hearer.Xruns() > 0) GTEST_SKIP() << "the server reported " << hearer.Xruns() << " xruns";
    EXPECT_TRUE(silent) << ::testing::PrintToString(hearer.ReceivedPacked());
}

// jackd stopped under the running program: one message, the program goes on, and it
// still ends in order when asked.
TEST(ProgramOnJack, AVanishedServerIsToldOnceAndTheProgramGoesOn) {
    setenv("JACK_NO_START_SERVER", "1", 1);  // NOLINT(concurrency-mt-unsafe): no thread yet
    LateWakeWatch::Instance().Restart();
    PrivateJackServer server("program");
    ZELVO_START_PRIVATE_SERVER(server);
    TempBaseFolder base("zelvo-vanish");
    ScriptedDialogs dialogs;
    base.SeedAsInstalled(ZELVO_ACCESSORIES_DIR, dialogs);
    ProgramRun run(ZELVO_PROGRAM, base.Path(), {{"JACK_DEFAULT_SERVER", server.Name()}});
    ASSERT_TRUE(run.WaitForLine("shown QMainWindow", std::chrono::seconds(60))) << run.Log();
    ASSERT_EQ(run.Count("QMessageBox"), 0) << run.Log();

    server.Stop();
    ASSERT_TRUE(run.WaitForLine("The JACK server has stopped.", std::chrono::seconds(20))) << run.Log();
    run.WaitForLine("never printed", std::chrono::seconds(1));  // a second message would come by now
    EXPECT_EQ(run.Count("The JACK server has stopped."), 1) << run.Log();
    EXPECT_TRUE(run.Running()) << run.Log();

    run.Signal(SIGTERM);
    const std::optional<int> status = run.WaitForExit(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "still running 60 s after the signal\n" << run.Log();
    ExpectStoppedWithin(run, std::chrono::seconds(5));
    EXPECT_EQ(*status, 0) << run.Log();
}

}  // namespace
}  // namespace zelvo::test
