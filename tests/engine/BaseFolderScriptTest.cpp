// The start command's base folder: made on the first start with the shipped click sounds,
// and never a user's file replaced on a later start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int Seed(const fs::path& base) {
    const std::string command = std::string("bash '") + ZELVO_SEED_SCRIPT + "' '" + base.string() + "'";
    return std::system(command.c_str());
}

TEST(BaseFolderScriptTest, TheFirstStartCopiesTheShippedFilesAndLaterStartsReplaceNone) {
    const fs::path shipped = fs::path(ZELVO_SOURCE_DIR) / "Accessories";
    const fs::path top = fs::temp_directory_path() / ("zelvo-seed-" + std::to_string(::getpid()));
    fs::remove_all(top);
    const fs::path base = top / "home" / "Zelvo2";  // its parents do not exist yet either

    ASSERT_EQ(Seed(base), 0);
    for (const char* file : {"Metronome.WAV", "MetronomeOne.WAV", "RemoteBitMapRotSchwarz2.bmp"})
        EXPECT_EQ(Contents(base / "Accessories" / file), Contents(shipped / file)) << file;
    for (const char* file : {"Midi Thru.room", "Harmony.room"}) {
        const fs::path room = fs::path("RoomsAndTracks") / file;
        EXPECT_EQ(Contents(base / room), Contents(fs::path(ZELVO_SOURCE_DIR) / room)) << file;
    }

    // The user's own click sound and settings stay; a shipped file deleted comes back.
    std::ofstream(base / "Accessories" / "Metronome.WAV") << "my own click";
    std::ofstream(base / "Accessories" / "Global.Prefs") << "my settings";
    fs::remove(base / "Accessories" / "MetronomeOne.WAV");
    ASSERT_EQ(Seed(base), 0);
    EXPECT_EQ(Contents(base / "Accessories" / "Metronome.WAV"), "my own click");
    EXPECT_EQ(Contents(base / "Accessories" / "Global.Prefs"), "my settings");
    EXPECT_EQ(Contents(base / "Accessories" / "MetronomeOne.WAV"), Contents(shipped / "MetronomeOne.WAV"));
    fs::remove_all(top);
}

}  // namespace
}  // namespace zelvo::test
