#pragma once
// The panels of the program's module types, added to the types RegisterProgramModuleTypes
// registered: the room core's and those of every subsystem whose windows are built. GUI
// thread, before the main window.
namespace zelvo {

class ModuleTypeRegistry;

void RegisterProgramPanels(ModuleTypeRegistry& registry);

}  // namespace zelvo
