#pragma once
// What the program knows of each module type, described once per type: its code, its menu
// entry, how its engine module and its panel are made, and the rules its save image obeys
// in room files and on the clipboard. Each subsystem registers its types through one
// function of its engine library, and its Qt library adds the panels through another; the
// program's list of them is generated from the subsystems' CMake (compose/), and the
// program, the desktop test rig and the room fuzz target call it. The room reader and
// writer, the clipboard, the "Modules" menu, the fuzz target and the tests learn of types
// only from here: a code that is not registered is refused in room files and its menu item
// stays disabled. Filled on the GUI thread before the first room exists; read-only
// afterwards.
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

// What the room fuzz target asks of a stored image: read as the type's panel reads it (over
// a new panel's own image), onto an engine module of the type where the type has one,
// written again and read back. Says what went wrong, empty when nothing did.
using ImageCheck = std::function<std::string(const RoomModuleImage& stored)>;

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
    // Makes the image check on a headless engine that outlives it, with whatever modules
    // the check reads onto; null: images are looked into by imageProblem only. Never on a
    // running program's engine.
    std::function<ImageCheck(ZelvoEngine& engine)> makeImageCheck;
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

    // What a subsystem installs on the engine before the first room (the Out modules' own
    // Modifier), and its installing. GUI thread, once the engine exists.
    void AddEngineSetup(std::function<void(ZelvoEngine&)> setup);
    void SetUpEngine(ZelvoEngine& engine) const;

private:
    std::vector<ModuleTypeInfo> types_;
    std::vector<std::function<void(ZelvoEngine&)>> engineSetups_;
};

// The room core's own types: Midi Thru, Audio/Midi In and Audio/Midi Out.
void RegisterEngineModuleTypes(ModuleTypeRegistry& registry);

// For image checks: the stored bytes over a new panel's own image, as a panel reads them;
// whether a stored panel position is one a panel may take; the check of an image laid out
// as a Midi Thru's (top, then left).
std::vector<uint8_t> OverOwnImage(std::vector<uint8_t> own, std::span<const uint8_t> stored);
bool InPanelReach(int32_t position);
std::string CheckThruImage(const RoomModuleImage& stored);

}  // namespace zelvo
