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

}  // namespace zelvo
