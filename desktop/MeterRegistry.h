#pragma once
// The GUI side's map from meter ids to the meter widgets that still exist, so the meter
// queue never holds a pointer to a widget. GUI thread only.
#include <unordered_map>

#include "MeterFahrplan.h"

namespace zelvo {

class Meter;

class MeterRegistry {
public:
    void Add(MeterId id, Meter* m) { meters_[id] = m; }
    void Remove(MeterId id, const Meter* m) {
        auto it = meters_.find(id);
        if (it != meters_.end() && it->second == m) meters_.erase(it);
    }
    Meter* Find(MeterId id) const {
        auto it = meters_.find(id);
        return it == meters_.end() ? nullptr : it->second;
    }
    size_t Size() const { return meters_.size(); }

private:
    std::unordered_map<MeterId, Meter*> meters_;
};

}  // namespace zelvo
