#pragma once
// The chord modules' types, registered with the room core.
#include "ModuleTypeRegistry.h"

namespace zelvo {

// Adds the MidiChords engine module (code 9); the Qt library adds the panel.
void RegisterChordsModuleTypes(ModuleTypeRegistry& registry);

}  // namespace zelvo
