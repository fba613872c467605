/*
 * Walks a phrase held in the Listener's note ring and turns it into timed events for the track's
 * emission. A scheduling pass of Play picks a phrase when the last one is done, then for each
 * event collects notes (NextNotes), times them (ComputeEvent), applies the phrasing rules and
 * emits (EmitEvent), until the next event is four or more ticks ahead, the phrase ends or the
 * event cap is reached. Current and Next carry the timing across events and passes: Next.time
 * becomes the following Current.time, and 0 there means "start now". A skip pass runs the same
 * walk without emitting and leaves its span in SkipSpan, which AfterSkip then uses to stretch the
 * event that was waiting.
 */
#include "DatLines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "MidiChannelMessage.h"
#include "NumericHelpers.h"
#include "PhraseWalk.h"
#include "TrackEmission.h"
#include "TrackPhrasing.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// x truncated toward zero into the int32 range.
int32_t TruncTicks(double x) {
    // Only NaN differs from itself. It would pass through the clamp, and casting it to an integer
    // is undefined.
    if (!(x == x)) return 0;
    // The bounds lie inside the int32 range, so the cast is defined for every clamped value; -3.7
    // becomes -3.
    return static_cast<int32_t>(std::clamp(x, -2.0e9, 2.0e9));
}

// A ring distance scaled by the speed factor.
int32_t Scaled(int64_t ticks, float f) {
    return TruncTicks(static_cast<double>(ticks) * static_cast<double>(f));
}

bool IsChordNote(const RememberedNoteWords& n) {
    return n.chordPosition != 0 || n.chordSize != 0;
}

}  // namespace

DatPlayerAlgorithmus::DatPlayerAlgorithmus(DatOnePlayerTrack& track, DatPlayer& player)
    : Track(track), Player(player) {}

DatPlayerAlgorithmus::~DatPlayerAlgorithmus() = default;

// NextEventTick 0 tells Play that the track has no start yet; the first pass that already holds a
// phrase sets it.
DatLines::DatLines(DatOnePlayerTrack& track) : DatPlayerAlgorithmus(track, track.Player) {
    track.NextEventTick = 0;
    track.PlayMelodyNotes = 1;
    track.PlayChordTop = 1;
    track.PlayChordMiddle = 1;
    track.PlayChordBass = 1;
    track.PhraseChords = 1;
    track.PhraseRepeatChance = 30;
    track.NumberOfUsedPhrases = 3;
    track.MaxPhraseNotes = 50;
    track.MaxPhraseTime = 10000;
    track.MinPhraseTime = 500;
}

// 100 gives factor 1, 200 gives 0.5 (half the time between notes), -50 gives 2 and backward play.
// A speed of 0 counts as 1, factor 100, which avoids the division by zero.
DatLines::Speed DatLines::SpeedOf(int32_t playSpeed) {
    const float s = 100.0f / static_cast<float>(playSpeed == 0 ? 1 : playSpeed);
    return {.factor = std::fabs(s), .backwards = s < 0.0f};
}

// A slot out of range or a failed read gives default words, not whatever the failed read may have
// filled in.
RememberedNoteWords DatLines::Read(PhraseSource& listener, int32_t index) const {
    RememberedNoteWords words;
    if (index < 0 || index >= ring_.capacity) return words;
    if (!listener.ReadNote(listener.NoteRef(index), words)) return RememberedNoteWords{};
    return words;
}

PhraseGroup DatLines::GroupOf(PhraseSource& listener, int32_t slot) const {
    if (slot == kLiveGroup) {
        if (ring_.live.first < 0 || ring_.live.last < 0) return {};
        return ring_.live;
    }
    if (slot < 0 || slot >= kGroupSlots) return {};
    // Slots count the groups closed so far, as the Listener's group ring does. The current
    // slot is where the next group closes: what it still holds is the oldest group, on its way out.
    const int32_t current = ring_.groupCount % kGroupSlots;
    if (slot == current) return {};
    // Turns a slot into an age, 0 being the newest closed group. With 205 groups closed, current
    // is 5: slot 4 gives 0 and slot 6 gives 98. The added 200 keeps the left side of % from going
    // negative.
    const int32_t back = (current - 1 - slot + 2 * kGroupSlots) % kGroupSlots;
    const PhraseGroup g = listener.GroupBack(back);
    if (g.first < 0 || g.last < 0) return {};
    return g;
}

