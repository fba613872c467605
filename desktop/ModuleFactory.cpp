// Creating module panels: the factory the room reader uses and the "Modules" menu.
#include "InOutPanels.h"
#include "InOutSaveImage.h"
#include "ModuleTypes.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

ModuleTypeTable BuiltModuleTypes() {
    ModuleTypeTable t;
    t[kTypeThru].make = [](TSchnappschuss* room) -> GUIModul* { return new GUIThruModul(room); };
    t[kTypeIn].make = [](TSchnappschuss* room) -> GUIModul* { return new GUIInModul(room); };
    t[kTypeOut].make = [](TSchnappschuss* room) -> GUIModul* { return new GUIOutModul(room); };
    t[kTypeThru].imageProblem = ThruSaveImage::Problem;
    t[kTypeIn].imageProblem = InOutSaveImage::Problem;
    t[kTypeOut].imageProblem = InOutSaveImage::Problem;
    return t;
}

RoomImageRules RulesOf(const ModuleTypeTable& types) {
    RoomImageRules rules;
    auto entry = [&types](int32_t type) -> const ModuleTypeEntry* {
        return type >= 0 && type < kModuleTypeCodes ? &types[static_cast<size_t>(type)] : nullptr;
    };
    rules.canBuild = [entry](int32_t type) {
        const ModuleTypeEntry* e = entry(type);
        return e != nullptr && static_cast<bool>(e->make);
    };
    rules.parameterCount = [entry](int32_t type) {
        const ModuleTypeEntry* e = entry(type);
        return e != nullptr ? e->ownParameters : 0;
    };
    rules.extraBytes = [entry](int32_t type, std::span<const uint8_t> image) -> std::optional<size_t> {
        const ModuleTypeEntry* e = entry(type);
        if (e == nullptr || !e->extraBytes) return size_t{0};
        return e->extraBytes(image);
    };
    rules.imageProblem = [entry](int32_t type, std::span<const uint8_t> image) -> std::string {
        const ModuleTypeEntry* e = entry(type);
        return e != nullptr && e->imageProblem ? e->imageProblem(image) : std::string();
    };
    return rules;
}

GUIModul* TZelvoDesktop::CreateModulePanel(int typeCode, TSchnappschuss* room) {
    if (room == nullptr || typeCode < 0 || typeCode >= kModuleTypeCodes) return nullptr;
    // Types whose subsystems are not built yet have no panel, like an unknown code.
    const ModuleTypeEntry& e = ModuleTypes[static_cast<size_t>(typeCode)];
    return e.make ? e.make(room) : nullptr;
}

void TZelvoDesktop::MidiAudioIn1Click() {
    if (ActiveInModule() != 0) {
        dialogs_.MessageBox("Only one Midi/Audio IN module possible in each room ", "", DialogButtons::Ok);
        return;
    }
    CreateModulePanel(kTypeIn, ActiveRoom);
}

void TZelvoDesktop::MidiAudioOut1Click() {
    CreateModulePanel(kTypeOut, ActiveRoom);
}

}  // namespace zelvo
