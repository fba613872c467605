#pragma once
// The real-time parameter of a Player, its tracks and their chord voices.
// Threads as its base: the GUI thread builds and edits it; the dispatching thread reads the
// words and marks.
#include <atomic>
#include <cstdint>
#include <string>

#include "ReceiveParameter.h"
#include "Relaxed.h"

namespace zelvo {

class DatPlayer;
class DatOnePlayerTrack;

// A Player's real-time parameter. Its owner applies every value (`intTarget` is only a
// marker then) and writes `Word`.
class PlayerReceiveParameter : public AReceiveParameter {
public:
    PlayerReceiveParameter();  // for the arrays of save records
    using AReceiveParameter::AReceiveParameter;
    // `word` is the bound word; `kind` how its controls show it.
    PlayerReceiveParameter(Relaxed<int32_t>* word, ReceiveParameterSettings settings, ControlKind kind,
                           DatPlayer* player, int32_t trackNumber, std::string extraText);
    ~PlayerReceiveParameter() override;

    // The bound word; moves when a voice array is replaced, so it is read atomically.
    std::atomic<Relaxed<int32_t>*> Word{nullptr};
    DatOnePlayerTrack* Track = nullptr;  // the owning track; none for "Global Active"
    Relaxed<int32_t> TrackNumber{-1};    // -1 for "Global Active"
    std::string ExtraText;               // the track's name, "Copy of ..." after a copy; GUI thread
    DatPlayer* Player = nullptr;
    Relaxed<int32_t> Changed{0};  // 1 = changed by a controller, not shown yet
    Relaxed<int32_t> LastRaw{0};  // the controller value last received
    int32_t PriorityIndex = -1;   // 0..4 for the five priority bars
};

}  // namespace zelvo