void DatLines::Play(int32_t limit) {
    DatOnePlayerTrack& t = Track;
    PhraseSource* listener = Player.Phrases();
    const Speed speed = SpeedOf(t.PlaySpeed);
    // This branch stands before the inPass_ test because a skip pass is asked for from inside a
    // running scheduling pass.
    if (limit >= 0) {
        if (listener != nullptr) SkipPass(limit, *listener, speed);
        return;
    }
    // A follower's pass that calls back into this one waits for the next tick.
    if (inPass_) return;
    inPass_ = true;
    // Clears the flag on every way out of the pass; left set, it would block all later scheduling
    // passes.
    struct PassEnd {
        bool& flag;
        ~PassEnd() { flag = false; }
    } passEnd{inPass_};

    const int32_t now = Player.Engine().Now();
    t.Emission->StopCheck(Current);
    // State 2 ends the long wait set up below for state 1: the event is due now, and Next.time 0
    // makes ComputeEvent take the current tick as its time.
    if (t.WaitState == 2) {
        t.NextEventTick = now;
        t.WaitState = 0;
        Next.time = 0;
    }
    const int32_t horizon = now + 4;
    ring_ = listener != nullptr ? listener->Ring() : PhraseRing{};
    const bool rebuilding = listener != nullptr && listener->Rebuilding();
    const bool empty =
        listener == nullptr || ring_.capacity <= 0 || (!ring_.wrapped && ring_.writeIndex <= 0);
    if (empty || rebuilding) Restart = 1;
    // A rebuilt memory holds none of the chosen phrase.
    if (listener != nullptr && ring_.generation != generation_) {
        generation_ = ring_.generation;
        Phrase = -1;
        PhraseDone = 1;
        ResumeIndex = -1;
        // Slot numbers mean other groups in the new memory, so the old one must not keep a new
        // phrase from being chosen.
        played_ = -1;
    }
    if (rebuilding) return;
    // A missing listener counts as empty, so the code past this return can dereference it. The
    // choice made here does not clear PhraseDone: while that is 1, a later pass draws again, then
    // with algorithm info.
    if (empty || Phrase == -1) {
        ChoosePhrase(true, speed.backwards, speed.factor, listener);
        return;
    }
    if (t.NextEventTick == 0) {
        // One tick in the past makes the first event due in this same pass, if the track is
        // started.
        t.NextEventTick = now - 1;
        int32_t newest = ring_.writeIndex - ring_.heldNotes;
        if (newest < 0) newest += ring_.capacity;
        NoteIndex = newest;
        t.PhraseStartTick = now;
    }
    if (t.StartStop == 0 || now < t.NextEventTick) return;
    if (t.Resting != 0) {
        t.Phrasing->NotifyFollowers(1);
        t.Emission->CorrectPitchRegister();
        // The due time is tested again in case the two calls above moved it.
        if (now < t.NextEventTick) return;
    }
    if (PhraseDone == 1) {
        ChoosePhrase(false, speed.backwards, speed.factor, listener);
        if (Phrase == -1) return;
        // Noted before the phrase plays, so that the next draw avoids it. Restart makes the walk
        // take the phrase's first note itself instead of stepping past it.
        played_ = Phrase;
        Restart = 1;
        PhraseDone = 0;
    }
    if (Restart == 1) {
        Next.time = 0;
        t.NextEventTick = now;
    }
    for (int events = 0; events < kMaxEventsPerPass; ++events) {
        // A phrase that ended without a rest is followed by the next one from the next pass.
        if (PhraseDone == 1) break;
        // Must run first: it sets NoteIndex, NextNoteIndex, PhraseDone and BackwardsStart, which
        // the reads and ComputeEvent below depend on.
        NextNotes(speed.backwards, *listener);
        const RememberedNoteWords m1 = Read(*listener, NoteIndex);
        const RememberedNoteWords m2 = Read(*listener, NextNoteIndex);
        ComputeEvent(m1, m2, speed, now);
        int32_t ornaments = -1;
        // A phrase's last event has no following note for the rules to work with, and a silent
        // event needs none of them.
        if (PhraseDone == 0 && t.SkipEmission == 0) {
            Current.length = t.Phrasing->ApplyLegato(Current);
            t.Phrasing->ApplyMoveNotes(Current, Next);
            ornaments = t.Phrasing->ApplyMoreLess(Current, Next, speed.factor, Ornaments);
        }
        // SkipSpan is 0 or more only if a skip pass ran while the rules above were applied;
        // Current then describes a skipped event and has to be put back.
        if (SkipSpan >= 0 && ornaments == -1) AfterSkip(m1, *listener, speed);
        SkipSpan = -1;
        // After a phrase's last event the next one is due when that event is over: time 1000 and
        // length 40 give 1040.
        t.NextEventTick = PhraseDone == 0 ? Next.time : Current.time + Current.deltaAfter;
        // State 1 holds the note for 12000 ticks, a minute at 5 ms each, unless state 2 ends the
        // wait earlier.
        if (t.WaitState == 1) {
            Current.length = 12000;
            t.NextEventTick = now + 12000;
        }
        if (t.Phrasing->PhraseEnds(Current, Next, Previous, PhraseDone)) {
            PhraseDone = 1;
            if (PhraseFirst != PhraseLast) Current.length = t.Phrasing->KeepLegatoAtPhraseEnd(Current);
        }
        if (t.SkipEmission == 0) EmitEvent(Current, ornaments);
        // The flag holds for one event only; NextNotes sets it again for the next silent one.
        t.SkipEmission = 0;
        // With now at 100, an event due at 103 still goes out in this pass and one due at 104 is
        // left for a later pass.
        if (!(t.NextEventTick < horizon)) break;
    }
}

