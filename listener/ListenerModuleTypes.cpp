#include "ListenerModuleTypes.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "ByteIO.h"
#include "DatListener.h"
#include "GracePeriod.h"
#include "ListenerSaveImage.h"
#include "Table.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// The Listener's panel reads its image onto its engine; what it saves then reads back the
// same. Each image starts from the Listener as built: one kept for the whole run, as
// building a Listener per image would cost more than reading it.
ImageCheck MakeListenerImageCheck(ZelvoEngine& engine) {
    // Small memories: a size the settings take is a setting; a large one only takes time.
    auto* l = new DatListener(engine, 200, 5000);
    engine.AddModule(l);
    // The tables the parameter window would bind, so the image's table records land.
    for (int i = 0; i < listener_image::kTableRecordCount; ++i) l->AddTableCopy(std::make_unique<Table>());
    l->BindControlTables();
    std::vector<uint8_t> built;
    WriteListenerImage(built, *l, {});
    return [l, built = std::move(built)](const RoomModuleImage& stored) -> std::string {
        namespace li = listener_image;
        (void)ReadListenerImage(built, *l);
        std::vector<uint8_t> image = OverOwnImage(built, stored.image);
        // The rules took the sizes; held small here, as the Listener above is built.
        ByteReader words(std::span<const uint8_t>(image).subspan(li::kMemoryNotes, 8));
        ByteWriter sizes;
        sizes.I32(static_cast<int32_t>(10 + words.U32() % 190));
        sizes.I32(static_cast<int32_t>(1000 + words.U32() % 4000));
        std::copy_n(sizes.Data().begin(), 8, image.begin() + static_cast<std::ptrdiff_t>(li::kMemoryNotes));

        const ListenerPanelImage p = ReadListenerImage(image, *l);
        std::string problem;
        if (!InPanelReach(p.top) || !InPanelReach(p.left) || !InPanelReach(p.leftBeforeGroup) ||
            !InPanelReach(p.topBeforeGroup))
            problem = "panel position out of reach";
        else if (p.name.size() >= li::kNameBytes || p.groupName.size() >= li::kNameBytes)
            problem = "name too long";
        std::vector<uint8_t> saved = image;
        WriteListenerImage(saved, *l, p);
        std::vector<uint8_t> again = saved;
        const ListenerPanelImage back = ReadListenerImage(saved, *l);
        WriteListenerImage(again, *l, back);
        if (problem.empty() && again != saved) problem = "reads back otherwise";
        GracePeriod::Instance().Synchronize();  // frees the memories the sizes replaced
        return problem;
    };
}

}  // namespace

void RegisterListenerModuleTypes(ModuleTypeRegistry& registry) {
    ModuleTypeInfo listener;
    listener.code = kTypeListener;
    listener.menuCaption = "Listener";
    listener.makeModule = [](ZelvoEngine& e) -> MidiModul* { return new DatLokalMemListener(e); };
    listener.imageProblem = ListenerImageProblem;
    listener.ownParameters = 2;  // listening and forget
    listener.makeImageCheck = MakeListenerImageCheck;
    registry.Register(std::move(listener));
}

}  // namespace zelvo
