#pragma once
// Wires between modules. The GUI thread edits a module's lists and publishes an immutable
// copy; engine threads walk only published copies, inside a grace-period read section.
#include <cstdint>
#include <vector>

namespace zelvo {

class MidiModul;

// One wire of an output (Ausgang = output): target module and the target's input number.
struct AusgangSystem {
    MidiModul* target = nullptr;
    int32_t input = 0;
};

// Output kinds carried by output connectors.
enum OutputKindCode : int32_t {
    kKindNotes = 0,
    kKindControl = 1,
    kKindMetronomeSync = 2,
    kKindListenerSync = 3,
    kKindListenerToPlayer = 7,
    kKindHarmony = 8,
    kKindAudio = 10,
    kKindAudioFromPlayer = 11,
    kKindAudioFromIn = 12,
    kKindTrackFirst = 21,
    kKindTrackLast = 23,
    kKindIndexedBase = 1000,
    kKindByOutputNumberBase = 2000,
};

enum InputNumber : int32_t {
    kInputSignal = 0,
    kInputControl = 1,
    kInputListenerSync = 3,
    kInputListener = 7,
    kInputAudio = 10,
};

inline constexpr int kIndexedLists = 300;
inline constexpr int kIndividualLists = 300;

using WireList = std::vector<AusgangSystem>;

struct OutputLists {
    WireList main;                     // kind 0
    WireList data;                     // kind 1
    WireList sync;                     // kinds 2 and 3
    WireList audio;                    // kinds 10..12
    WireList listenerToPlayer;         // kind 7
    std::vector<WireList> indexed;     // kinds 1000 + n, grown on demand
    std::vector<WireList> individual;  // kinds 21..23 by index, grown on demand

    const WireList& Indexed(int n) const {
        return n >= 0 && static_cast<size_t>(n) < indexed.size() ? indexed[static_cast<size_t>(n)] : Empty();
    }
    const WireList& Individual(int n) const {
        return n >= 0 && static_cast<size_t>(n) < individual.size() ? individual[static_cast<size_t>(n)]
                                                                    : Empty();
    }
    static const WireList& Empty() {
        static const WireList empty;
        return empty;
    }
};

}  // namespace zelvo
