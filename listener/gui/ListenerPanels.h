#pragma once
// The panel of the Listener's module type, added to the type the Listener's engine library
// registered. GUI thread, before the main window.
namespace zelvo {

class ModuleTypeRegistry;

void RegisterListenerPanels(ModuleTypeRegistry& registry);

}  // namespace zelvo
