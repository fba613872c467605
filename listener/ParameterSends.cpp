/*
 * Watches the evaluation's values and sends the changed ones on as MIDI controller messages. The
 * constructor copies the catalogue into one SendParameter per slot, whose rows point straight at
 * the words of the Evaluation, and links each Main parameter to its Aux and Last Events partners.
 * AfterEvaluation then does the recurring work: it takes changed values, scales them, compares
 * Main values with their partners, lets a partner's value replace a Main one, and sends last, so
 * that the replaced values go out. BindTable, SwitchSend and SetSurprise change from outside what
 * such a pass works with.
 */
#include "ParameterSends.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "DatListener.h"
#include "Evaluation.h"
#include "SurpriseMeasure.h"
#include "Table.h"

namespace zelvo {

namespace {
// 3 * 108 = 324: a slot has at most three rows and a pass queues a row at most once, so the
// reserved send list does not have to grow during a pass.
constexpr size_t kMostSends = 3 * kEvalParameterSlots;
}  // namespace

// Returns the address of the word itself and no copy: rows keep it from Build on and
// ReplaceFromPartner writes through it. The blocks therefore have to stay where they are as long
// as the rows exist. A null result means that there is no such word.
Relaxed<int32_t>* EvaluationWord(Evaluation& e, const EvalValueRef& ref, int offset) {
    const int w = ref.word + offset;
    const auto in = [w](int size) { return w >= 0 && w < size; };
    switch (ref.source) {
        case EvalSource::Main:
            return in(kEvaluationWords) ? &(*e.Main)[static_cast<size_t>(w)] : nullptr;
        case EvalSource::Aux:
            return in(kEvaluationWords) ? &(*e.Aux)[static_cast<size_t>(w)] : nullptr;
        case EvalSource::Live:
            return in(kLiveWords) ? &(*e.Live)[static_cast<size_t>(w)] : nullptr;
        case EvalSource::CurrentScale:
            return in(12) ? &e.CurrentScale[static_cast<size_t>(w)] : nullptr;
        default:
            break;
    }
    // The single ints have no neighbouring words, so an offset such as the + 3 for scaled
    // milliseconds must not yield an address next to them.
    if (offset != 0) return nullptr;
    switch (ref.source) {
        case EvalSource::MidiMemoryPosition:
            return &e.MidiMemoryPosition;
        case EvalSource::AudioMemoryPosition:
            return &e.AudioMemoryPosition;
        case EvalSource::PerceivedTempo:
            return &e.PerceivedTempo;
        case EvalSource::TempoConfidence:
            return &e.TempoConfidence;
        case EvalSource::PitchLoopLength:
            return &e.PitchLoopLength;
        case EvalSource::RhythmLoopLength:
            return &e.RhythmLoopLength;
        case EvalSource::HarmonicActivity:
            return &e.HarmonicActivity;
        case EvalSource::TonalClarity:
            return &e.TonalClarity;
        // None and the text sources have no int word.
        default:
            return nullptr;
    }
}

// The blanks at both ends belong to the output names that SwitchSend composes.
std::string_view SendKindText(SendKind kind) {
    switch (kind) {
        case SendKind::Real:
            return " - Real Value ";
        case SendKind::Scaled:
            return " - Scaled Value ";
        case SendKind::Diffusion:
            return " - Diffusion ";
    }
    return {};
}

int32_t ScaledThroughTable(Evaluation& e, int displayKind, int parameterType, const EvalValueRef& value,
                           int wordOffset, const Table* t, int32_t v, int32_t current) {
    // The evaluation has already scaled these values and stored them three words further on: the
    // average at offset 0 has its scaled word at 3. This comes before the test for a table, so the
    // kind works without one.
    if (displayKind == kDisplayMilliseconds) {
        const Relaxed<int32_t>* w = EvaluationWord(e, value, wordOffset + 3);
        return w != nullptr ? w->Load() : current;
    }
    // Without a table there is nothing to look up, and the row keeps the scaled value it had.
    if (t == nullptr) return current;
    // The word holds tenths while the table is searched by true value: 35 is looked up as 3.5.
    if (displayKind == kDisplayTenths) return t->IndexOfTrueValue(static_cast<float>(v * 0.1));
    // 64 stands for no interval, so the size is the distance from it: 57 and 71 both look up 7.
    if (parameterType == kSizeOnlyIntervalType) return t->IndexOfScaled(std::abs(v - 64));
    return t->IndexOfScaled(v);
}

// Only the first RowCount entries are in use. Text and scale parameters have no rows, so for them
// the diffusion flag alone decides.
bool SendParameter::AnySendOn() const {
    for (int i = 0; i < RowCount; ++i) {
        const SendRow& r = Rows[static_cast<size_t>(i)];
        if (r.RealSend.Load() != 0 || r.ScaledSend.Load() != 0) return true;
    }
    return DiffusionSend.Load() != 0;
}

ParameterSends::ParameterSends(DatListener& listener, Evaluation& evaluation)
    : listener_(listener), evaluation_(evaluation) {
    // Each list gets its largest possible size here, so the push_back calls of a pass need no
    // allocation.
    sendList_.reserve(kMostSends);
    diffusionList_.reserve(kEvalParameterSlots);
    comparisonList_.reserve(kEvalParameterSlots);
    // The rows must exist before LinkPartners, which stores pointers to them, and both must be
    // done before TakeValue, which needs ComparedRow to pass the compared value on.
    Build();
    LinkPartners();
    // The values the evaluation starts with are taken, not sent, as a window's boxes take them.
    for (SendParameter& p : parameters_) {
        for (int i = 0; i < p.RowCount; ++i) {
            SendRow& r = p.Rows[static_cast<size_t>(i)];
            // A row without a word and a negative word both count as no value yet. A value taken
            // here equals Real at the next pass and is not sent until it changes.
            const int32_t v = r.Value != nullptr ? r.Value->Load() : -1;
            if (v >= 0) TakeValue(p, r, v);
        }
    }
}

// Null for a slot outside 0 to 107; the public calls below test for it and then do nothing or
// return -1.
SendParameter* ParameterSends::Parameter(int slot) {
    return slot >= 0 && slot < kEvalParameterSlots ? &parameters_[static_cast<size_t>(slot)] : nullptr;
}

void ParameterSends::Build() {
    const auto& catalogue = ParameterCatalogue();
    // The output numbers are drawn as the window's boxes draw them: the parameter's
    // (its diffusion's) first, then a real and a scaled one per row, Max, Average, Min.
    int32_t serial = 0;
    for (int slot = 0; slot < kEvalParameterSlots; ++slot) {
        const ParameterDescriptor& d = catalogue[static_cast<size_t>(slot)];
        SendParameter& p = parameters_[static_cast<size_t>(slot)];
        p.Slot = slot;
        p.DisplayKind = d.DisplayKind;
        p.EvalKind = d.EvalKind;
        p.ParameterType = d.ParameterType;
        p.EventType = d.EventType;
        p.Value = d.Value;
        p.LiveValue = d.LiveValue;
        // Points at the listener's record of the same slot, so the compared values written here
        // are the ones the surprise measure reads.
        p.Surprise = &listener_.Surprise.Records[static_cast<size_t>(slot)];
        // Slot 0 gets 0 for its diffusion and 1 to 6 for its three rows, so slot 1 starts at 7. A
        // text slot uses up one number as well; leaving it out would shift the numbers of the
        // slots behind it.
        p.DiffusionOutputId = serial++;
        const auto row = [&](int rowIndex, int wordOffset) -> SendRow* {
            SendRow& r = p.Rows[static_cast<size_t>(p.RowCount++)];
            r.RowIndex = rowIndex;
            r.WordOffset = wordOffset;
            r.Value = EvaluationWord(evaluation_, d.Value, wordOffset);
            r.RealOutputId = serial++;
            r.ScaledOutputId = serial++;
            return &r;
        };
        // Row order and word order differ: the rows are Max, Average, Min, while the words lie as
        // average, maximum, minimum. The second argument translates between them.
        if (d.DisplayKind == kDisplayAverageMaxMin || d.DisplayKind == kDisplayMilliseconds) {
            p.MaxRow = row(0, 1);
            p.AverageRow = row(1, 0);
            p.MinRow = row(2, 2);
        } else if (d.DisplayKind == kDisplaySingle || d.DisplayKind == kDisplayTenths) {
            // A single value sits in MinRow with row index -1, which later marks it as the only
            // row.
            p.MinRow = row(-1, 0);
        }
    }
}

void ParameterSends::LinkPartners() {
    // The row that stands for a parameter in comparisons: the average if there is one, else the
    // only row, and null for texts and the scale.
    const auto onlyOrAverage = [](SendParameter& p) {
        return p.AverageRow != nullptr ? p.AverageRow : p.MinRow;
    };
    for (SendParameter& g : parameters_) {
        if (g.EvalKind == kEvalLastOrSpecial) g.ComparedRow = onlyOrAverage(g);
        if (g.EvalKind == kEvalAux && g.ComparedRow == nullptr) g.ComparedRow = onlyOrAverage(g);
        if (g.EvalKind != kEvalMain) continue;
        g.ComparedRow = onlyOrAverage(g);
        // The pair of parameter type and event type occurs once among the Aux rows, so the first
        // match is the partner: slot 0, type 10 melodic, finds slot 74.
        for (SendParameter& a : parameters_) {
            if (a.EvalKind == kEvalAux && a.ParameterType == g.ParameterType && a.EventType == g.EventType) {
                g.AuxPartner = &a;
                a.MainOfAux = &g;
                a.ComparedRow = onlyOrAverage(a);
                break;
            }
        }
        if (g.LiveValue.source == EvalSource::None) continue;
        // The first slot that shows the same live word wins. LastMelodicInterval is shown by the
        // slots 63 and 64, so slot 3 is linked to 63.
        for (SendParameter& l : parameters_) {
            if (&l == &g || onlyOrAverage(l) == nullptr || l.Value != g.LiveValue || l.EvalKind == kEvalMain)
                continue;
            g.LastPartner = &l;
            l.MainOfLast = &g;
            l.ComparedRow = l.MinRow;
            break;
        }
    }
}

// Stores the table and scales the present values anew, because a pass skips unchanged values and
// would leave them on the old scale. Nothing is sent. Only the pointer is kept, so the table must
// live as long as it is bound.
void ParameterSends::BindTable(int slot, const Table* table) {
    SendParameter* p = Parameter(slot);
    if (p == nullptr) return;
    std::lock_guard lock(listener_.slowWork_);
    // Pairs with the acquire load in TakeValue, so a thread that sees the pointer also sees the
    // table contents written before it.
    p->OwnTable.store(table, std::memory_order_release);
    for (int i = 0; i < p->RowCount; ++i) {
        SendRow& r = p->Rows[static_cast<size_t>(i)];
        const int32_t v = r.Value != nullptr ? r.Value->Load() : -1;
        if (v >= 0) TakeValue(*p, r, v);
    }
    if (p->MaxRow != nullptr && p->AverageRow != nullptr && p->AverageRow->Real.Load() >= 0)
        p->Diffusion = std::max(0, p->MaxRow->Scaled.Load() - p->MinRow->Scaled.Load());
}

// Sets one send flag and registers or releases its output. The result is the output's slot, or -1
// if the parameter, the row or the diffusion does not exist.
int32_t ParameterSends::SwitchSend(int slot, int row, SendKind kind, bool on) {
    SendParameter* p = Parameter(slot);
    if (p == nullptr) return -1;
    // A single-row parameter has only MinRow, so it is reached with row 2, while 0 and 1 end in
    // -1.
    SendRow* r = row == 0 ? p->MaxRow : row == 1 ? p->AverageRow : p->MinRow;
    if (kind != SendKind::Diffusion && r == nullptr) return -1;
    if (kind == SendKind::Diffusion && !p->HasDiffusion()) return -1;
    // For a diffusion r may be null. That is harmless, since a conditional expression evaluates
    // only the chosen operand.
    Relaxed<int32_t>& flag = kind == SendKind::Real     ? r->RealSend
                             : kind == SendKind::Scaled ? r->ScaledSend
                                                        : p->DiffusionSend;
    const int32_t id = kind == SendKind::Real     ? r->RealOutputId
                       : kind == SendKind::Scaled ? r->ScaledOutputId
                                                  : p->DiffusionOutputId;
    flag = on ? 1 : 0;
    if (on) {
        const int32_t channel = kind == SendKind::Real     ? r->RealChannel
                                : kind == SendKind::Scaled ? r->ScaledChannel
                                                           : p->DiffusionChannel;
        const int32_t controller = kind == SendKind::Real     ? r->RealController
                                   : kind == SendKind::Scaled ? r->ScaledController
                                                              : p->DiffusionController;
        static constexpr std::array<std::string_view, 3> kShort = {"Max", "Avg", "Min"};
        // An only row has index -1 and gets no prefix. The caption starts with a blank, so slot 0,
        // row 0 begins as "Max PITCH in MELODIC INPUT".
        const std::string_view shortName =
            kind != SendKind::Diffusion && r->RowIndex >= 0 ? kShort[static_cast<size_t>(r->RowIndex)] : "";
        const std::string name = std::string(shortName) +
                                 ParameterCaption(ParameterCatalogue()[static_cast<size_t>(slot)]) + " " +
                                 std::string(SendKindText(kind));
        return listener_.AddParameterOutput(id, name, channel, controller);
    }
    // The flag is already cleared here, so the test sees only the sends that remain on.
    if (!p->AnySendOn()) listener_.SwitchOffParameterOutput(id);
    const ListenerParameterOutput* out = listener_.ParameterOutputOf(id);
    return out != nullptr ? out->slot : -1;
}

void ParameterSends::SetSurprise(int slot, bool on, double factor) {
    SendParameter* p = Parameter(slot);
    if (p == nullptr) return;
    // A factor that is not a number, infinite or outside 0 to 127 leaves the old one in place; the
    // on or off still applies.
    if (std::isfinite(factor) && factor >= 0.0 && factor <= 127.0) p->Surprise->SurpriseFactor = factor;
    p->Surprise->CanSurprise = on ? 1 : 0;
    // Switching a slot on also enables the measure as a whole. Switching one off leaves that
    // alone, as other slots may still use it.
    if (on) listener_.Surprise.Enabled = 1;
}

// --- the slow thread ---

void ParameterSends::SetScaled(SendParameter& p, SendRow& r, int32_t s) {
    // TakeValue and ReplaceFromPartner both write scaled values through here, which keeps the
    // surprise record in step with the compared row.
    r.Scaled = s;
    // The surprise measure reads the compared value from the Listener's fixed record.
    if (p.ComparedRow == &r) p.Surprise->Compared = s;
}

void ParameterSends::TakeValue(SendParameter& p, SendRow& r, int32_t v) {
    r.Real = v;
    // The word is centred on 64: 67 gives +3 and 60 gives -4.
    if (p.ParameterType == kSignedIntervalType && p.Slot == kSignedIntervalSlot) r.SignedInterval = v - 64;
    const Table* t = p.OwnTable.load(std::memory_order_acquire);
    SetScaled(p, r,
              ScaledThroughTable(evaluation_, p.DisplayKind, p.ParameterType, p.Value, r.WordOffset, t, v,
                                 r.Scaled.Load()));
}

void ParameterSends::UpdateDiffusion(SendParameter& p) {
    if (!p.HasDiffusion()) return;
    // The spread of the scaled values, not of the real ones. If the scaled minimum lies above the
    // scaled maximum, the result is 0.
    p.Diffusion = std::max(0, p.MaxRow->Scaled.Load() - p.MinRow->Scaled.Load());
    if (p.DiffusionSend.Load() != 0) diffusionList_.push_back(&p);
}

// One pass after an evaluation: collect the changes, compare, send. Only changed values are sent,
// and they all carry the same time now.
void ParameterSends::AfterEvaluation(int32_t now) {
    sendList_.clear();
    diffusionList_.clear();
    comparisonList_.clear();
    for (SendParameter& p : parameters_) {
        bool changed = false;
        for (int i = 0; i < p.RowCount; ++i) {
            SendRow& r = p.Rows[static_cast<size_t>(i)];
            const int32_t v = r.Value != nullptr ? r.Value->Load() : -1;
            // Negative means no value. The comparison with Real is what makes a value count as
            // changed, so Real must always hold what was taken last.
            if (v < 0 || v == r.Real.Load()) continue;
            TakeValue(p, r, v);
            if (r.RealSend.Load() != 0 || r.ScaledSend.Load() != 0) sendList_.push_back(&r);
            // Only the row that stands for the parameter starts a comparison, so a change of Max
            // or Min alone does not.
            if (&r == p.AverageRow || r.RowIndex < 0) QueueComparison(p);
            changed = true;
        }
        if (changed) UpdateDiffusion(p);
    }
    // Must come before the sending: the send list holds pointers to rows, so a value replaced here
    // goes out in its new form. Diffusions are not affected, since with three rows only the
    // average is replaced.
    RunComparisons();
    for (SendRow* r : sendList_) {
        if (r->RealSend.Load() != 0) Send(now, r->RealChannel, r->RealController, r->Real, r->RealOutputId);
        if (r->ScaledSend.Load() != 0)
            Send(now, r->ScaledChannel, r->ScaledController, r->Scaled, r->ScaledOutputId);
    }
    for (SendParameter* p : diffusionList_)
        Send(now, p->DiffusionChannel, p->DiffusionController, p->Diffusion, p->DiffusionOutputId);
}

void ParameterSends::Send(int32_t now, int32_t channel, int32_t controller, int32_t value, int32_t output) {
    const MidiChannelMessage e(now, kController, channel, controller, value, 0);
    listener_.PassParameterValue(e, output);
}

void ParameterSends::QueueComparison(SendParameter& p) {
    // A trigger left over from a comparison that is now off is cleared, so that switching it on
    // again starts from the start threshold and not from the hold threshold.
    if (p.CompareWithAux.Load() == 0 && p.AuxTriggered.Load() != 0) p.AuxTriggered = 0;
    if (p.CompareWithLast.Load() == 0 && p.LastTriggered.Load() != 0) p.LastTriggered = 0;
    const auto queue = [this](SendParameter* m) {
        // Both partners of a Main parameter may have changed in one pass; it is still compared
        // only once.
        if (std::find(comparisonList_.begin(), comparisonList_.end(), m) == comparisonList_.end())
            comparisonList_.push_back(m);
    };
    if (p.CompareWithAux.Load() != 0 || p.CompareWithLast.Load() != 0) {
        // Needs no search for a duplicate: Main slots come before those of their partners, so no
        // partner has queued this one yet.
        comparisonList_.push_back(&p);
        return;
    }
    // The partner has changed and not the Main parameter, but the distance between them has, so
    // the Main one is queued.
    if (p.MainOfLast != nullptr && p.MainOfLast->CompareWithLast.Load() != 0) queue(p.MainOfLast);
    if (p.MainOfAux != nullptr && p.MainOfAux->CompareWithAux.Load() != 0) queue(p.MainOfAux);
}

// Each comparison uses two thresholds: a distance above Start triggers the replacement, and it
// lasts until the distance falls below Hold. The Last Events partner is examined first, and the
// Aux one only if the first has not replaced the value.
void ParameterSends::RunComparisons() {
    const auto distance = [](const SendParameter& a, const SendParameter& b) {
        return std::abs(a.ComparedRow->Scaled.Load() - b.ComparedRow->Scaled.Load());
    };
    // Decides whether Last may take over from a triggered Aux. With AuxStart 10 and LastStart 20
    // it may, once its distance exceeds 20; with the two values exchanged it may not.
    const bool auxFirst = AuxStart <= LastStart;
    for (SendParameter* p : comparisonList_) {
        if (p->ComparedRow == nullptr) continue;
        SendParameter* last = p->LastPartner;
        if (p->CompareWithLast.Load() != 0 && last != nullptr && last->ComparedRow != nullptr) {
            const int32_t d = distance(*last, *p);
            if (p->LastTriggered.Load() != 0) {
                if (d >= LastHold) {
                    ReplaceFromPartner(*last, *p);
                    continue;
                }
                // Released, but without a continue, so the Aux partner gets its chance in the same
                // pass.
                p->LastTriggered = 0;
            } else if (d > LastStart && !(p->AuxTriggered.Load() != 0 && !auxFirst)) {
                ReplaceFromPartner(*last, *p);
                p->LastTriggered = 1;
                p->AuxTriggered = 0;
                continue;
            }
        }
        SendParameter* aux = p->AuxPartner;
        if (p->CompareWithAux.Load() != 0 && aux != nullptr && aux->ComparedRow != nullptr) {
            const int32_t d = distance(*aux, *p);
            if (p->AuxTriggered.Load() != 0) {
                if (d < AuxHold)
                    p->AuxTriggered = 0;
                else
                    ReplaceFromPartner(*aux, *p);
            } else if (d > AuxStart && !(p->LastTriggered.Load() != 0 && auxFirst)) {
                ReplaceFromPartner(*aux, *p);
                p->AuxTriggered = 1;
                p->LastTriggered = 0;
            }
        }
    }
}

// Copies q's representative value into p. A Last Events partner has a single row, so its MinRow
// goes to p's average; two averages are copied directly. p's Max and Min stay as they are.
void ParameterSends::ReplaceFromPartner(SendParameter& q, SendParameter& p) {
    SendRow* source = nullptr;
    SendRow* target = nullptr;
    if (q.AverageRow != nullptr && p.AverageRow != nullptr) {
        source = q.AverageRow;
        target = p.AverageRow;
    } else {
        source = q.MinRow;
        target = p.AverageRow != nullptr ? p.AverageRow : p.MinRow;
    }
    if (source == nullptr || target == nullptr || target->Value == nullptr) return;
    const int32_t v = source->Value != nullptr ? source->Value->Load() : -1;
    // The main evaluation's own value takes the partner's, so what reads it follows too.
    target->Value->Store(v);
    // Real takes the same value as the word, so the next pass does not mistake the replacement for
    // a change.
    target->Real = v;
    // The scaled value is taken over from the partner's row and not looked up again in p's own
    // table.
    SetScaled(p, *target, source->Scaled);
}

}  // namespace zelvo
