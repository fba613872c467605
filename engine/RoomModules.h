#pragma once
// Between live engine modules and the room image: a module's output lists and real-time
// assignments as the image stores them, and making them again among freshly built
// modules. GUI thread only (wiring publishes through MidiModul::ConnectOutput).
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "RoomImage.h"
#include "WireKinds.h"

namespace zelvo {

class MidiModul;

// File index of a saved module, 0 for a module that is not saved.
using FileIndexOf = std::function<int32_t(const MidiModul*)>;
// The kind (21..23) of a player's individual output in slot j.
using TrackOutputKind = std::function<int32_t(int slot)>;

// The wire blocks of module `m`, saved as file index `source`: one block per output list
// that holds a wire, in the stored order, each counting only wires to saved modules.
std::vector<RoomWireBlock> CollectWireBlocks(const MidiModul& m, int32_t source,
                                             const FileIndexOf& fileIndexOf,
                                             const TrackOutputKind& trackKind = {});
// The module's own parameters as "RemParExt" records, or no block when it has none.
RoomParameterBlock CollectParameters(const MidiModul& m, int32_t fileIndex);

// `built[i - 1]` is the module made for file index i. `notMade` hears, in file order, why
// each wire the rules do not make was left out; the rest are made.
void ConnectWireBlocks(const std::vector<RoomWireBlock>& blocks, std::span<MidiModul* const> built,
                       const std::function<void(WireResult)>& notMade = {});
// Takes channel, controller and the on flag of each record into the addressed own
// parameter and registers the parameters that are on. Records beyond the module's
// parameters address nothing and are dropped.
void ApplyParameters(const RoomParameterBlock& block, std::span<MidiModul* const> built);

}  // namespace zelvo
