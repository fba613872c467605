// The Listener's parameter window after an evaluation: one refresh with all 108 parameters
// changed and 20 sends wired to an Out module, the sends leaving from the Listener's step
// after the evaluation and the window showing them on the notification.
#include <benchmark/benchmark.h>

#ifdef ZELVO_WITH_LISTENER

#include <QApplication>
#include <QTest>
#include <memory>

#include "Clock.h"
#include "DatListener.h"
#include "DesktopRig.h"
#include "Evaluation.h"
#include "GUIModul.h"
#include "GracePeriod.h"
#include "MidiDevices.h"
#include "TSchnappschuss.h"
#include "TViewAssignListener.h"
#include "TZelvoDesktop.h"
#include "Table.h"
#include "TableStore.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

constexpr int kSends = 20;

// A shown window on a Listener whose 20 real-value sends go to one Out module.
class WindowRig {
public:
    WindowRig() {
        folder_.SaveOwnMidiInput(dialogs_);
        desk_ = MakeDesktop(DesktopSetup::On(clock_, dialogs_, devices_, folder_.Path()));
        Shown = ShowWithFirstRoom(*desk_);
        TableStore& store = *desk_->Engine().Tables;
        for (const ParameterDescriptor& d : ParameterCatalogue()) {
            if (!HasParameterTable(d)) continue;
            auto t = std::make_unique<Table>();
            t->name = "PT_Li " + std::to_string(ParameterTableNumber(d));
            store.Append(std::move(t));
        }
        listener_ = new DatListener(desk_->Engine(), 200, 20000);
        listener_->roomNumber = desk_->ActiveRoom->Tag();
        desk_->Engine().AddModule(listener_);
        desk_->ModuleCounter += 1;
        GUIModul* out = desk_->CreateModulePanel(kTypeOut, desk_->ActiveRoom);
        window_ = std::make_unique<TViewAssignListener>(nullptr, *desk_, *listener_);
        window_->show();
        Shown = Shown && QTest::qWaitForWindowExposed(window_.get());
        for (int i = 0; i < kSends; ++i) {
            EineEvalParameterGruppe& g = *window_->Group(i);
            EinEvalEinzelParameter& row = g.AverageRow != nullptr ? *g.AverageRow : *g.MinRow;
            row.RealSendButton->click();
            const ListenerParameterOutput* o = listener_->ParameterOutputOf(row.RealOutputId);
            MidiModul::ConnectOutput(listener_, out->Module(), kKindIndexedBase + o->slot, kInputSignal, 0);
        }
        QCoreApplication::processEvents();
    }
    ~WindowRig() {
        window_.reset();
        GracePeriod::Instance().Synchronize();
    }

    // Every value of every parameter moves.
    void ChangeAll(int round) {
        for (EinEvalEinzelParameter* row : window_->ValueFields)
            row->Value->Store(1 + (round + row->RealOutputId) % 120);
        Evaluation& e = *listener_->Analysis();
        const char* text = round % 2 == 0 ? "C Maj" : "Abm";
        for (SharedText<kSharedTextSize>* t :
             {&e.TimeSignatureText, &e.GeneralTonalRegion, &e.LocalTonalRegion, &e.LastChordTonality})
            t->Set(text);
        for (size_t c = 0; c < 12; ++c) e.CurrentScale[c] = (round + static_cast<int>(c)) % 2;
    }
    size_t Sent() const { return devices_.LastOutput()->sent.size(); }
    // The slow thread's step after the evaluation: the controllers leave.
    void SendAfterEvaluation() { listener_->Sends().AfterEvaluation(clock_.EngineTick()); }
    DatListener& Listener() { return *listener_; }
    bool Shown = false;

private:
    TempBaseFolder folder_{"zelvo-listener-window-bench"};
    ManualClock clock_;
    ScriptedDialogs dialogs_;
    VirtualMidiDevices devices_{{"Zelvo2"}, {"Zelvo2", "Synth A"}};
    DesktopPtr desk_;
    DatListener* listener_ = nullptr;
    std::unique_ptr<TViewAssignListener> window_;
};

// The Listener's sends and comparisons, then the notification handled: the texts of the
// visible boxes.
void BM_ListenerWindowRefresh(benchmark::State& state) {
    WindowRig rig;
    if (!rig.Shown) state.SkipWithError("window not shown");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.ChangeAll(++round);
        const size_t before = rig.Sent();
        state.ResumeTiming();
        rig.SendAfterEvaluation();
        rig.Listener().HandleNotification(kListenerEvaluated);
        if (rig.Sent() != before + kSends) state.SkipWithError("not every controller left");
    }
}
BENCHMARK(BM_ListenerWindowRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

// The posted path: the Listener sends, the evaluation posts, the GUI thread takes the
// message, refreshes and paints the window.
void BM_ListenerWindowNotificationToDevice(benchmark::State& state) {
    WindowRig rig;
    if (!rig.Shown) state.SkipWithError("window not shown");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.ChangeAll(++round);
        const size_t before = rig.Sent();
        state.ResumeTiming();
        rig.SendAfterEvaluation();
        rig.Listener().PostNotification(kListenerEvaluated);
        while (rig.Sent() < before + kSends) QCoreApplication::processEvents();
        QCoreApplication::processEvents();  // the repaint the refresh asked for
    }
}
BENCHMARK(BM_ListenerWindowNotificationToDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelvo::test

#endif
