#pragma once
// The folder layout beneath the base folder, which is the current directory at start-up.
// Linux names are case-sensitive, so every folder is spelled here once. Built on the GUI
// thread at start-up; read-only afterwards, so any thread may read it.
#include <filesystem>
#include <utility>
#include <vector>

namespace zelvo {

class Paths {
public:
    explicit Paths(std::filesystem::path base) : base_(std::move(base)) {}
    // The base folder is the current directory at the moment this is called.
    static Paths FromCurrentDirectory();

    const std::filesystem::path& Base() const { return base_; }
    std::filesystem::path Accessories() const { return base_ / "Accessories"; }
    std::filesystem::path Tables() const { return base_ / "Tables"; }
    std::filesystem::path OriginalTablesProtected() const { return Tables() / "OriginalTablesProtected"; }
    std::filesystem::path Mastertracks() const { return base_ / "Mastertracks"; }
    std::filesystem::path RoomsAndTracks() const { return base_ / "RoomsAndTracks"; }

    // Makes the folders the program reads from and saves into where they are missing,
    // leaving what is there untouched. Returns the folders that could not be made.
    std::vector<std::filesystem::path> MakeMissingFolders() const;

private:
    std::filesystem::path base_;
};

}  // namespace zelvo