// `m1` is the event's lead note and `m2` the note it leads to. The order matters: Current is
// finished from the old Next before Next is overwritten.
void DatLines::ComputeEvent(const RememberedNoteWords& m1, const RememberedNoteWords& m2, const Speed& speed,
                            int32_t now) {
    DatOnePlayerTrack& t = Track;
    const float f = speed.factor;
    // During a rest Previous keeps the event from before it.
    if (t.Resting == 0) Previous = Current;
    Current.time = Next.time != 0 ? Next.time : now;
    Current.pitch = m1.pitch;
    Current.velocity = m1.velocity;
    Current.eventNumber = -1;
    Current.noChord = 0;
    Current.length = TruncTicks(std::max(1.0, static_cast<double>(m1.length) * static_cast<double>(f)));
    const bool chord = IsChordNote(m1);
    Current.chord = chord ? 1 : 0;
    // For a chord the step to the next event is the distance between the two onsets; ticksToNext
    // is used for single notes only.
    const int64_t spread = chord ? std::llabs(static_cast<int64_t>(m1.onset) - m2.onset) : 0;
    Current.interval = IAbs(Current.pitch - Previous.pitch);
    Current.deltaAfter = Scaled(std::llabs(static_cast<int64_t>(m2.onset) - m1.onset), f);
    // The distance planned as Next becomes this event's deltaBefore. Without one, at a restart or
    // after a rest, forward play takes the distance that follows, and backward play leaves the old
    // value.
    if (t.Resting == 0 && Next.time != 0)
        Current.deltaBefore = IMax(Next.deltaBefore, 1);
    else if (!speed.backwards)
        Current.deltaBefore = Current.deltaAfter;
    if (PhraseDone == 1) {
        Next.time = 0;
    } else if (BackwardsStart == 1) {
        BackwardsStart = 0;
        // The first step of backward play is the note's own length: time 500, length 40 and factor
        // 0.5 give 520.
        Next.time = TruncTicks(static_cast<double>(m1.length) * f + Current.time);
    } else if (!chord) {
        Next.time = TruncTicks(static_cast<double>(m1.ticksToNext) * f + Current.time);
    } else {
        Next.time = TruncTicks(static_cast<double>(spread) * f + Current.time);
    }
    Next.pitch = m2.pitch;
    Next.velocity = m2.velocity;
    Next.length = TruncTicks(std::max(1.0, static_cast<double>(m2.length) * static_cast<double>(f)));
    Next.deltaBefore = Next.time - Current.time;
    Next.interval = IAbs(Next.pitch - Current.pitch);
    // At a phrase's end Next.time is 0, so Next.deltaBefore comes out as minus Current.time; the
    // event's length is used instead.
    Current.deltaAfter = PhraseDone == 0 ? Next.deltaBefore : Current.length;
    if (t.Resting != 0) t.PhraseStartTick = Current.time;
}

