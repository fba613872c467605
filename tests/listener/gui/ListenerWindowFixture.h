#pragma once
// A Listener module on the test desktop's first room with its parameter window, its value
// tables seeded into the table store as identity tables, its evaluation written by hand.
#include <memory>
#include <string>

#include "DatListener.h"
#include "DesktopFixture.h"
#include "GracePeriod.h"
#include "TViewAssignListener.h"
#include "Table.h"
#include "TableStore.h"

namespace zelvo::test {

// Puts a "PT_Li " table of every catalogue number into the store, so no table is missing.
inline void SeedParameterTables(TableStore& store) {
    for (const ParameterDescriptor& d : ParameterCatalogue()) {
        if (!HasParameterTable(d)) continue;
        auto t = std::make_unique<Table>();
        t->name = "PT_Li " + std::to_string(ParameterTableNumber(d));
        store.Append(std::move(t));
    }
}

// A shown desktop with one Listener and its parameter window.
class ListenerWindowFixture : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        SeedParameterTables(*desk->Engine().Tables);
        listener = AddListener();
        window = std::make_unique<TViewAssignListener>(nullptr, *desk, *listener);
    }
    void TearDown() override {
        window.reset();
        GracePeriod::Instance().Synchronize();
        DesktopFixture::TearDown();
    }

    // A Listener of a small memory on the active room; adding it puts it on the slow list.
    DatListener* AddListener() {
        auto* l = new DatListener(desk->Engine(), 200, 20000);
        l->roomNumber = desk->ActiveRoom->Tag();
        desk->Engine().AddModule(l);
        desk->ModuleCounter += 1;
        return l;
    }

    Evaluation& Eval() { return *listener->Analysis(); }
    EineEvalParameterGruppe& G(int slot) { return *window->Group(slot); }
    // Word `offset` of a parameter's value.
    Relaxed<int32_t>& Word(int slot, int offset = 0) {
        return *EvaluationWord(Eval(), G(slot).Value, offset);
    }
    // The Listener sends after the evaluation and posts its notification; the GUI thread
    // takes it.
    void Evaluated() {
        listener->Sends().AfterEvaluation(listener->Engine().Now());
        listener->HandleNotification(kListenerEvaluated);
    }

    DatListener* listener = nullptr;
    std::unique_ptr<TViewAssignListener> window;
};

}  // namespace zelvo::test
