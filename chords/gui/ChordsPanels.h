#pragma once
// The chord modules' panels, added to the types the chords library registered. GUI
// thread, before the main window.
namespace zelvo {

class ModuleTypeRegistry;

void RegisterChordsPanels(ModuleTypeRegistry& registry);

}  // namespace zelvo