// NextNoteIndex stays where the skip pass left it, so Next becomes the note after the skipped
// ones, while Current, the event's notes and NoteIndex return to the event from before the skip.
void DatLines::AfterSkip(const RememberedNoteWords& m1, PhraseSource& listener, const Speed& speed) {
    // The skipped events are passed over: the current event's notes go out, stretched.
    Current = Saved;
    EventNotes = savedEvent_;
    NoteIndex = savedNoteIndex_;
    const RememberedNoteWords m2 = Read(listener, NextNoteIndex);
    // Backward play measures between note ends, forward play between onsets. Onsets 100 and 40
    // with lengths 10 and 20 give |60 - 110| = 50 backward and 60 forward.
    const int64_t b = speed.backwards ? 1 : 0;
    const int64_t a2 = static_cast<int64_t>(m2.onset) + b * m2.length;
    const int64_t a1 = static_cast<int64_t>(m1.onset) + b * m1.length;
    Next.time = TruncTicks(static_cast<double>(std::llabs(a2 - a1)) * speed.factor + Current.time);
    Next.pitch = m2.pitch;
    Next.velocity = m2.velocity;
    Next.length =
        TruncTicks(std::max(1.0, static_cast<double>(m2.length) * static_cast<double>(speed.factor)));
    Next.deltaBefore = Next.time - Current.time;
    // Keeps the gap, or the overlap if SkipCut is negative, that the note had before its next
    // event. A step of 60 and a length of 50 gave a cut of 10; if the step is now 180, the length
    // becomes 170.
    if (SkipNoCut == 0) Current.length = IMax(1, (PhraseDone == 1 ? SkipSpan : Next.deltaBefore) - SkipCut);
    Current.deltaAfter = IMax(Current.length, SkipSpan);
    SkipSpan = -1;
    // SkipPass sets only one of these two, so both go back to 0 before another skip.
    SkipNoCut = 0;
    SkipCut = 0;
    Next.interval = IAbs(Next.pitch - Current.pitch);
}

// Walks on from the waiting event until an event reaches `limit`, the phrase ends or the event cap
// is hit, adding up the time covered. Everything AfterSkip restores must be saved before the first
// NextNotes.
void DatLines::SkipPass(int32_t limit, PhraseSource& listener, const Speed& speed) {
    int32_t acc = Current.deltaAfter;
    // A note no longer than a third of its step counts as short and is not stretched: with a step
    // of 60, length 20 stays as it is and length 21 is stretched.
    if (Next.deltaBefore / 3 < Current.length)
        SkipCut = Next.deltaBefore - Current.length;
    else
        SkipNoCut = 1;
    Saved = Current;
    savedEvent_ = EventNotes;
    savedNoteIndex_ = NoteIndex;
    const PA_Note previous = Previous;
    const int32_t skip = Track.SkipEmission;
    const int32_t now = Player.Engine().Now();
    for (int events = 0; events < kMaxEventsPerPass && PhraseDone == 0; ++events) {
        NextNotes(speed.backwards, listener);
        const RememberedNoteWords m1 = Read(listener, NoteIndex);
        const RememberedNoteWords m2 = Read(listener, NextNoteIndex);
        ComputeEvent(m1, m2, speed, now);
        acc += Current.deltaAfter;
        if (limit <= Current.time) break;
    }
    SkipSpan = IMax(0, acc);
    // ComputeEvent moved Previous on, and NextNotes may have set SkipEmission for a silent skipped
    // event, which would mute the waiting one.
    Previous = previous;
    Track.SkipEmission = skip;
}

