#pragma once
// The program as it runs on JACK: the engine on the system clock with its real timer, the
// RtMidi devices, and a room In -> Thru -> Out. The input device is the program's own
// port, so test clients reach it through JACK connections.
#include <memory>
#include <optional>

#include "Clock.h"
#include "GuiNotifier.h"
#include "MidiDevicesControl.h"
#include "MidiInOut.h"
#include "RtMidiDevices.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo::test {

struct JackRig {
    SystemClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    RtMidiDevices devices;
    std::unique_ptr<ZelvoEngine> engine;
    std::optional<MidiDevicesControl> control;

    JackRig() : engine(std::make_unique<ZelvoEngine>(clock, notifier, dialogs)) {
        control.emplace(*engine, devices);
        control->MidiInDeviceName = "Zelvo2";
        engine->StartEngineTimer();
        auto* in = Add<MidiInModul>();  // opens the devices
        auto* thru = Add<MidiThruModul>();
        auto* out = Add<MidiOutModul>();
        MidiModul::ConnectOutput(in, thru, kKindNotes, kInputSignal, 0);
        MidiModul::ConnectOutput(thru, out, kKindNotes, kInputSignal, 0);
        engine->SetActiveInModule(engine->NumberOf(in));
    }
    ~JackRig() { Shutdown(); }

    // The desktop's order: no timer pass may send after the flush, and the flush goes
    // out while the output is still open.
    void Shutdown() {
        if (!control) return;
        engine->ShuttingDown.store(true);
        engine->StopSlowThread();
        engine->StopEngineTimer();
        engine->OutputSchedule.FlushAll();
        control.reset();  // closes both devices
    }

    template <class M>
    M* Add() {
        auto* m = new M(*engine);
        engine->AddModule(m);
        return m;
    }
};

}  // namespace zelvo::test
