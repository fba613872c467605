// The player editor of a Player of 50 tracks, each expanded with its chord area of four
// voices shown: opening it from the Player's Edit button until it is on the screen, and
// the refresh after remote changes (notification 3) with every parameter of every track
// marked changed.
#include <benchmark/benchmark.h>

#ifdef ZELVO_WITH_PLAYER

#include <QAction>
#include <QApplication>
#include <QTest>
#include <memory>

#include "Clock.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "DesktopRig.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "Knoepfe.h"
#include "MidiDevices.h"
#include "PlayerReceiveParameter.h"
#include "TPlayerEdit.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

// Measures the editor of one large Player, built once per benchmark run by PlayerRig. The
// constructor gives up early when a step fails and leaves Ready false, so both benchmarks test
// Ready before they touch the Player. One then opens and closes the editor in turn with only the
// opening timed; the other keeps a single editor open, marks the parameters untimed and times the
// notification handler.
constexpr int kTracks = 50;

// A shown main window with one Player of 50 tracks, four chord voices each, every chord area shown.
class PlayerRig {
public:
    PlayerRig() {
        folder_.SaveOwnMidiInput(dialogs_);
        desk_ = MakeDesktop(DesktopSetup::On(clock_, dialogs_, devices_, folder_.Path()));
        Shown = ShowWithFirstRoom(*desk_);
        QAction* item = desk_->MenuItem(QStringLiteral("Player"));
        if (item == nullptr) return;
        item->trigger();
        // The new module has the highest number, so the module count finds its panel. The cast
        // gives null if that panel is missing or belongs to another module type.
        panel_ = dynamic_cast<GUIPlayer*>(desk_->PanelOf(desk_->Engine().ModuleCount()));
        if (panel_ == nullptr) return;
        DatPlayer& p = *panel_->Engine();
        // Counts up from whatever tracks the Player starts with. A failed AddTrack leaves the
        // constructor, which also keeps this loop from running forever.
        while (p.TrackCount.Load() < kTracks)
            if (p.AddTrack() == nullptr) return;
        for (int i = 0; i < kTracks; ++i) {
            DatOnePlayerTrack& t = *p.Tracks[static_cast<size_t>(i)];
            t.PanelExpanded = 1;
            t.ChordsOn = 1;
            t.SetVoiceCount(4);
            t.ChordAreaShown = 1;
        }
        Ready = Shown && p.TrackCount.Load() == kTracks;
    }
    // The editor is closed first because CloseEditor reads panel_, which was looked up in the
    // desktop and must not be used once that is gone. Synchronize follows when the desktop has
    // been taken down.
    ~PlayerRig() {
        CloseEditor();
        desk_.reset();
        GracePeriod::Instance().Synchronize();
    }

    // Needs a panel, hence a Ready rig. Null means that the click produced no editor or that it
    // was not exposed in time; in the second case the editor still exists and the destructor
    // closes it.
    TPlayerEdit* OpenEditor() {
        QTest::mouseClick(panel_->EditButton, Qt::LeftButton);
        TPlayerEdit* e = panel_->Editor;
        if (e != nullptr && !QTest::qWaitForWindowExposed(e)) return nullptr;
        return e;
    }
    void CloseEditor() {
        if (panel_ == nullptr || panel_->Editor == nullptr) return;
        panel_->Editor->close();
        // Deletions put off with deleteLater wait for a running event loop, and no exec() runs
        // here, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Every parameter of every track, "Global Active" and the voices' marked changed.
    void MarkAllChanged() {
        // Sets flags only and leaves the values alone. Empty parameter and voice slots are
        // skipped; the index runs to kTracks, which Ready has confirmed.
        DatPlayer& p = *panel_->Engine();
        p.GlobalActive->Changed = 1;
        for (int i = 0; i < kTracks; ++i) {
            DatOnePlayerTrack& t = *p.Tracks[static_cast<size_t>(i)];
            for (const auto& parameter : t.Parameters)
                if (parameter != nullptr) parameter->Changed = 1;
            for (const auto& voice : t.VoiceParameters)
                if (voice != nullptr)
                    for (const auto& parameter : voice->Parameters)
                        if (parameter != nullptr) parameter->Changed = 1;
        }
    }
    DatPlayer& Player() { return *panel_->Engine(); }

    bool Shown = false;
    bool Ready = false;

private:
    TempBaseFolder folder_{"zelvo-player-editor-bench"};
    ManualClock clock_;
    ScriptedDialogs dialogs_;
    VirtualMidiDevices devices_{{"Zelvo2"}, {"Zelvo2"}};
    // Declared after the folder, clock, dialogs and devices it is built on, so these are
    // constructed before it and destroyed after it.
    DesktopPtr desk_;
    GUIPlayer* panel_ = nullptr;
};

void BM_OpenPlayerEditor50Tracks(benchmark::State& state) {
    PlayerRig rig;
    if (!rig.Ready) {
        state.SkipWithError("the Player was not built");
        return;
    }
    for (auto _ : state) {
        if (rig.OpenEditor() == nullptr) {
            state.SkipWithError("the editor did not open");
            break;
        }
        QCoreApplication::processEvents();
        state.PauseTiming();
        // The next click has to meet a Player without an open editor, so each pass closes its own.
        rig.CloseEditor();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPlayerEditor50Tracks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefreshAfterRemote50Tracks(benchmark::State& state) {
    PlayerRig rig;
    // The order matters: OpenEditor dereferences the panel, which may be null when Ready is false.
    if (!rig.Ready || rig.OpenEditor() == nullptr) {
        state.SkipWithError("the editor did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Repeated before each pass, so that every refresh starts with all flags set, whatever the
        // last one left.
        rig.MarkAllChanged();
        state.ResumeTiming();
        // Called directly instead of posted, so the handler runs inside the timed stretch.
        rig.Player().HandleNotification(kPlayerRefreshEditor);
    }
}
BENCHMARK(BM_RefreshAfterRemote50Tracks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelvo::test

#endif