void DatLines::ChoosePhrase(bool init, bool backwards, float /*speed*/, PhraseSource* listener) {
    DatOnePlayerTrack& t = Track;
    if (listener == nullptr) {
        Phrase = -1;
        return;
    }
    ring_ = listener->Ring();
    const int32_t q = t.QuickComment;
    const int32_t used = t.NumberOfUsedPhrases;
    int32_t chosen = -1;
    // The phrase is kept only while its group is still in the ring: with Quick Comment on, by the
    // repeat chance when more than one phrase is in use, or while frozen.
    if (Phrase >= 0 && GroupOf(*listener, Phrase).last >= 0 &&
        (q > 0 || (used != 1 && TrackPhrasing::Draw(100) <= t.PhraseRepeatChance) || t.Freeze == 1)) {
        chosen = Phrase;
    } else {
        const int32_t current = ring_.groupCount % kGroupSlots;
        // How far back a draw may reach: the slots written so far.
        const int32_t reach = ring_.groupCount >= kGroupSlots ? kGroupSlots - 1 : current;
        const bool inProgress = ring_.live.first >= 0 && ring_.live.last >= 0;
        // The newest group: the one in progress, else the newest closed one, Quick Comment or not.
        const int32_t top = inProgress ? current : current - 1;
        int32_t fails = 0;
        for (int draw = 0; draw < 100 && chosen < 0; ++draw) {
            // Each refused candidate widens the draw by one: three used phrases and two refusals
            // give 5, limited by `reach`. Refusals therefore lead to older phrases, and the loop's
            // 100 draws bound the search.
            int32_t candidate = top - TrackPhrasing::Draw(IMin(used + fails, reach));
            if (candidate < 0) candidate += kGroupSlots;
            const int32_t afterNewest =
                ring_.capacity > 0 ? (ring_.writeIndex + ring_.capacity + 1) % ring_.capacity : 0;
            // The current slot stands for the live group only under this condition. Otherwise it
            // stays the current slot, which GroupOf reports as empty, and the draw goes on.
            if (candidate == current && inProgress && afterNewest != NewestGroupStart(ring_))
                candidate = kLiveGroup;
            const bool ok = PhraseAcceptable(*listener, candidate);
            if (!ok && reach != 0) ++fails;
            const bool again =
                GroupOf(*listener, candidate).last < 0 ||
                (used != 1 && candidate == played_ && ring_.groupCount != 1 && candidate != kLiveGroup) ||
                !ok;
            if (!again) chosen = candidate;
        }
    }
    if (chosen < 0) {
        // Nothing else fits: the phrase just played may follow itself.
        Phrase = -1;
        played_ = -1;
        return;
    }
    PhraseGroup g = GroupOf(*listener, chosen);
    // The group in progress has no final end yet, so it runs to the write index; NextNotes moves
    // PhraseLast on as the group grows.
    if (chosen == kLiveGroup) g.last = ring_.writeIndex;
    // Must come before PhraseFirst and PhraseLast are overwritten, since a repeat is recognised by
    // comparing them with the new bounds.
    if (!init) SendAlgorithmInfo(g.first, g.last, chosen);
    Phrase = chosen;
    PhraseFirst = g.first;
    PhraseLast = g.last;
    ResumeIndex = NoteIndex = backwards ? g.last : g.first;
}

