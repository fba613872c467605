#pragma once
// What a Listener sends of its evaluation: each of the 108 parameters' value rows scaled
// through the parameter's own table copy, the Aux and last-event take-over with its
// marks, the diffusion (scaled Max minus scaled Min), the switched-on sends (channel,
// controller, real or scaled value) and the values the surprise measure compares. It runs
// right after each evaluation, so the controllers leave whether or not a window shows them.
//
// Threads: AfterEvaluation runs on the slow thread under the Listener's slow-work lock
// and sends from there. The GUI thread edits the settings: the send, comparison and
// surprise switches, channels and controllers are relaxed words it writes and the slow
// thread reads. A parameter's table and the Listener's outputs change only under the
// slow-work lock, which the slow thread only tries (it skips a tick rather than wait) and
// the audio thread never takes. The GUI thread reads the values and marks to show them.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ParameterCatalogue.h"
#include "Relaxed.h"

namespace zelvo {

class DatListener;
class Evaluation;
class Table;
struct SurpriseRecord;

// Which value of a parameter a send carries.
enum class SendKind : int { Real, Scaled, Diffusion };

// The signed interval parameter (LAST MELODIC INTERVAL) shows its value minus 64.
inline constexpr int kSignedIntervalSlot = 64;
inline constexpr int kSignedIntervalType = 25;
inline constexpr int kSizeOnlyIntervalType = 26;

// One value row of a parameter (Max, Average, Min or the only one) and its two sends.
struct SendRow {
    Relaxed<int32_t>* Value = nullptr;  // the Evaluation word it takes; null: none
    int32_t RowIndex = -1;              // 0 maximum, 1 average, 2 minimum, -1 the only row
    int32_t WordOffset = 0;             // from the parameter's value reference
    int32_t RealOutputId = -1;
    int32_t ScaledOutputId = -1;
    Relaxed<int32_t> Real{-1};  // the value taken at its last change; -1 none yet
    Relaxed<int32_t> Scaled{0};
    Relaxed<int32_t> SignedInterval{0};
    Relaxed<int32_t> RealSend{0};
    Relaxed<int32_t> RealChannel{1};
    Relaxed<int32_t> RealController{1};
    Relaxed<int32_t> ScaledSend{0};
    Relaxed<int32_t> ScaledChannel{1};
    Relaxed<int32_t> ScaledController{1};
};

// One evaluation parameter as it sends.
struct SendParameter {
    int Slot = -1;
    int DisplayKind = kDisplaySingle;
    int EvalKind = kEvalMain;
    int ParameterType = 0;
    int EventType = kEventMelodic;
    EvalValueRef Value;
    EvalValueRef LiveValue;
    std::array<SendRow, 3> Rows{};  // in the order they are taken: Max, Average, Min
    int RowCount = 0;
    SendRow* MaxRow = nullptr;
    SendRow* AverageRow = nullptr;
    SendRow* MinRow = nullptr;  // also the only row of a single-value kind
    SendRow* ComparedRow = nullptr;
    int32_t DiffusionOutputId = -1;
    Relaxed<int32_t> Diffusion{0};
    Relaxed<int32_t> DiffusionSend{0};
    Relaxed<int32_t> DiffusionChannel{1};
    Relaxed<int32_t> DiffusionController{1};
    Relaxed<int32_t> CompareWithAux{0};
    Relaxed<int32_t> CompareWithLast{0};
    Relaxed<int32_t> AuxTriggered{0};  // the aux value holds the main value; the mark shows it
    Relaxed<int32_t> LastTriggered{0};
    SendParameter* AuxPartner = nullptr;
    SendParameter* LastPartner = nullptr;
    SendParameter* MainOfAux = nullptr;
    SendParameter* MainOfLast = nullptr;
    SurpriseRecord* Surprise = nullptr;
    std::atomic<const Table*> OwnTable{nullptr};  // its table copy; null: none

    bool HasDiffusion() const { return DiffusionOutputId >= 0 && MaxRow != nullptr && MinRow != nullptr; }
    bool AnySendOn() const;
};

// The text a send's output name ends with: " - Real Value " and so on.
std::string_view SendKindText(SendKind kind);

// The scaled value of real value v of a row: through table t (null: `current` stays), a
// duration row reads the evaluation's own scaled word three words on.
int32_t ScaledThroughTable(Evaluation& e, int displayKind, int parameterType, const EvalValueRef& value,
                           int wordOffset, const Table* t, int32_t v, int32_t current);

// The word of the Evaluation a value reference names, `offset` words on; null for a text
// or a word out of the block.
Relaxed<int32_t>* EvaluationWord(Evaluation& e, const EvalValueRef& ref, int offset);

// The sends of one Listener.
class ParameterSends {
public:
    ParameterSends(DatListener& listener, Evaluation& evaluation);
    ParameterSends(const ParameterSends&) = delete;
    ParameterSends& operator=(const ParameterSends&) = delete;

    // Any thread: the parameter in `slot`, null outside 0..107.
    SendParameter* Parameter(int slot);

    // --- GUI thread ---
    // Binds the parameter's table copy and takes the values the evaluation holds now,
    // without sending them (a window's box takes them as it is built).
    void BindTable(int slot, const Table* table);
    // Switches a send of the parameter in `slot` on or off: `row` 0 maximum, 1 average,
    // 2 minimum or the only row; ignored for the diffusion. Switching on makes the output
    // (or takes it again) with the send's channel and controller; switching the last send
    // of the parameter off marks its output switched off. Returns the output's slot, -1
    // when none.
    int32_t SwitchSend(int slot, int row, SendKind kind, bool on);
    // "Can Surprise" and its factor; switching it on turns the surprise measure on.
    void SetSurprise(int slot, bool on, double factor);
    // The take-over thresholds on the scaled scale.
    int32_t AuxStart = 40, LastStart = 60, AuxHold = 5, LastHold = 5;

    // --- slow thread, under the slow-work lock ---
    // Takes the changed values, runs the comparisons and sends the switched-on
    // controllers, stamped `now`.
    void AfterEvaluation(int32_t now);

private:
    void Build();
    void LinkPartners();
    void TakeValue(SendParameter& p, SendRow& r, int32_t v);
    void SetScaled(SendParameter& p, SendRow& r, int32_t s);
    void UpdateDiffusion(SendParameter& p);
    void QueueComparison(SendParameter& p);
    void RunComparisons();
    void ReplaceFromPartner(SendParameter& q, SendParameter& p);
    void Send(int32_t now, int32_t channel, int32_t controller, int32_t value, int32_t output);

    DatListener& listener_;
    Evaluation& evaluation_;
    std::array<SendParameter, kEvalParameterSlots> parameters_;
    // Work lists of one pass; reserved at full size, so a pass never allocates.
    std::vector<SendRow*> sendList_;
    std::vector<SendParameter*> diffusionList_;
    std::vector<SendParameter*> comparisonList_;
};

}  // namespace zelvo
