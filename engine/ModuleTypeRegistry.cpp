#include "ModuleTypeRegistry.h"

#include <algorithm>

#include "InOutSaveImage.h"
#include "MidiInOut.h"
#include "ZelvoEngine.h"

namespace zelvo {

void ModuleTypeRegistry::Register(ModuleTypeInfo info) {
    if (ModuleTypeInfo* known = Find(info.code)) {
        *known = std::move(info);
        return;
    }
    types_.push_back(std::move(info));
}

const ModuleTypeInfo* ModuleTypeRegistry::Find(int32_t code) const {
    const auto it =
        std::find_if(types_.begin(), types_.end(), [code](const auto& t) { return t.code == code; });
    return it != types_.end() ? &*it : nullptr;
}

ModuleTypeInfo* ModuleTypeRegistry::Find(int32_t code) {
    const auto it =
        std::find_if(types_.begin(), types_.end(), [code](const auto& t) { return t.code == code; });
    return it != types_.end() ? &*it : nullptr;
}

const ModuleTypeInfo* ModuleTypeRegistry::FindByCaption(const std::string& caption) const {
    if (caption.empty()) return nullptr;
    const auto it = std::find_if(types_.begin(), types_.end(),
                                 [&caption](const auto& t) { return t.menuCaption == caption; });
    return it != types_.end() ? &*it : nullptr;
}

const ModuleTypeInfo* ModuleTypeRegistry::FindByShortcut(char letter) const {
    if (letter == 0) return nullptr;
    const auto it =
        std::find_if(types_.begin(), types_.end(), [letter](const auto& t) { return t.shortcut == letter; });
    return it != types_.end() ? &*it : nullptr;
}

RoomImageRules ModuleTypeRegistry::ImageRules(bool needPanels) const {
    // The rules copy what they need, so they outlive neither the registry nor its changes.
    std::vector<ModuleTypeInfo> types;
    for (const ModuleTypeInfo& t : types_)
        if (t.makeModule && (!needPanels || t.makePanel)) types.push_back(t);
    const auto shared = std::make_shared<const std::vector<ModuleTypeInfo>>(std::move(types));
    const auto find = [shared](int32_t code) -> const ModuleTypeInfo* {
        const auto it =
            std::find_if(shared->begin(), shared->end(), [code](const auto& t) { return t.code == code; });
        return it != shared->end() ? &*it : nullptr;
    };
    RoomImageRules rules;
    rules.canBuild = [find](int32_t type) { return find(type) != nullptr; };
    rules.parameterCount = [find](int32_t type) {
        const ModuleTypeInfo* t = find(type);
        return t != nullptr ? t->ownParameters : -1;
    };
    rules.extraBytes = [find](int32_t type, std::span<const uint8_t> image) -> std::optional<size_t> {
        const ModuleTypeInfo* t = find(type);
        if (t == nullptr || !t->extraBytes) return size_t{0};
        return t->extraBytes(image);
    };
    rules.imageProblem = [find](int32_t type, std::span<const uint8_t> image) -> std::string {
        const ModuleTypeInfo* t = find(type);
        return t != nullptr && t->imageProblem ? t->imageProblem(image) : std::string();
    };
    return rules;
}

void ModuleTypeRegistry::AddEngineSetup(std::function<void(ZelvoEngine&)> setup) {
    engineSetups_.push_back(std::move(setup));
}

void ModuleTypeRegistry::SetUpEngine(ZelvoEngine& engine) const {
    for (const auto& setup : engineSetups_) setup(engine);
}

std::vector<uint8_t> OverOwnImage(std::vector<uint8_t> own, std::span<const uint8_t> stored) {
    std::copy_n(stored.begin(), std::min(stored.size(), own.size()), own.begin());
    return own;
}

bool InPanelReach(int32_t position) {
    return position >= -kMaxPanelPosition && position <= kMaxPanelPosition;
}

std::string CheckThruImage(const RoomModuleImage& stored) {
    const auto s = ThruSaveImage::Read(OverOwnImage(ThruSaveImage{7, 9}.Write(), stored.image));
    if (!InPanelReach(s.top) || !InPanelReach(s.left)) return "panel position out of reach";
    if (!(ThruSaveImage::Read(s.Write()) == s)) return "reads back otherwise";
    return {};
}

namespace {

std::string CheckInOutImage(const RoomModuleImage& stored) {
    InOutSaveImage fresh;
    fresh.top = 155;
    fresh.left = 2;
    const auto s = InOutSaveImage::Read(OverOwnImage(fresh.Write(), stored.image));
    if (!InPanelReach(s.top) || !InPanelReach(s.left) || !InPanelReach(s.leftBeforeGroup) ||
        !InPanelReach(s.topBeforeGroup))
        return "panel position out of reach";
    if (!(InOutSaveImage::Read(s.Write()) == s)) return "reads back otherwise";
    return {};
}

ImageCheck ThruImageCheck(ZelvoEngine& /*engine*/) {
    return CheckThruImage;
}

ImageCheck InOutImageCheck(ZelvoEngine& /*engine*/) {
    return CheckInOutImage;
}

}  // namespace

void RegisterEngineModuleTypes(ModuleTypeRegistry& registry) {
    ModuleTypeInfo thru;
    thru.code = kTypeThru;
    thru.makeModule = [](ZelvoEngine& e) -> MidiModul* { return new MidiThruModul(e); };
    thru.imageProblem = ThruSaveImage::Problem;
    thru.ownParameters = 0;
    thru.makeImageCheck = ThruImageCheck;
    registry.Register(std::move(thru));

    ModuleTypeInfo in;
    in.code = kTypeIn;
    in.menuCaption = "Audio/Midi In";
    in.makeModule = [](ZelvoEngine& e) -> MidiModul* { return new MidiInModul(e); };
    in.imageProblem = InOutSaveImage::Problem;
    in.ownParameters = 0;
    in.refuseNew = [](const ZelvoEngine& e) {
        return e.ActiveInModule() != 0 ? std::string("Only one Midi/Audio IN module possible in each room ")
                                       : std::string();
    };
    in.questionBeforeAdding = [](const ZelvoEngine& e) {
        return e.ActiveInModule() != 0
                   ? std::string(
                         "You are going to create another IN-module in this room.\nOnly one of them will "
                         "work.\nWould you like to open a New Room first?")
                   : std::string();
    };
    in.questionTitle = "Two Midi/Audio In Modules";
    in.makeImageCheck = InOutImageCheck;
    registry.Register(std::move(in));

    ModuleTypeInfo out;
    out.code = kTypeOut;
    out.menuCaption = "Audio/Midi Out";
    out.makeModule = [](ZelvoEngine& e) -> MidiModul* { return new MidiOutModul(e); };
    out.imageProblem = InOutSaveImage::Problem;
    out.ownParameters = 0;
    out.makeImageCheck = InOutImageCheck;
    registry.Register(std::move(out));
}

}  // namespace zelvo
