#pragma once
// A base folder for the program under the system's temporary folder, for tests,
// benchmarks and tools, removed with its contents; and what start-up looks for in it.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "ClickSounds.h"
#include "Paths.h"
#include "SettingsFiles.h"
#include "UserDialogs.h"

namespace zelvo::test {

// A base folder for the program in the temporary folder, removed with its contents.
class TempBaseFolder {
public:
    explicit TempBaseFolder(const std::string& name) {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempBaseFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempBaseFolder(const TempBaseFolder&) = delete;
    TempBaseFolder& operator=(const TempBaseFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Accessories() const { return Paths(path_).Accessories(); }

    // The program's own port saved as the MIDI input, so start-up finds its input.
    void SaveOwnMidiInput(UserDialogs& dialogs) const {
        std::filesystem::create_directories(Accessories());
        WriteMidiString(Accessories(), "Zelvo2", dialogs);
    }
    // All that start-up looks for, as an installed program on JACK has it: the click sounds
    // (copied from `accessories`), the saved MIDI input and the program's own JACK audio
    // driver. Start-up then reports nothing while a JACK server runs.
    void SeedAsInstalled(const std::filesystem::path& accessories, UserDialogs& dialogs) const {
        SaveOwnMidiInput(dialogs);
        WriteAsioString(Accessories(), "JACK: Zelvo2", dialogs);
        for (const char* file : {kClickSoundFile, kAccentSoundFile})
            std::filesystem::copy_file(accessories / file, Accessories() / file,
                                       std::filesystem::copy_options::overwrite_existing);
    }

private:
    std::filesystem::path path_;
};

}  // namespace zelvo::test
