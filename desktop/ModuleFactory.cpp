// Creating module panels: the factory the room reader and the "Modules" menu use.
#include "DesktopModuleTypes.h"
#include "GUIModul.h"
#include "InOutPanels.h"
#include "ModuleTypeRegistry.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

void RegisterDesktopPanels(ModuleTypeRegistry& registry) {
    if (ModuleTypeInfo* t = registry.Find(kTypeThru))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUIThruModul(&room); };
    if (ModuleTypeInfo* t = registry.Find(kTypeIn))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUIInModul(&room); };
    if (ModuleTypeInfo* t = registry.Find(kTypeOut))
        t->makePanel = [](TSchnappschuss& room) -> GUIModul* { return new GUIOutModul(&room); };
}

GUIModul* TZelvoDesktop::CreateModulePanel(int typeCode, TSchnappschuss* room) {
    if (room == nullptr) return nullptr;
    const ModuleTypeInfo* t = types_.Find(typeCode);
    return t != nullptr && t->makePanel && t->makeModule ? t->makePanel(*room) : nullptr;
}

void TZelvoDesktop::NewModuleClick(int32_t typeCode) {
    const ModuleTypeInfo* t = types_.Find(typeCode);
    if (t == nullptr) return;
    if (t->refuseNew) {
        const std::string refusal = t->refuseNew(Engine());
        if (!refusal.empty()) {
            dialogs_.MessageBox(refusal, "", DialogButtons::Ok);
            return;
        }
    }
    // A room read from a file keeps its stored places; a panel made here finds its own.
    if (GUIModul* g = CreateModulePanel(typeCode, ActiveRoom)) g->MoveToFreePlace();
}

}  // namespace zelvo
