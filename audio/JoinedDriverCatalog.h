#pragma once
// Several driver catalogs listed as one, in the order given (the program's JACK client
// first, then the devices of the other audio systems). Opening maps a position of the last
// list back to its catalog. GUI thread only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AsioDriver.h"

namespace zelvo {

// Several driver catalogs listed one after the other as one.
class JoinedDriverCatalog final : public AsioDriverCatalog {
public:
    // The catalogs outlive this one; a null one is left out.
    explicit JoinedDriverCatalog(std::vector<AsioDriverCatalog*> parts) : parts_(std::move(parts)) {}

    std::vector<std::string> DriverNames() override {
        std::vector<std::string> names;
        counts_.clear();
        for (AsioDriverCatalog* part : parts_) {
            std::vector<std::string> own = part != nullptr ? part->DriverNames() : std::vector<std::string>{};
            counts_.push_back(static_cast<int>(own.size()));
            for (std::string& n : own) names.push_back(std::move(n));
        }
        return names;
    }

    std::unique_ptr<AsioDriver> OpenDriver(int index) override {
        for (size_t k = 0; k < counts_.size() && index >= 0; ++k) {
            if (index < counts_[k]) return parts_[k]->OpenDriver(index);
            index -= counts_[k];
        }
        return nullptr;
    }

private:
    std::vector<AsioDriverCatalog*> parts_;
    std::vector<int> counts_;  // entries of each part in the last list
};

}  // namespace zelvo