void DatLines::SendAlgorithmInfo(int32_t first, int32_t last, int32_t slot) {
    DatOnePlayerTrack& t = Track;
    const int32_t now = Player.Engine().Now();
    // The latest input is the slot before this one, slot 99 when current is 0, or the live group.
    const int32_t current = ring_.groupCount % kGroupSlots;
    // The records are kept as before every phrase, before a repeat, before the latest input;
    // they leave as repeat, latest input, every phrase, so that a device whose controller two
    // records share ends on the one for every phrase.
    const bool sends[3] = {
        true, first == PhraseFirst && last == PhraseLast,
        (t.QuickComment == 0 && slot == (current + kGroupSlots - 1) % kGroupSlots) || slot == kLiveGroup};
    for (const size_t i : {size_t{1}, size_t{2}, size_t{0}}) {
        const AlgorithmInfoRecord& info = t.AlgorithmInfo[i];
        if (!sends[i] || info.on == 0) continue;
        const int32_t value = IClamp(0, 127, info.value);
        MidiChannelMessage e(now, kController, IClamp(1, 16, info.channel), IClamp(0, 127, info.controller),
                             value, 0);
        Player.SendToDataOutput(&e);
        // Only the meter is raised to at least 20, so that a small value still shows; the message
        // carries the value itself.
        Player.QueueMeter(kMeterDataOutput, IMax(value, 20), now + 50, 1);
    }
}

bool DatLines::PhraseAcceptable(PhraseSource& listener, int32_t slot) {
    const PhraseGroup g = GroupOf(listener, slot);
    if (g.first < 0 || g.last < 0 || ring_.capacity <= 0) return false;
    const int32_t last = slot == kLiveGroup ? ring_.writeIndex : g.last;
    // Counts across the ring's wrap: first 95, last 4 and capacity 100 give 10 notes.
    const int32_t notes = ((last - g.first + ring_.capacity) % ring_.capacity) + 1;
    if (Track.MaxPhraseNotes < notes) return false;
    const RememberedNoteWords a = Read(listener, g.first);
    const RememberedNoteWords z = Read(listener, last);
    // Times in ms: ticks x 5.
    const int64_t duration = (static_cast<int64_t>(z.onset) + z.length - a.onset) * 5;
    const int32_t minMs = Track.MinPhraseTime;
    const int32_t maxMs = Track.MaxPhraseTime;
    // A limit of 0 switches that check off.
    if (minMs != 0 && duration < minMs) return false;
    if (maxMs != 0 && duration > maxMs) return false;
    // 0 accepts only phrases without chords, 2 only phrases with at least one, and other values
    // accept both.
    const int32_t chords = Track.PhraseChords;
    if (chords != 0 && chords != 2) return true;
    bool anyChord = false;
    int32_t i = g.first;
    // The step bound ends the walk even if `last` is not met, for example when the ring changes
    // meanwhile.
    for (int32_t steps = 0; steps <= WalkSteps(ring_) && i >= 0; ++steps) {
        if (IsChordNote(Read(listener, i))) {
            anyChord = true;
            break;
        }
        if (i == last) break;
        i = StepForward(ring_, i);
    }
    return chords == 2 ? anyChord : !anyChord;
}

bool DatLines::PlaysNote(const RememberedNoteWords& note, int32_t index) {
    DatOnePlayerTrack& t = Track;
    // An empty or cleared slot (velocity 0) holds no note: its event passes silently.
    if (note.velocity <= 0) return false;
    if (!IsChordNote(note)) return t.PlayMelodyNotes == 1;
    PhraseSource* listener = Player.Phrases();
    int32_t bass = -1;
    if (listener != nullptr && note.chordSize > 0 && ring_.capacity > 0) {
        // The chord's last member names its lowest note.
        const int32_t lastMember =
            ((index + note.chordSize - note.chordPosition) % ring_.capacity + ring_.capacity) %
            ring_.capacity;
        const RememberedNoteWords last = Read(*listener, lastMember);
        const RememberedNoteWords low = Read(*listener, last.chordOrder % ring_.capacity);
        bass = low.pitch;
    }
    // The bass is tested first, so a note that is both the lowest and marked as melody follows the
    // bass switch.
    if (note.pitch == bass) return t.PlayChordBass == 1;
    if (note.melody) return t.PlayChordTop == 1;
    return t.PlayChordMiddle == 1;
}

