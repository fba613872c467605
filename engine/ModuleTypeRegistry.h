#pragma once
// What the program knows of each module type, described once per type: its code, its menu
// entry, how its engine module and its panel are made, and the rules its save image obeys
// in room files and on the clipboard. Each subsystem registers its types through one
// function of its engine library, and its Qt library adds the panel; app/main.cpp calls
// them. The room reader and writer, the clipboard, the "Modules" menu, the fuzz target and
// the tests learn of types only from here: a code that is not registered is refused in
// room files and its menu item stays disabled. Filled on the GUI thread before the first
// room exists; read-only afterwards.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "RoomImage.h"

namespace zelvo {

class MidiModul;
class ZelvoEngine;
// Desktop classes, only named here: the engine never sees a widget.
class GUIModul;
class TSchnappschuss;

// Everything the room core knows of one module type.
struct ModuleTypeInfo {
    int32_t code = -1;
    // The "Modules" menu item that makes one, empty when the type has none (Midi Thru),
    // and the letter that makes one with Ctrl held, 0 for none.
    std::string menuCaption;
    char shortcut = 0;
    // The engine module of a new module of this type. GUI thread.
    std::function<MidiModul*(ZelvoEngine& engine)> makeModule;
    // The panel, which builds its engine module through makeModule; added by the Qt library
    // of the type's subsystem, null in a program without windows.
    std::function<GUIModul*(TSchnappschuss& room)> makePanel;
    // Why a new module of this type may not be made in the active room now (shown as the
    // message), empty when it may.
    std::function<std::string(const ZelvoEngine& engine)> refuseNew;
    // The question asked before a room image adds a module of this type to the active
    // room; empty when none. A "Yes" asks for a new room first.
    std::function<std::string(const ZelvoEngine& engine)> questionBeforeAdding;
    std::string questionTitle;
    // Save-image rules. Own real-time parameters of a new module (-1: the module decides);
    // bytes written after the save image, read from the image (null: none; nullopt refuses);
    // what is wrong with a stored image, empty when nothing (null: not looked into).
    int ownParameters = -1;
    std::function<std::optional<size_t>(std::span<const uint8_t> image)> extraBytes;
    std::function<std::string(std::span<const uint8_t> image)> imageProblem;
};

// The registered module types, looked up by code, menu caption or shortcut letter.
class ModuleTypeRegistry {
public:
    // Adds a type, or replaces the one registered under its code.
    void Register(ModuleTypeInfo info);
    // Null when the code is not registered.
    const ModuleTypeInfo* Find(int32_t code) const;
    ModuleTypeInfo* Find(int32_t code);
    // The type whose menu item has this caption; null when none.
    const ModuleTypeInfo* FindByCaption(const std::string& caption) const;
    const ModuleTypeInfo* FindByShortcut(char letter) const;
    // Every registered type, in the order of registration.
    const std::vector<ModuleTypeInfo>& Types() const { return types_; }

    // The rules a room image is read by. With `needPanels` a type counts as known only
    // when its panel can be made (the desktop); without, its engine module suffices.
    RoomImageRules ImageRules(bool needPanels) const;

private:
    std::vector<ModuleTypeInfo> types_;
};

// The room core's own types: Midi Thru, Audio/Midi In and Audio/Midi Out.
void RegisterEngineModuleTypes(ModuleTypeRegistry& registry);

}  // namespace zelvo
