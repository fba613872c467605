#include "MetronomeModuleTypes.h"

#include <memory>

#include "DatTempo.h"
#include "MetronomeSaveImage.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// The Metronome's panel reads its image and the master track after it onto its engine,
// one kept for the whole run.
ImageCheck MakeMetronomeImageCheck(ZelvoEngine& engine) {
    auto* t = new DatTempo(engine);
    engine.AddModule(t);
    for (int i = 0; i < kMetronomeTableSlots; ++i)
        t->tables2[static_cast<size_t>(i)] = std::make_unique<Table>();
    return [t](const RoomModuleImage& stored) -> std::string {
        // Checked before it was taken: its master-track records follow it whole.
        if (!MetronomeSaveImage::Problem(stored.image).empty()) return "taken though refused";
        const auto own = MetronomeSaveImage{}.Write();
        const auto s = MetronomeSaveImage::Read(OverOwnImage(own, stored.image));
        if (!InPanelReach(s.top) || !InPanelReach(s.left) || !InPanelReach(s.leftBeforeGroup) ||
            !InPanelReach(s.topBeforeGroup))
            return "panel position out of reach";
        // Compared as bytes: a table's true value may be NaN.
        if (MetronomeSaveImage::Read(s.Write()).Write() != s.Write()) return "reads back otherwise";
        const auto extra = MetronomeSaveImage::ExtraBytes(stored.image);
        if (!extra || *extra != stored.extra.size()) return "extra data of another length";
        ByteReader r(stored.extra);
        s.ApplyTo(*t);
        t->ReplaceMasterTrack(ReadMasterTrackRecords(r, s.entries));
        t->Stop();
        return {};
    };
}

}  // namespace

void RegisterMetronomeModuleTypes(ModuleTypeRegistry& registry) {
    ModuleTypeInfo tempo;
    tempo.code = kTypeTempo;
    tempo.menuCaption = "Metronome";
    tempo.makeModule = [](ZelvoEngine& e) -> MidiModul* { return new DatTempo(e, e.Now()); };
    tempo.ownParameters = kTempoParameters;
    tempo.imageProblem = MetronomeSaveImage::Problem;
    tempo.extraBytes = MetronomeSaveImage::ExtraBytes;
    tempo.makeImageCheck = MakeMetronomeImageCheck;
    registry.Register(std::move(tempo));
}

}  // namespace zelvo
