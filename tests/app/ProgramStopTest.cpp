// The program itself, stopped by SIGINT, SIGTERM or SIGHUP at the moments a user may be
// looking at something: a start-up message box, the message of the first paint, a file
// dialog, the settings dialog. Here no MIDI system answers: the JACK server it would look
// for does not run. It must be gone within two seconds, with exit status 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ClickSounds.h"
#include "ProgramRun.h"
#include "TempBaseFolder.h"

namespace zelvo::test {
namespace {

const std::filesystem::path kProgram = ZELVO_PROGRAM;
const std::filesystem::path kAccessories = ZELVO_ACCESSORIES_DIR;
constexpr std::chrono::seconds kStartBound{60};  // a loaded machine, sanitizers
constexpr std::chrono::seconds kStopBound{2};
constexpr std::chrono::seconds kHangBound{60};  // a program that never ends

// A base folder with the click sounds named, and the program started in it without any
// MIDI system: the JACK server it is told to look for does not exist.
std::unique_ptr<ProgramRun> StartIn(const TempBaseFolder& base, const std::vector<std::string>& sounds,
                                    const std::string& menu) {
    LateWakeWatch::Instance().Restart();
    std::filesystem::create_directories(base.Path() / "Accessories");
    for (const auto& s : sounds)
        std::filesystem::copy_file(kAccessories / s, base.Path() / "Accessories" / s);
    std::map<std::string, std::string> env = {
        {"JACK_DEFAULT_SERVER", "zelvo-none-" + std::to_string(getpid())},
        {"JACK_NO_START_SERVER", "1"},
    };
    if (!menu.empty()) env["ZELVO_START_MENU"] = menu;
    return std::make_unique<ProgramRun>(kProgram, base.Path(), env);
}

const std::vector<std::string> kBothSounds = {kClickSoundFile, kAccentSoundFile};

struct StopCase {
    const char* moment;  // the test's name
    std::vector<std::string> sounds;
    const char* menu;  // chosen once the first room exists
    const char* up;    // the line that says the moment has come
    int signal;
};

std::string Named(const StopCase& c) {
    const char* s = c.signal == SIGINT ? "Int" : c.signal == SIGTERM ? "Term" : "Hup";
    return std::string(c.moment) + s;
}
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << Named(c);
}

class ProgramStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(ProgramStop, EndsWithinTwoSecondsAndOpensNothingMore) {
    const StopCase& c = GetParam();
    TempBaseFolder base("zelvo-stop");
    auto run = StartIn(base, c.sounds, c.menu);
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(run->WaitForLine(c.up, kStartBound)) << run->Log();
    const size_t before = run->LineCount();
    run->Signal(c.signal);
    const std::optional<int> status = run->WaitForExit(kHangBound);
    ASSERT_TRUE(status.has_value()) << "still running " << kHangBound.count() << " s after the signal\n"
                                    << run->Log();
    ExpectStoppedWithin(*run, kStopBound);
    EXPECT_EQ(*status, 0) << run->Log();
    // Neither a start-up box nor anything else waited for a user after the signal.
    for (size_t i = before; i < run->LineCount(); ++i)
        EXPECT_EQ(run->Lines()[i].find("zelvo: shown"), std::string::npos) << run->Log();
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ProgramStop,
    ::testing::Values(
        // In an empty folder the first start-up box, with more to follow.
        StopCase{"MissingClickSound", {}, "", "QMessageBox \"\" \"Kein Metronom!\"", SIGINT},
        StopCase{"MissingClickSound", {}, "", "QMessageBox \"\" \"Kein Metronom!\"", SIGTERM},
        StopCase{"MissingClickSound", {}, "", "QMessageBox \"\" \"Kein Metronom!\"", SIGHUP},
        StopCase{"MissingAccentSound", {kClickSoundFile}, "", "\"Keine Metronom-Eins!\"", SIGTERM},
        // The start-up problem the first paint reports, over the main window.
        StopCase{"FirstPaintMessage", kBothSounds, "", "QMessageBox \"Message\"", SIGHUP},
        StopCase{"OpenDialog", kBothSounds, "Open Room (Ctr+O)", "QFileDialog", SIGTERM},
        StopCase{"SaveDialog", kBothSounds, "Save Room as...  (Ctr+S)", "QFileDialog", SIGINT},
        StopCase{"SettingsDialog", kBothSounds, "Global Audio and Midi In Settings",
                 "\"Global Audio and Midi In Settings\"", SIGHUP},
        StopCase{"OpenDialogOverTheSettings", kBothSounds,
                 "Global Audio and Midi In Settings|Open Room (Ctr+O)", "QFileDialog", SIGTERM}),
    [](const ::testing::TestParamInfo<StopCase>& p) { return Named(p.param); });

// Neither a JACK server nor the ALSA sequencer: the program starts, says once what is
// missing and how to get it, and makes Out panels without a word about an invalid output.
TEST(ProgramWithoutMidi, SaysOnceWhatIsMissingAndMakesOutPanelsSilently) {
    if (access("/dev/snd/seq", R_OK | W_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
    TempBaseFolder base("zelvo-nomidi");
    // The settings dialog last: once it is up, the modules before it were made.
    auto run = StartIn(base, kBothSounds,
                       "Audio/Midi Out|Audio/Midi Out|Audio/Midi In|Global Audio and Midi In Settings");
    ASSERT_TRUE(run->WaitForLine("\"Global Audio and Midi In Settings\"", kStartBound)) << run->Log();
    run->Signal(SIGTERM);
    const std::optional<int> status = run->WaitForExit(kHangBound);
    ASSERT_TRUE(status.has_value()) << run->Log();
    ExpectStoppedWithin(*run, kStopBound);
    EXPECT_EQ(*status, 0) << run->Log();
    EXPECT_EQ(run->Count("\"No MIDI system found.\\nStart a JACK server"), 1) << run->Log();
    EXPECT_EQ(run->Count("Invalid Midi Output"), 0) << run->Log();
    EXPECT_EQ(run->Count("Select your Midi-In Device"), 0) << run->Log();
    EXPECT_EQ(run->Count("zelvo: no menu item"), 0) << run->Log();
}

}  // namespace
}  // namespace zelvo::test
