#pragma once
// The Listener's panel: it builds the Listener with its private pitch tracker and its
// parameter window, carries the connectors through which notes, audio and controllers
// reach the Listener and through which it feeds Players and Metronomes, the Active,
// Forget, Edit and Delete buttons, and a growing column of parameter outputs. Its save
// image is the Listener's (ListenerSaveImage.h). GUI thread only.
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "Connectors.h"
#include "GUIModul.h"
#include "Knoepfe.h"
#include "ListenerView.h"

namespace zelvo {

// The Listener module's engine (Dat: the engine half of a module).
class DatListener;
class GUIListener;

// The Forget button (Knopf = button): forgets the Listener's memory; "Blank" in bold red
// until input is taken in again, "Forget" in plain black.
class ForgetKnopf : public ModulKnopf {
public:
    ForgetKnopf(QWidget* parent, GUIModul* panel);
    void ForgetKnopfClick();
    // 1 shows "Blank", 0 "Forget".
    void ForgetKnopfShowForget(int flag);
    bool ShowsBlank() const { return blank_; }

private:
    bool blank_ = false;
};

// One parameter output on a Listener's panel; it follows its output when saving moves it
// down the column (Einzel = single).
class ListenerParameterConnector : public ListenerEinzelAusgang {
public:
    using ListenerEinzelAusgang::ListenerEinzelAusgang;
    // The output now sends on indexed list `slot`.
    void MoveToSlot(int slot);
};

// The parameter window as the panel drives it: whoever builds the window implements it.
class PanelWindowLink {
public:
    virtual ~PanelWindowLink() = default;
    virtual QWidget* Window() = 0;
    // After each evaluation cycle: show the values the Listener took and sent.
    virtual void Refresh() = 0;
    // After a save image was applied: every control shows the state now in force.
    virtual void ApplyLoadedState() = 0;
    // Before a save: what the window holds goes into the Listener's state.
    virtual void StoreState() {}
    // The listening flag changed from elsewhere.
    virtual void ShowListening(bool on) = 0;
    virtual void ShowForgetBlank(bool blank) = 0;
};

// Builds a Listener's parameter window, hidden, owned by the panel.
using ListenerWindowMaker = std::function<std::unique_ptr<PanelWindowLink>(GUIListener& panel)>;
// The maker the panels use; the default window holds the settings area only.
ListenerWindowMaker& ListenerParameterWindowMaker();

// The panel's part shared by Listener panels: the engine object, the parameter outputs,
// the window and the save image.
class GUIListener : public GUIModul, public ListenerView {
public:
    explicit GUIListener(TSchnappschuss* owner);
    ~GUIListener() override;

    // The Listener; null once deleted.
    DatListener* Listener() const;
    PanelWindowLink* WindowLink() const { return window_.get(); }

    // The Edit button: shows the parameter window.
    void OpenEditor() override;
    Ausgang* IndexedOutputConnector(int list) const override;

    SpiegelDescriptor SaveToSpiegel() override;
    void LoadFromSpiegel(std::span<const uint8_t> image) override;

    // --- ListenerView ---
    void ListenerEvaluated() override;
    void ShowListening(bool on) override;
    void ShowForgetBlank(bool blank) override;
    void ParameterOutputAdded(int slot) override;
    void ParameterOutputSent(int slot) override;
    std::string StoredModuleName() const override;

    ForgetKnopf* ForgetButton = nullptr;
    // The panel's height before any parameter output: outputs stand below it.
    int BaseHeight = 0;
    // The parameter outputs, filled from the front without gaps.
    std::array<ListenerParameterConnector*, 300> ParameterOutputs{};

protected:
    // The window, once the panel and the Listener exist.
    void BuildWindow();
    // Removes the outputs the window switched off; the later ones move down the array and
    // keep their places on the panel.
    void RemoveSwitchedOffOutputs();

    std::vector<uint8_t> image_;  // the save image, kept between saves
    std::unique_ptr<PanelWindowLink> window_;
};

// The Listener panel of module type 8 (LokalMem = with a memory of its own).
class GUILokalMemListener : public GUIListener {
public:
    explicit GUILokalMemListener(TSchnappschuss* owner);
};

}  // namespace zelvo
