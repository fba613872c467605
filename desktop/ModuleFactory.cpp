// Creating module panels: the factory the room reader uses and the "Modules" menu.
#include "InOutPanels.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

GUIModul* TZelvoDesktop::CreateModulePanel(int typeCode, TSchnappschuss* room) {
    if (room == nullptr) return nullptr;
    // Types whose subsystems are not built yet have no panel, like an unknown code.
    switch (typeCode) {
        case kTypeThru:
            return new GUIThruModul(room);
        case kTypeIn:
            return new GUIInModul(room);
        case kTypeOut:
            return new GUIOutModul(room);
        default:
            return nullptr;
    }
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

// The room file, the module clipboard, groups and the settings dialog are built by their
// own parts of the desktop; until then their commands do nothing.
void TZelvoDesktop::ReadRoom() {}
void TZelvoDesktop::WriteRoom(int /*mode*/) {}
void TZelvoDesktop::MakeGroupofSelectedModules1Click() {}
void TZelvoDesktop::ExpandselectedGroup1Click() {}
void TZelvoDesktop::RestoreViewbeforelastExpand1Click() {}
void TZelvoDesktop::HardwareSettings1Click() {}

}  // namespace zelvo
