#pragma once
// A panel for module types whose own panels are not built yet: a pass-through engine
// module of the given type code carrying the connectors that type has and the Active,
// Mute, Edit and Delete buttons.
#include "Connectors.h"
#include "EngineFixture.h"
#include "GUIModul.h"
#include "Knoepfe.h"
#include "TZelvoDesktop.h"

namespace zelvo::test {

class ProbeEngine : public ProbeModule {
public:
    ProbeEngine(ZelvoEngine& engine, int32_t typeCode) : ProbeModule(engine, typeCode) {
        passOn = true;
        ++engine.ModuleTypeCount[static_cast<size_t>(typeCode)];  // as every engine constructor does
    }
    void ShowActiveState(bool down) override { activeShown.push_back(down); }
    void ShowMuteState(bool down) override { muteShown.push_back(down); }
    void OpenEditor() override { ++editorsOpened; }
    std::vector<bool> activeShown, muteShown;
    int editorsOpened = 0;
};

class ProbePanel : public GUIModul {
public:
    ProbePanel(TSchnappschuss* room, int32_t typeCode) : GUIModul(room) {
        SignalInput = new Eingang(this);
        ControlInput = new DataEingang(this);
        engine = new ProbeEngine(Desktop().Engine(), typeCode);
        AddModuleToDesktop(engine);
        ModuleName = QStringLiteral("Probe ") + QString::number(Tag());
        SetCaption(ModuleName);
        // The sync connector reads the type from the engine module, built above.
        if (typeCode == kTypeTempo || typeCode == kTypeListener)
            SyncOutput = new SyncAusgang(this);
        else
            MainOutput = new Ausgang(this);
        if (typeCode == kTypeListener) {
            PlayerOutput = new Listener_PlayerAusgang(this);
            PlayerOutput->move(PlayerOutput->x(), 43);
        }
        if (typeCode == kTypePlayer) {
            ListenerInput = new Listener_PlayerEingang(this);
            ListenerInput->move(2, 43);
        }
        ActiveButton = new ActiveKnopf(this, QStringLiteral("Off"));
        MuteButton = new MuteKnopf(this);
        EditButton = new EditKnopf(this);
        DeleteButton = new DeleteKnopf(this);
        DeleteButton->move(5, 62);
        AttachMeters();
    }
    ProbeEngine* engine = nullptr;
};

}  // namespace zelvo::test
