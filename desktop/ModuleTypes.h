#pragma once
// What the desktop knows of each module type code: how to build its panel, and what a
// room image may ask of a module of that type. A subsystem registers its type when its
// panel exists; a code without an entry has no panel, and images that name it are
// refused. GUI thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "MidiModul.h"
#include "RoomImage.h"

namespace zelvo {

class GUIModul;
class TSchnappschuss;

struct ModuleTypeEntry {
    std::function<GUIModul*(TSchnappschuss* room)> make;  // null: no panel for the code
    int ownParameters = 0;                                // -1: the module decides
    // Bytes the panel writes after its save image, read from the image; null: none.
    std::function<std::optional<size_t>(std::span<const uint8_t> image)> extraBytes;
    // What is wrong with a stored save image of the type, empty when nothing; null: not checked.
    std::function<std::string(std::span<const uint8_t> image)> imageProblem;
};

using ModuleTypeTable = std::array<ModuleTypeEntry, kModuleTypeCodes>;

// The types whose panels exist: Midi Thru, Audio/Midi In and Audio/Midi Out.
ModuleTypeTable BuiltModuleTypes();
// Room image rules that follow the table.
RoomImageRules RulesOf(const ModuleTypeTable& types);

}  // namespace zelvo
