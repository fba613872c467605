#pragma once
// A main window with a rooms folder whose table store holds the Listener's two real-time
// tables, a hand-stepped engine, and Listeners made from the menu as a user makes them.
#include <QCoreApplication>
#include <QTest>
#include <memory>

#include "AssignButtons.h"
#include "AssignControllerFeld.h"
#include "DatListener.h"
#include "GUIListener.h"
#include "ListenerSettings.h"
#include "ListenerTables.h"
#include "ParameterCatalogue.h"
#include "RoomFixture.h"
#include "Table.h"
#include "TableStore.h"

namespace zelvo::test {

// What the panel asked of its window.
struct WindowCalls {
    int refreshes = 0;
    int loads = 0;
};

// The program's window, with the panel's calls counted.
class CountingWindow final : public PanelWindowLink {
public:
    CountingWindow(std::unique_ptr<PanelWindowLink> inner, WindowCalls& calls)
        : inner_(std::move(inner)), calls_(calls) {}
    QWidget* Window() override { return inner_->Window(); }
    void Refresh() override {
        ++calls_.refreshes;
        inner_->Refresh();
    }
    void ApplyLoadedState() override {
        ++calls_.loads;
        inner_->ApplyLoadedState();
    }
    void StoreState() override { inner_->StoreState(); }
    void ShowListening(bool on) override { inner_->ShowListening(on); }
    void ShowForgetBlank(bool blank) override { inner_->ShowForgetBlank(blank); }

private:
    std::unique_ptr<PanelWindowLink> inner_;
    WindowCalls& calls_;
};

// The room tests' window, with the Listener's two real-time tables in its store and the
// window maker counting what the panel asks of the window.
class ListenerFixture : public RoomFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(SeedListenerTables(base, seedListeningTable));
        original_ = ListenerParameterWindowMaker();
        ListenerParameterWindowMaker() = [this](GUIListener& panel) -> std::unique_ptr<PanelWindowLink> {
            return std::make_unique<CountingWindow>(original_(panel), calls);
        };
        RoomFixture::SetUp();
    }
    void TearDown() override {
        RoomFixture::TearDown();
        ListenerParameterWindowMaker() = original_;
    }

    // "Listener" from the menu; the new panel.
    GUILokalMemListener* NewListener() {
        const int before = ModuleCount();
        Choose("Listener");
        if (ModuleCount() != before + 1) return nullptr;
        return dynamic_cast<GUILokalMemListener*>(desk->PanelOf(ModuleCount()));
    }
    static DatListener& EngineOf(GUIListener* p) { return *p->Listener(); }
    // The settings area of the panel's window.
    static ListenerSettingsArea* Settings(GUIListener* p) {
        return p->WindowLink()->Window()->findChild<ListenerSettingsArea*>();
    }

    // The engine's passes of `ticks` ticks, then what they posted.
    void Step(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            clock.Advance(1);
            desk->Engine().TimerCallback();
            desk->Engine().SlowTick();
        }
        QCoreApplication::processEvents();
    }

    // The output the program has open now; null when none.
    VirtualMidiOutput* OpenOutput() {
        for (auto& o : devices.outputs)
            if (o->open) return o.get();
        return nullptr;
    }

    WindowCalls calls;
    bool seedListeningTable = true;

    static uint32_t Packed(int status, int channel, int d1, int d2) {
        return static_cast<uint32_t>(status + channel - 1) | (static_cast<uint32_t>(d1) << 8) |
               (static_cast<uint32_t>(d2) << 16);
    }

private:
    ListenerWindowMaker original_;
};

}  // namespace zelvo::test
