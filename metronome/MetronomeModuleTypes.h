#pragma once
// The Metronome's module type, registered with the room core: its code, menu item, engine
// module and save-image rules.
#include "ModuleTypeRegistry.h"

namespace zelvo {

// Adds the Metronome's engine module; its Qt library adds the panel.
void RegisterMetronomeModuleTypes(ModuleTypeRegistry& registry);

}  // namespace zelvo
