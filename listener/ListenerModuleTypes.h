#pragma once
// The Listener's module type, registered with the room core: code 8, menu item "Listener".
#include "ModuleTypeRegistry.h"

namespace zelvo {

// Adds the Listener's engine module; its Qt library adds the panel.
void RegisterListenerModuleTypes(ModuleTypeRegistry& registry);

}  // namespace zelvo
