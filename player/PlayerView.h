#pragma once
// What a Player's panel shows of its engine. The engine calls it on the GUI thread only;
// engine threads post a notification instead.
#include <cstdint>
#include <string>

namespace zelvo {

// The panel side of a Player.
class PlayerView {
public:
    virtual ~PlayerView() = default;
    // An individual output was made: its number (from 1), caption and wire kind (21..23).
    virtual void OutputAdded(int32_t number, const std::string& caption, int32_t kind) = 0;
    // The two hint lines of individual output `number` changed.
    virtual void OutputHintChanged(int32_t number, const std::string& first, const std::string& second) = 0;
    // Individual output `number` was deleted: its connector goes and the later ones move
    // down one number and up one row.
    virtual void OutputDeleted(int32_t /*number*/) {}
    // "Global Active" or a real-time assignment changed: the Active button and the hints.
    virtual void RemoteStateChanged() = 0;
};

}  // namespace zelvo
