#pragma once
// A headless engine on a hand-stepped clock, with in-process MIDI output and scripted
// dialogs, for tests that drive the engine without threads of its own.
#include <memory>
#include <vector>

#include "Clock.h"
#include "GracePeriod.h"
#include "GuiNotifier.h"
#include "MidiOutPort.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"
#ifdef ZELVO_WITH_MODIFIER
#include "ModifierModuleTypes.h"
#endif

namespace zelvo::test {

// Records what reaches it, on which input. It stands in for module types not built yet,
// and says of itself what a module of its type code would.
class ProbeModule : public MidiModul {
public:
    explicit ProbeModule(ZelvoEngine& engine, int32_t typeCode = kTypeThru) : MidiModul(engine) {
        type = typeCode;
        if (typeCode == kTypeIn || typeCode == kTypePitchToMidi) audioKind = kKindAudioFromIn;
        if (typeCode == kTypePlayer) audioKind = kKindAudioFromPlayer;
        if (typeCode == kTypeTempo) syncKind = kKindMetronomeSync;
        if (typeCode == kTypeListener) syncKind = kKindListenerSync;
        rawValues = typeCode == kTypePlayer || typeCode == kTypeModifier;
    }
    int32_t AudioOutputKind() const override { return audioKind; }
    int32_t SyncOutputKind() const override { return syncKind; }
    bool TakesRawControllerValues() const override { return rawValues; }
    int32_t OutputNumberOfList(int list) const override {
        return static_cast<size_t>(list) < outputNumbers.size() ? outputNumbers[static_cast<size_t>(list)]
                                                                : list;
    }
    std::vector<int> ListsOfOutputNumber(int32_t number) const override {
        std::vector<int> lists;
        for (size_t i = 0; i < outputNumbers.size(); ++i)
            if (outputNumbers[i] == number) lists.push_back(static_cast<int>(i));
        return lists;
    }
    void SourceWired(const MidiModul& source, int32_t /*input*/) override { sourcesWired.push_back(&source); }
    std::vector<MidiModul*> OwnModules() const override { return own; }
    void Receive(MidiChannelMessage* e) override {
        signal.push_back(*e);
        pointers.push_back(e);
        if (passOn) SendToOutput(e);
    }
    void ReceiveControl(MidiChannelMessage* e) override {
        control.push_back(*e);
        MidiModul::ReceiveControl(e);
    }
    void FastTick(int32_t tick) override { fastTicks.push_back(tick); }
    void SlowTick(int32_t tick) override { slowTicks.push_back(tick); }
    void HandleNotification(int code) override { notifications.push_back(code); }

    std::vector<MidiChannelMessage> signal, control;
    std::vector<const MidiChannelMessage*> pointers;
    std::vector<int32_t> fastTicks, slowTicks;
    std::vector<int> notifications;
    bool passOn = false;
    int32_t audioKind = kKindAudio;
    int32_t syncKind = kKindNotes;
    bool rawValues = false;
    std::vector<int32_t> outputNumbers;  // the number each parameter output shows
    std::vector<const MidiModul*> sourcesWired;
    std::vector<MidiModul*> own;
};

struct EngineFixture {
    ManualClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    RecordingMidiOutput out;
    std::unique_ptr<ZelvoEngine> engine;

    EngineFixture() : engine(std::make_unique<ZelvoEngine>(clock, notifier, dialogs)) {
        engine->OutputSchedule.SetOutput(&out);
#ifdef ZELVO_WITH_MODIFIER
        InstallOutModifier(*engine);  // as the program does at start-up
#endif
    }
    ~EngineFixture() {
        engine->OutputSchedule.SetOutput(nullptr);
        // What the engine and the test retired is freed before the next test, so the leak
        // check at exit sees only real leaks.
        engine.reset();
        GracePeriod::Instance().Synchronize();
    }

    template <class M, class... A>
    M* Add(A&&... args) {
        auto* m = new M(*engine, std::forward<A>(args)...);
        engine->AddModule(m);
        return m;
    }
    WireResult Wire(MidiModul* from, MidiModul* to, int32_t kind = kKindNotes, int32_t input = kInputSignal,
                    int32_t index = 0) {
        return MidiModul::ConnectOutput(from, to, kind, input, index);
    }
    WireResult Unwire(MidiModul* from, MidiModul* to, int32_t kind = kKindNotes, int32_t input = kInputSignal,
                      int32_t index = 0) {
        return MidiModul::DisconnectOutput(from, to, kind, input, index);
    }
};

}  // namespace zelvo::test
