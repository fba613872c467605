#pragma once
// The Player's module type, registered with the room core.
#include "ModuleTypeRegistry.h"

namespace zelvo {

// Adds the Player module (code 7, menu item "Player") and the rules its save image is
// checked by; the Qt library adds the panel. GUI thread, before the main window.
void RegisterPlayerModuleTypes(ModuleTypeRegistry& registry);

}  // namespace zelvo
