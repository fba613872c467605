#pragma once
// The panels of the audio engine's module types (Audio to Midi), added to the types the
// audio engine registered. GUI thread, before the main window.
namespace zelvo {

class ModuleTypeRegistry;

void RegisterAudioPanels(ModuleTypeRegistry& registry);

}  // namespace zelvo
