#pragma once
// The Player's panel, added to the type the player library registered. GUI thread, before
// the main window.
namespace zelvo {

class ModuleTypeRegistry;

void RegisterPlayerPanels(ModuleTypeRegistry& registry);

}  // namespace zelvo
