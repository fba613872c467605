// The Modifier's editor window with every condition and every modification row set: opening
// it from the Modifier's Edit button until it is on the screen, and the refresh after a
// remote change or a Control Change 6 (notification 1).
#include <benchmark/benchmark.h>

#ifdef ZELVO_WITH_MODIFIER

#include <QAction>
#include <QApplication>
#include <QTest>
#include <array>
#include <filesystem>
#include <string>

#include "Clock.h"
#include "DesktopRig.h"
#include "GUIModifier.h"
#include "GracePeriod.h"
#include "Knoepfe.h"
#include "MidiDevices.h"
#include "ModificationRows.h"
#include "Modifier.h"
#include "TEditModifier.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

// The operation of each slot that shows the most value fields (two where a row has two).
constexpr std::array<int, kModifierSlots> kFullOperations = {
    kOpSet,          kOpRandomSet,       kOpRandomSet,    kOpRandomSet, kOpRandomSet, kOpRandomSet,
    kOpRandomSet,    kOpRandomSet,       kOpRandomOffset, kOpRandomSet, kOpRandomSet, kOpRandomSet,
    kOpRandomOffset, kOpToControllerOut, kOpRandomSet,    kOpRandomSet};

// A shown main window with one Modifier whose conditions are all "inside" and whose rows all
// show value fields, each with a value.
class ModifierRig {
public:
    ModifierRig() {
        folder_.SaveOwnMidiInput(dialogs_);
        // The Modifier's shipped tables, so that none is asked for.
        const std::filesystem::path tables = folder_.Path() / "Tables";
        std::filesystem::create_directories(tables);
        for (const auto& entry : std::filesystem::directory_iterator(ZELVO_TABLES_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("PT_MO ") || name.starts_with("PT_ME "))
                std::filesystem::copy_file(entry.path(), tables / name);
        }
        desk_ = MakeDesktop(DesktopSetup::On(clock_, dialogs_, devices_, folder_.Path()));
        const bool shown = ShowWithFirstRoom(*desk_);
        QAction* item = desk_->MenuItem(QStringLiteral("Modifier (Ctr+M)"));
        if (item == nullptr) return;
        item->trigger();
        QCoreApplication::processEvents();  // the engine's notice binds the tables
        panel_ = dynamic_cast<GUIModifier*>(desk_->PanelOf(desk_->Engine().ModuleCount()));
        if (panel_ == nullptr || panel_->Engine() == nullptr) return;
        Modifier& m = *panel_->Engine();
        for (int k = 2; k < kModifierFilters; ++k) {
            EinFilterParameter& f = m.Filters[static_cast<size_t>(k)];
            f.Comparison = kCmpInside;
            f.Left = k == 2 ? 3 : 10 + k;
            f.Right = k == 2 ? 9 : 90 + k;
        }
        for (int s = 0; s < kModifierSlots; ++s) {
            EinModifierParameter& p = m.Slots[static_cast<size_t>(s)];
            p.Operation = kFullOperations[static_cast<size_t>(s)];
            p.RandomMin = 5;
            p.RandomMax = 9;
            p.OffsetMin = -7;
            p.OffsetMax = 7;
            p.ControllerChannel = 4;
        }
        m.lastController6.store(42);
        Ready = shown;
    }
    ~ModifierRig() {
        CloseEditor();
        desk_.reset();
        GracePeriod::Instance().Synchronize();
    }

    TEditModifier* OpenEditor() {
        QTest::mouseClick(panel_->EditButton, Qt::LeftButton);
        TEditModifier* e = panel_->Editor.data();
        if (e != nullptr && !QTest::qWaitForWindowExposed(e)) return nullptr;
        return e;
    }
    void CloseEditor() {
        if (panel_ == nullptr || panel_->Editor.isNull()) return;
        panel_->Editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Modifier& Mod() { return *panel_->Engine(); }
    // Whether the window shows both limits of every condition and the value fields of every row.
    static bool AllFieldsShown(const TEditModifier& e) {
        for (int k = 2; k <= 10; ++k)
            if (!e.Filters->RightFields[static_cast<size_t>(k)]->isVisible()) return false;
        for (int s = 1; s < kModifierSlots; ++s) {
            const int op = kFullOperations[static_cast<size_t>(s)];
            const int first = op == kOpRandomSet ? 5 : 7;
            if (op != kOpToControllerOut && (e.Modifications->FieldOf(s, first) == nullptr ||
                                             e.Modifications->FieldOf(s, first + 1) == nullptr))
                return false;
        }
        return true;
    }

    bool Ready = false;

private:
    TempBaseFolder folder_{"zelvo-modifier-editor-bench"};
    ManualClock clock_;
    ScriptedDialogs dialogs_;
    VirtualMidiDevices devices_{{"Zelvo2"}, {"Zelvo2"}};
    DesktopPtr desk_;
    GUIModifier* panel_ = nullptr;
};

void BM_OpenModifierEditorAllSet(benchmark::State& state) {
    ModifierRig rig;
    TEditModifier* first = rig.Ready ? rig.OpenEditor() : nullptr;
    if (first == nullptr || !ModifierRig::AllFieldsShown(*first)) {
        state.SkipWithError("the editor did not open with every field");
        return;
    }
    rig.CloseEditor();
    for (auto _ : state) {
        if (rig.OpenEditor() == nullptr) {
            state.SkipWithError("the editor did not open");
            break;
        }
        QCoreApplication::processEvents();
        state.PauseTiming();
        rig.CloseEditor();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenModifierEditorAllSet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefreshModifierEditorAllSet(benchmark::State& state) {
    ModifierRig rig;
    TEditModifier* e = rig.Ready ? rig.OpenEditor() : nullptr;
    if (e == nullptr || !ModifierRig::AllFieldsShown(*e)) {
        state.SkipWithError("the editor did not open with every field");
        return;
    }
    int value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // New values in the conditions and the rows, so that every field's text changes.
        value = (value + 1) % 64;
        Modifier& m = rig.Mod();
        for (int k = 2; k < kModifierFilters; ++k) {
            m.Filters[static_cast<size_t>(k)].Left = 2 + value % 10;
            m.Filters[static_cast<size_t>(k)].Right = 12 + value;
        }
        for (auto& p : m.Slots) {
            p.RandomMin = 1 + value % 8;
            p.OffsetMin = -value;
        }
        m.lastController6.store(value);
        state.ResumeTiming();
        m.HandleNotification(kNoticeRefreshEditor);
    }
}
BENCHMARK(BM_RefreshModifierEditorAllSet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelvo::test

#endif
