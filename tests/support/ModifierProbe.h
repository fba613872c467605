#pragma once
// What a Modifier keeps from one event to the next, read from what leaves it: each probe
// plays events straight into the Modifier with only the rule it needs set, records what
// comes out on an output wired for the while, and puts the Modifier's rules and switches
// back. What the probe plays reaches the Modifier's other outputs too, and moves its rests.
#include <array>
#include <vector>

#include "EngineFixture.h"
#include "Modifier.h"

namespace zelvo::test {

class ModifierProbe {
public:
    ModifierProbe(ZelvoEngine& engine, Modifier& mod)
        : mod_(mod),
          slots_(mod.Slots),
          filters_(mod.Filters),
          active_(mod.active.load()),
          mute_(mod.mute.load()) {
        recorder_ = new ProbeModule(engine);
        engine.AddModule(recorder_);
        MidiModul::ConnectOutput(&mod_, recorder_, kKindNotes, kInputSignal, 0);
        for (EinModifierParameter& s : mod_.Slots) Modifier::Put(s.Operation, kOpKeep);
        for (EinFilterParameter& f : mod_.Filters) Modifier::Put(f.Comparison, kCmpIgnore);
        mod_.SetActive(true);
        mod_.SetMute(false);
    }
    ~ModifierProbe() {
        MidiModul::DisconnectOutput(&mod_, recorder_, kKindNotes, kInputSignal, 0);
        mod_.Slots = slots_;
        mod_.Filters = filters_;
        mod_.active.store(active_);
        mod_.mute.store(mute_);
    }
    ModifierProbe(const ModifierProbe&) = delete;
    ModifierProbe& operator=(const ModifierProbe&) = delete;

    // How many Note-Ons the delay slot (10, "set" 100 ms) or the soft-quantize slot (12,
    // "set" 127) can still move and pair with their Note-Offs: a map's worth of Note-Ons of
    // fresh note ids due at `due` goes in, those that come out moved found a free pair, and
    // their Note-Offs free the pairs again. Soft-quantize needs a running clock wired whose
    // previous line lies at or before `due`.
    int FreeNotePairs(int slot, int32_t due) {
        Modifier::Put(mod_.Slots[static_cast<size_t>(slot)].Operation, kOpSet);
        Modifier::Put(mod_.Slots[static_cast<size_t>(slot)].SetValue, slot == 12 ? 127 : 100);
        recorder_->signal.clear();
        for (int i = 0; i < kModifierMapPairs; ++i) Play(kNoteOn, due, kProbeIds + i);
        int moved = 0;
        for (const MidiChannelMessage& e : recorder_->signal) moved += e.dueTick != due ? 1 : 0;
        for (int i = 0; i < kModifierMapPairs; ++i) Play(kNoteOff, due, kProbeIds + i);
        Modifier::Put(mod_.Slots[static_cast<size_t>(slot)].Operation, kOpKeep);
        return moved;
    }

    // The ticks of rest a note due at `due` sees after the last note's end (0 while notes
    // are held): slot 14 takes it through "use instead:" into the note's per-note pitch
    // bend. The note and its Note-Off leave the last note end at `due`.
    int32_t RestBefore(int32_t due) {
        Modifier::Put(mod_.Slots[14].Operation, kOpUseInstead);
        Modifier::Put(mod_.Slots[14].UseSource, 9);
        recorder_->signal.clear();
        Play(kNoteOn, due, kProbeIds);
        const int32_t rest = recorder_->signal.at(0).perNotePitchBend;
        Play(kNoteOff, due, kProbeIds);
        Modifier::Put(mod_.Slots[14].Operation, kOpKeep);
        return rest;
    }

private:
    static constexpr int32_t kProbeIds = 2000000000;  // note ids no test plays

    void Play(int status, int32_t due, int32_t noteId) {
        MidiChannelMessage e(due, status, 1, 60, status == kNoteOn ? 100 : 0, status == kNoteOn ? -1 : 0);
        e.noteId = noteId;
        mod_.Receive(&e);
    }

    Modifier& mod_;
    ProbeModule* recorder_ = nullptr;  // the engine's from here on
    std::array<EinModifierParameter, kModifierSlots> slots_;
    std::array<EinFilterParameter, kModifierFilters> filters_;
    int32_t active_;
    int32_t mute_;
};

}  // namespace zelvo::test
