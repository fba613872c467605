#pragma once
// The Player's module type, registered with the room core.
#include "ModuleTypeRegistry.h"

namespace zelvo {

// Adds the Player module (code 7, menu item "Player"); the Qt library adds the panel. Until
// the Player has a save image, rooms holding one are neither saved, copied nor read. GUI
// thread, before the main window.
void RegisterPlayerModuleTypes(ModuleTypeRegistry& registry);

// What the user is told when a room holding a Player is to be saved or copied.
inline constexpr const char* kPlayerNotSavedYet =
    "A Player cannot be kept in a room file or copied yet: Player files are not built.";

}  // namespace zelvo
