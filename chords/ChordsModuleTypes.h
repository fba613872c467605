#pragma once
// The chord modules' types, registered with the room core.
#include "ModuleTypeRegistry.h"

namespace zelvo {

// Adds the Harmony module (code 10): no menu item, so it comes only from room files and
// pasted modules; its Qt library adds the panel. GUI thread, before the main window.
void RegisterChordsModuleTypes(ModuleTypeRegistry& registry);

}  // namespace zelvo
