#pragma once
// The panels of the room core's own module types (Midi Thru, Audio/Midi In, Audio/Midi
// Out), added to the types the engine registered. GUI thread, before the main window.
namespace zelvo {

class ModuleTypeRegistry;

void RegisterDesktopPanels(ModuleTypeRegistry& registry);

}  // namespace zelvo
