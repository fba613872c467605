#pragma once
// The program as it runs on JACK: the engine root on the system clock with its real timer,
// the program's JACK devices (and, when a test composes one, its audio driver), and a room
// In -> Thru -> Out. The input device is the program's own port, so test clients reach it
// through JACK connections.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Clock.h"
#include "EngineRoot.h"
#include "GuiNotifier.h"
#include "JackMidiDevices.h"
#include "MidiInOut.h"
#include "TempBaseFolder.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo::test {

// The program's audio driver over JACK.
inline constexpr const char* kJackDriver = "JACK: Zelvo2";

struct JackRig {
    SystemClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    JackMidiDevices devices;
    TempBaseFolder base{"zelvo-jackrig"};
    std::unique_ptr<EngineRoot> root;

    // `compose` adds what a test builds on the devices (the audio driver host) to the
    // root's options before start-up runs.
    using Compose = std::function<void(EngineRoot::Options&, JackRig&)>;

    explicit JackRig(JackMidiSetup setup = {}, const Compose& compose = {}) : devices(std::move(setup)) {
        base.SaveOwnMidiInput(dialogs);
        EngineRoot::Options o;
        o.clock = &clock;
        o.notifier = &notifier;
        o.dialogs = &dialogs;
        o.devices = &devices;
        o.base = base.Path();
        if (compose) compose(o, *this);
        root = std::make_unique<EngineRoot>(o);
        auto* in = Add<MidiInModul>();
        auto* thru = Add<MidiThruModul>();
        auto* out = Add<MidiOutModul>();
        MidiModul::ConnectOutput(in, thru, kKindNotes, kInputSignal, 0);
        MidiModul::ConnectOutput(thru, out, kKindNotes, kInputSignal, 0);
        Engine().SetActiveInModule(Engine().NumberOf(in));
    }
    ~JackRig() { root.reset(); }
    JackRig(const JackRig&) = delete;
    JackRig& operator=(const JackRig&) = delete;

    // The program's own shutdown, as its main window runs it.
    void Shutdown() { root->Shutdown(); }

    ZelvoEngine& Engine() { return root->Engine(); }
    MidiDevicesControl& Midi() { return root->Midi(); }

    template <class M>
    M* Add() {
        auto* m = new M(Engine());
        Engine().AddModule(m);
        return m;
    }
};

}  // namespace zelvo::test
