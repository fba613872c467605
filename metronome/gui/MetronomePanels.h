#pragma once
// The Metronome's panel, added to the type the Metronome's engine registered. GUI thread,
// before the main window.
namespace zelvo {

class ModuleTypeRegistry;

void RegisterMetronomePanels(ModuleTypeRegistry& registry);

}  // namespace zelvo
