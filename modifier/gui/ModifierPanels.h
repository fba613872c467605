#pragma once
// The Modifier's panel, added to the type the Modifier library registered. GUI thread,
// before the main window.
namespace zelvo {

class ModuleTypeRegistry;

void RegisterModifierPanels(ModuleTypeRegistry& registry);

}  // namespace zelvo
