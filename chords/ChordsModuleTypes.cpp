#include "ChordsModuleTypes.h"

#include "DatHarmony.h"
#include "InOutSaveImage.h"
#include "NumericHelpers.h"

namespace zelvo {

void RegisterChordsModuleTypes(ModuleTypeRegistry& registry) {
    ModuleTypeInfo harmony;
    harmony.code = kTypeHarmony;
    harmony.makeModule = [](ZelvoEngine& e) -> MidiModul* {
        ProbeMemory(sizeof(DatHarmony));
        return new DatHarmony(e);
    };
    // Its image is the Thru panel's: int32 top, int32 left.
    harmony.imageProblem = ThruSaveImage::Problem;
    harmony.ownParameters = 0;
    registry.Register(std::move(harmony));
}

}  // namespace zelvo
