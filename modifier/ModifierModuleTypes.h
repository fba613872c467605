#pragma once
// The Modifier's module type, registered with the room core, and the factory of the
// panel-less Modifier every Midi Out module owns.
#include "ModuleTypeRegistry.h"

namespace zelvo {

class ZelvoEngine;

// Adds the Modifier's engine module (code 3), and InstallOutModifier as an engine setup;
// its Qt library adds the panel.
void RegisterModifierModuleTypes(ModuleTypeRegistry& registry);
// Gives the engine the factory for the Out modules' own Modifier. GUI thread, before the
// first Out module is made.
void InstallOutModifier(ZelvoEngine& engine);

}  // namespace zelvo
