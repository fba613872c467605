#include "MetronomeModuleTypes.h"

#include "DatTempo.h"
#include "MetronomeSaveImage.h"
#include "ZelvoEngine.h"

namespace zelvo {

void RegisterMetronomeModuleTypes(ModuleTypeRegistry& registry) {
    ModuleTypeInfo tempo;
    tempo.code = kTypeTempo;
    tempo.menuCaption = "Metronome";
    tempo.makeModule = [](ZelvoEngine& e) -> MidiModul* { return new DatTempo(e, e.Now()); };
    tempo.ownParameters = kTempoParameters;
    tempo.imageProblem = MetronomeSaveImage::Problem;
    tempo.extraBytes = MetronomeSaveImage::ExtraBytes;
    registry.Register(std::move(tempo));
}

}  // namespace zelvo
