#pragma once
// What the Listener's parameter window sets and the save image stores, kept in the engine
// object so a room can be saved and opened whether or not the window was ever shown: the
// send settings of the 108 parameters, the surprise switches and factors, the comparison
// switches, the list's order, scroll position and show flags, and the surprise attack and
// decay. Threads: the GUI thread writes everything; the slow thread's surprise update
// reads the switches, factors, attack and decay, each a relaxed atomic word.
#include <array>
#include <cstdint>

#include "ParameterCatalogue.h"
#include "Relaxed.h"

namespace zelvo {

inline constexpr int32_t kDefaultSortOrder = 3;
inline constexpr int32_t kDefaultSurpriseAttack = 20;
inline constexpr int32_t kDefaultSurpriseDecay = 4;

// The send settings of one value row: its real value and its scaled value, each on its own
// channel and controller (Einzel = single).
struct EvalRowSends {
    int32_t RealSend = 0;
    int32_t RealChannel = 1;
    int32_t RealController = 1;
    int32_t ScaledSend = 0;
    int32_t ScaledChannel = 1;
    int32_t ScaledController = 1;
    bool operator==(const EvalRowSends&) const = default;
};

// Which value row of a parameter: kinds with three rows use all, single kinds the first.
enum EvalRowIndex : int { kMinRow = 0, kMaxRow = 1, kAverageRow = 2 };

// The settings of one evaluation parameter that outlive its box.
struct EvalParameterImage {
    std::array<EvalRowSends, 3> Rows{};  // Min, Max, Average
    Relaxed<int32_t> CanSurprise{0};
    Relaxed<double> SurpriseFactor{1.0};  // 0..127
    int32_t DiffusionSend = 0;
    int32_t DiffusionChannel = 1;
    int32_t DiffusionController = 1;
    Relaxed<int32_t> CompareWithAux{0};
    Relaxed<int32_t> CompareWithLast{0};
};

// The window's state of one Listener.
struct ListenerWindowState {
    std::array<EvalParameterImage, kEvalParameterSlots> Parameters{};
    int32_t ScrollPosition = 0;  // the parameter list's vertical position
    int32_t SortOrder = kDefaultSortOrder;
    int32_t GotoEntry = 0;                                    // the entry the "go to" list shows
    int32_t ShowAux = 1;                                      // the aux evaluation's boxes are shown
    int32_t ShowMelodyChords = 1;                             // the "Mel.+ Chords" boxes are shown
    Relaxed<int32_t> SurpriseAttack{kDefaultSurpriseAttack};  // steps, 1..20
    Relaxed<int32_t> SurpriseDecay{kDefaultSurpriseDecay};    // steps, 1..20
};

}  // namespace zelvo