// Gathers one event, a single note or a whole chord, into EventNotes and then looks ahead for the
// next one. It sets PhraseDone at the phrase's end and SkipEmission when none of the event's notes
// play.
void DatLines::NextNotes(bool backwards, PhraseSource& listener) {
    DatOnePlayerTrack& t = Track;
    t.SampleIndex = -1;
    ring_ = listener.Ring();
    if (Phrase >= 0 && Phrase < kGroupSlots) {
        const PhraseGroup g = GroupOf(listener, Phrase);
        if (g.first < 0 || g.last < 0) {
            // Overwritten: the phrase ends, and nothing of it plays any more.
            PhraseDone = 1;
            t.SkipEmission = 1;
            return;
        }
    } else if (Phrase == kLiveGroup) {
        const PhraseGroup live = GroupOf(listener, kLiveGroup);
        if (live.last < 0 || live.first != PhraseFirst) {
            // The live group has closed: find it among the recorded ones (the newest first).
            int32_t found = -1;
            for (int32_t back = 0; back < kGroupSlots && found < 0; ++back) {
                const int32_t slot =
                    ((ring_.groupCount % kGroupSlots) - 1 - back + 2 * kGroupSlots) % kGroupSlots;
                if (GroupOf(listener, slot).first == PhraseFirst) found = slot;
            }
            if (found < 0) {
                PhraseDone = 1;
                t.SkipEmission = 1;
                return;
            }
            Phrase = found;
            // The end follows the group only while the phrase still fits the limits; one that
            // outgrew them keeps its last accepted end. The same holds for the live group below.
            if (PhraseAcceptable(listener, found)) PhraseLast = GroupOf(listener, found).last;
        } else if (PhraseAcceptable(listener, kLiveGroup)) {
            PhraseLast = live.last;
        }
    }
    if (ResumeIndex >= 0) NoteIndex = ResumeIndex;

    int32_t count = 0;
    int32_t firstPlaying = -1;
    bool atEnd = false;
    bool walkEnded = false;
    const int32_t end = backwards ? PhraseFirst : PhraseLast;
    int32_t i = NoteIndex;
    const int32_t most = WalkSteps(ring_);
    for (int32_t steps = 0; steps <= most; ++steps) {
        // ResumeIndex is a slot already passed, so the walk steps first, except after a restart,
        // where it is the phrase's first note.
        if (!(Restart == 1 && steps == 0)) i = backwards ? StepBack(ring_, i) : StepForward(ring_, i);
        if (i < 0) {
            walkEnded = true;
            break;
        }
        const RememberedNoteWords n = Read(listener, i);
        const bool plays = PlaysNote(n, i);
        // A chord of more notes than the list holds plays its first 99.
        if (count < kMaxEventNotes - 1)
            EventNotes[static_cast<size_t>(count++)] = {
                .plays = plays ? 1 : 0, .valid = 1, .index = i, .words = n};
        if (plays && firstPlaying < 0) firstPlaying = i;
        NoteIndex = i;
        if (i == end) {
            atEnd = true;
            break;
        }
        // A single note has position and size 0 and ends the event at once. A chord of three ends
        // at position 3 going forward and at position 1 going backward.
        const bool eventEnds = backwards ? n.chordPosition <= 1 : n.chordPosition == n.chordSize;
        if (eventEnds) break;
    }
    // At most 99 entries were filled, so there is room for this end mark.
    EventNotes[static_cast<size_t>(count)].valid = 0;
    if (atEnd || walkEnded || count == 0) {
        PhraseDone = 1;
        NextNoteIndex = NoteIndex;
    } else {
        // Look ahead to the next note that plays, or to the phrase's end.
        int32_t j = NoteIndex;
        bool found = false;
        for (int32_t steps = 0; steps < most; ++steps) {
            // Ends up one step before the note found, so the next walk lands on it and silent
            // notes between are passed over. From slot 10 with 11 and 12 silent and 13 playing,
            // ResumeIndex is 12.
            ResumeIndex = j;
            j = backwards ? StepBack(ring_, j) : StepForward(ring_, j);
            if (j < 0) break;
            // The phrase's end is accepted even when silent, so that the next walk reaches it and
            // finishes the phrase.
            if (j == end || PlaysNote(Read(listener, j), j)) {
                found = true;
                break;
            }
            if (!ring_.wrapped && (j == ring_.writeIndex || j == ring_.capacity - 1)) break;
        }
        if (found) {
            NextNoteIndex = j;
        } else {
            PhraseDone = 1;
            NextNoteIndex = NoteIndex;
        }
    }
    // Done after the look-ahead, which had to start from the last slot walked and not from the
    // lead note.
    if (firstPlaying < 0)
        t.SkipEmission = 1;
    else
        NoteIndex = firstPlaying;
    if (Restart == 0) {
        BackwardsStart = 0;
    } else {
        BackwardsStart = backwards ? 1 : 0;
        Restart = 0;
    }
    if (t.UseOriginalSample != 0) t.SampleIndex = NoteIndex;
}

