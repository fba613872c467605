#pragma once
// The program's module types: the room core's and those of every subsystem built, in one
// list generated from the subsystems' CMake (cmake/Composition.cmake), with what they set
// up on the engine. The program, the desktop test rig and the room fuzz target call it.
// GUI thread (or a headless program's only thread), before the first room.
namespace zelvo {

class ModuleTypeRegistry;

void RegisterProgramModuleTypes(ModuleTypeRegistry& registry);

}  // namespace zelvo
