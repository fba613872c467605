#pragma once
// The chord modules' types, registered with the room core.
#include "ModuleTypeRegistry.h"

namespace zelvo {

// Adds the MidiChords module (code 9, menu item "Midi Chords") and the Harmony module
// (code 10: no menu item, so it comes only from room files and pasted modules); the Qt
// library adds the panels. GUI thread, before the main window.
void RegisterChordsModuleTypes(ModuleTypeRegistry& registry);

}  // namespace zelvo
