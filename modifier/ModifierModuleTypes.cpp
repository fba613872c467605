#include "ModifierModuleTypes.h"

#include <cmath>

#include "Modifier.h"
#include "ModifierSaveImage.h"
#include "NumericHelpers.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// Every value used as an index comes back in range and the image reads back as written;
// applied onto a Modifier kept for the whole run as the panel applies it, what the engine
// then saves reads back the same.
ImageCheck MakeModifierImageCheck(ZelvoEngine& engine) {
    auto* mod = new Modifier(engine);
    engine.AddModule(mod);
    mod->BindTables();
    return [mod](const RoomModuleImage& stored) -> std::string {
        const auto s = ModifierSaveImage::Read(stored.image);  // over a fresh image, as the panel reads
        if (!InPanelReach(s.top) || !InPanelReach(s.left) || !InPanelReach(s.leftBeforeGroup) ||
            !InPanelReach(s.topBeforeGroup))
            return "panel position out of reach";
        for (size_t i = 0; i < kModifierSlots; ++i) {
            const EinModifierParameter& p = s.slotRecords[i];
            if (p.Operation < 0 || p.Operation > 11 || p.UseSource < 0 || p.UseSource > 12 ||
                p.StatusItem < 0 || p.StatusItem > 7 || !std::isfinite(p.LegacyFactor) ||
                !std::isfinite(p.LegacyDivisor))
                return "slot value out of range";
        }
        if (s.filterGrid < 0 || s.filterGrid > 19 || s.softQuantizeGrid < 0 || s.softQuantizeGrid > 19)
            return "grid out of range";
        const std::vector<uint8_t> written = s.Write();
        if (ModifierSaveImage::Read(written).Write() != written) return "reads back otherwise";
        s.ApplyTo(*mod);
        s.ApplyTablesTo(*mod);
        ModifierSaveImage taken;
        taken.TakeFrom(*mod);
        const std::vector<uint8_t> saved = taken.Write();
        if (ModifierSaveImage::Read(saved).Write() != saved) return "reads back otherwise once applied";
        return {};
    };
}

}  // namespace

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
    t.makeImageCheck = MakeModifierImageCheck;
    registry.Register(std::move(t));
    // Every Midi Out module the program makes owns a Modifier.
    registry.AddEngineSetup(InstallOutModifier);
}

void InstallOutModifier(ZelvoEngine& engine) {
    engine.MakeOutModifier = [](ZelvoEngine& e) -> std::unique_ptr<MidiModul> {
        ProbeMemory(sizeof(Modifier));
        return std::make_unique<Modifier>(e, false);
    };
}

}  // namespace zelvo
