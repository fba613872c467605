// The program's module types as the program, the desktop test rig and the room fuzz target
// compose them, on a headless engine: a module says itself where it ticks, so none needs a
// panel to be ticked, and what a subsystem sets up on the engine comes with its types.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Clock.h"
#include "GuiNotifier.h"
#include "ModuleTypeRegistry.h"
#include "ProgramModuleTypes.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo::test {
namespace {

struct Program {
    ManualClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    ZelvoEngine engine{clock, notifier, dialogs};
    ModuleTypeRegistry types;

    Program() { RegisterProgramModuleTypes(types); }
    // A module of the type, made as a panel makes it, in room `room`; null when not built.
    MidiModul* Make(int32_t code, int32_t room) {
        const ModuleTypeInfo* t = types.Find(code);
        if (t == nullptr) return nullptr;
        MidiModul* m = t->makeModule(engine);
        m->roomNumber = room;
        engine.AddModule(m);
        return m;
    }
    long Ticked(const MidiModul* m) const {
        return std::count(engine.FastModules.begin(), engine.FastModules.end(), m);
    }
};

TEST(ProgramModuleTypesTest, WhatServesOnTheTimerIsTickedThereFromItsAddingWithWhatItKeeps) {
    Program p;
    MidiModul* metronome = p.Make(kTypeTempo, 2);
    MidiModul* audioToMidi = p.Make(kTypePitchToMidi, 2);
    MidiModul* listener = p.Make(kTypeListener, 3);
    MidiModul* out = p.Make(kTypeOut, 2);
    if (metronome == nullptr || audioToMidi == nullptr || listener == nullptr)
        GTEST_SKIP() << "a subsystem not built";
    EXPECT_EQ(p.Ticked(metronome), 1);
    EXPECT_EQ(p.Ticked(audioToMidi), 1);
    EXPECT_EQ(p.Ticked(listener), 0);
    EXPECT_EQ(p.Ticked(out), 0);
    // The Listener's own tracker, in the Listener's room.
    const std::vector<MidiModul*> own = listener->OwnModules();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(p.Ticked(own[0]), 1);
    EXPECT_EQ(own[0]->roomNumber, 3);
    // Listed once, whoever adds it again.
    p.engine.AddFastModule(metronome);
    EXPECT_EQ(p.Ticked(metronome), 1);
    // The tracker leaves with its Listener.
    p.engine.DeleteModule(p.engine.NumberOf(listener));
    EXPECT_EQ(p.engine.FastModules, (std::vector<MidiModul*>{metronome, audioToMidi}));
}

TEST(ProgramModuleTypesTest, TheEngineSetUpGivesEveryOutModuleItsModifier) {
    Program p;
    if (p.types.Find(kTypeModifier) == nullptr) GTEST_SKIP() << "the Modifier not built";
    EXPECT_TRUE(p.Make(kTypeOut, 1)->OwnModules().empty());
    p.types.SetUpEngine(p.engine);
    const std::vector<MidiModul*> own = p.Make(kTypeOut, 1)->OwnModules();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]->type, kTypeModifier);
}

}  // namespace
}  // namespace zelvo::test