// The lead, the first playing note walked, sits at the event's computed time, and the others are
// placed around it. Without a lead nothing is emitted and the event counter stays.
void DatLines::EmitEvent(PA_Note& c, int32_t ornaments) {
    DatOnePlayerTrack& t = Track;
    const EventNote* lead = nullptr;
    for (const EventNote& e : EventNotes) {
        if (e.valid == 0) break;
        if (e.plays != 0 && e.index == NoteIndex) {
            lead = &e;
            break;
        }
    }
    if (lead == nullptr) return;
    const int32_t number = t.EventCounter;
    const RememberedNoteWords& l = lead->words;
    // Leaves the last ornament entry for the end mark; with -1 the ornament loop does not run.
    const int32_t last = IMin(ornaments, kMaxOrnaments - 2);
    for (const EventNote& e : EventNotes) {
        if (e.valid == 0) break;
        if (e.plays == 0) continue;
        const RememberedNoteWords& n = e.words;
        const int32_t offset = n.pitch - l.pitch;
        PA_Note r = c;
        // Chord notes keep their recorded spread, unscaled by speed: with the lead recorded at 500
        // and this note at 503, an event at 2000 puts it at 2003.
        r.time = n.onset + c.time - l.onset;
        // A note longer or shorter than the lead stays so by the same amount: recorded 30 against
        // the lead's 40, with an event length of 50, gives 40.
        r.length = IMax(3, n.length + c.length - l.length);
        r.pitch = n.pitch;
        r.velocity = n.velocity;
        r.deltaBefore = n.onset + c.deltaBefore - l.onset;
        r.deltaAfter = c.deltaAfter - (n.onset - l.onset);
        r.eventNumber = number;
        if (OnEmit != nullptr) OnEmit(EmitContext, r, offset);
        t.Emission->EmitTrackNote(r, offset);
    }
    for (int32_t k = last; k >= 0; --k) {
        const PA_Note& o = Ornaments[static_cast<size_t>(k)];
        for (const EventNote& e : EventNotes) {
            if (e.valid == 0) break;
            if (e.plays == 0) continue;
            const int32_t offset = e.words.pitch - l.pitch;
            PA_Note r = o;
            // Each ornament is repeated for every playing chord note at that note's distance from
            // the lead: ornament pitch 62 with offset 4 sounds at 66.
            r.pitch = IClamp(0, 127, o.pitch + offset);
            r.length = IMax(3, o.length);
            r.eventNumber = number;
            if (OnEmit != nullptr) OnEmit(EmitContext, r, offset);
            t.Emission->EmitTrackNote(r, offset);
        }
    }
    // `c` is Play's Current, so the number shared by all notes of this event stays with it for
    // later passes.
    c.eventNumber = number;
    t.EventCounter = number + 1;
}

}  // namespace zelvo
