#pragma once
// The audio engine's module types, registered with the room core: Audio to Midi.
#include "ModuleTypeRegistry.h"

namespace zelvo {

// Adds the audio engine's engine modules; its Qt library adds their panels.
void RegisterAudioModuleTypes(ModuleTypeRegistry& registry);

}  // namespace zelvo
