#include "ListenerModuleTypes.h"

#include "DatListener.h"
#include "ListenerSaveImage.h"

namespace zelvo {

void RegisterListenerModuleTypes(ModuleTypeRegistry& registry) {
    ModuleTypeInfo listener;
    listener.code = kTypeListener;
    listener.menuCaption = "Listener";
    listener.makeModule = [](ZelvoEngine& e) -> MidiModul* { return new DatListener(e); };
    listener.imageProblem = ListenerImageProblem;
    listener.ownParameters = 2;  // listening and forget
    registry.Register(std::move(listener));
}

}  // namespace zelvo
