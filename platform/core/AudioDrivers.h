#pragma once
// The audio drivers the system offers, by name, as the settings dialog lists them.
// Listing starts nothing. GUI thread only.
#include <string>
#include <utility>
#include <vector>

namespace zelvo {

class AudioDrivers {
public:
    virtual ~AudioDrivers() = default;
    // Names in list order; each call looks at the system afresh.
    virtual std::vector<std::string> DriverNames() = 0;
};

// A fixed list, for tests and for builds without an audio layer.
class FixedAudioDrivers final : public AudioDrivers {
public:
    explicit FixedAudioDrivers(std::vector<std::string> list = {}) : names(std::move(list)) {}
    std::vector<std::string> DriverNames() override { return names; }
    std::vector<std::string> names;
};

}  // namespace zelvo
