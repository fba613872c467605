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
    ProbeEngine(ZelvoEngine& engine, int32_t typeCode) : ProbeModule(engine, typeCode) { passOn = true; }
    void ShowActiveState(bool down) override { activeShown.push_back(down); }
    void ShowMuteState(bool down) override { muteShown.push_back(down); }
    std::vector<bool> activeShown, muteShown;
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
    void OpenEditor() override { ++editorsOpened; }
    Ausgang* IndexedOutputConnector(int list) const override {
        return static_cast<size_t>(list) < ListenerOutputs.size() ? ListenerOutputs[static_cast<size_t>(list)]
                                                                  : nullptr;
    }
    Ausgang* TrackOutputConnector(int slot) const override {
        return static_cast<size_t>(slot) < PlayerOutputs.size() ? PlayerOutputs[static_cast<size_t>(slot)]
                                                                : nullptr;
    }
    ProbeEngine* engine = nullptr;
    int editorsOpened = 0;
    // A Listener's parameter outputs and a Player's individual outputs, by list number.
    std::array<ListenerEinzelAusgang*, 300> ListenerOutputs{};
    std::array<EinzelAusgangPlayer*, 300> PlayerOutputs{};
};

}  // namespace zelvo::test
