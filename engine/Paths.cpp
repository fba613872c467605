#include "Paths.h"

#include <system_error>

namespace zelvo {

Paths Paths::FromCurrentDirectory() {
    // A vanished working directory leaves a relative base: "." still names it for this run.
    std::error_code ec;
    std::filesystem::path base = std::filesystem::current_path(ec);
    if (ec) base = ".";
    return Paths(std::move(base));
}

std::vector<std::filesystem::path> Paths::MakeMissingFolders() const {
    std::vector<std::filesystem::path> failed;
    for (const std::filesystem::path& folder :
         {Accessories(), Tables(), OriginalTablesProtected(), Mastertracks(), RoomsAndTracks()}) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder, ec)) failed.push_back(folder);
    }
    return failed;
}

}  // namespace zelvo
