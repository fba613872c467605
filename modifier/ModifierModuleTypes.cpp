#include "ModifierModuleTypes.h"

#include "Modifier.h"
#include "ModifierSaveImage.h"
#include "NumericHelpers.h"
#include "ZelvoEngine.h"

namespace zelvo {

void RegisterModifierModuleTypes(ModuleTypeRegistry& registry) {
    ModuleTypeInfo t;
    t.code = kTypeModifier;
    t.menuCaption = "Modifier (Ctr+M)";
    t.shortcut = 'M';
    t.makeModule = [](ZelvoEngine& e) -> MidiModul* {
        ProbeMemory(sizeof(Modifier));
        return new Modifier(e);
    };
    t.imageProblem = ModifierSaveImage::Problem;
    t.ownParameters = 128;
    registry.Register(std::move(t));
}

void InstallOutModifier(ZelvoEngine& engine) {
    engine.MakeOutModifier = [](ZelvoEngine& e) -> std::unique_ptr<MidiModul> {
        ProbeMemory(sizeof(Modifier));
        return std::make_unique<Modifier>(e, false);
    };
}

}  // namespace zelvo
