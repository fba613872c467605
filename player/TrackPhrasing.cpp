/*
 * Varies the notes of one track as its algorithm walks a phrase, and decides where the phrase
 * gives way to a rest. The note methods rewrite the current and next records in place, so times,
 * gaps and lengths must stay consistent between the two. ApplyLegato leaves its result in the
 * track's LegatoLength, which KeepLegatoAtPhraseEnd reads once Resting is set. Tracks influence
 * each other through NotifyFollowers, which wakes followers or leaves a FollowStop mark that the
 * follower's own PhraseEnds consumes.
 */
#include "TrackPhrasing.h"

#include <algorithm>
#include <cmath>

#include "DatLines.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "NumericHelpers.h"
#include "Random.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// A double truncated toward zero into the int32 range.
int32_t TruncClamped(double v) {
    // NaN is the one value unequal to itself; it would pass through the clamp, and converting it
    // to an integer is undefined.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9));
}

// The depth of follower passes started on this thread.
thread_local int tlsFollowDepth = 0;

}  // namespace

int32_t TrackPhrasing::Draw(int32_t n) {
    return n <= 0 ? 0 : static_cast<int32_t>(Random::Below(static_cast<uint32_t>(n)));
}

// Above 100 the excess is a percentage of the silence after the note, below 100 the value is a
// percentage of the note itself. Length 40 with deltaAfter 100 gives 70 at 150 % and 20 at 50 %.
int32_t TrackPhrasing::ApplyLegato(const PA_Note& current) {
    const int32_t legato = Track.Legato;
    const int32_t len = current.length;
    int32_t made = len;
    if (legato > 100) {
        // A note that already overlaps the next one has a negative silence; taking 0 keeps its
        // length instead of shortening it.
        const double gap = std::max(0.0, (current.deltaAfter - len) * 0.01);
        made = TruncClamped(len + (legato - 100) * gap);
    } else if (legato < 100) {
        made = TruncClamped(legato * (len * 0.01));
    }
    // Stored before the lower limit of 1 is applied, so the stored length can be 0 while the
    // returned one is 1.
    Track.LegatoLength = made;
    return IMax(1, made);
}

// Needs the LegatoLength of an earlier ApplyLegato. With length 40 and a kept length of 70, the
// next event moves 30 ticks later, so the longer note does not eat into the rest. In the other
// cases the stored length falls back to the note's own.
int32_t TrackPhrasing::KeepLegatoAtPhraseEnd(const PA_Note& current) {
    const int32_t kept = Track.LegatoLength;
    if (Track.Resting != 0 && Track.Legato > 100 && current.length < kept) {
        Track.NextEventTick += kept - current.length;
        return IMax(1, kept);
    }
    Track.LegatoLength = current.length;
    return IMax(1, current.length);
}

void TrackPhrasing::ApplyMoveNotes(PA_Note& current, PA_Note& next) {
    if (Track.WaitState == 1) return;
    const int32_t move = Track.MoveNotes;
    // When the note fills more than a third of its gap, the lengths follow the move, so that the
    // join between the two notes keeps its character.
    const bool longNote = current.deltaAfter / 3 < current.length;
    const int32_t r = Draw(100);
    if (move > r) {
        // The further the draw falls below the setting, the larger the shift: a gap of 110, a
        // setting of 60 and a draw of 20 give 100 * 40 / 100 = 40 ticks. At a setting of 100 or
        // less, a gap above 10 keeps at least 10 ticks when the note moves earlier.
        const int32_t shift = IMax(0, next.deltaBefore - 10) * (move - r) / 100;
        if (Draw(100) > 50) {
            next.time -= shift;
            next.deltaBefore -= shift;
            current.deltaAfter = IMax(1, current.deltaAfter - shift);
            if (longNote) {
                // The next note starts earlier but keeps its end, because its length grows by the
                // same shift.
                next.length += shift;
                current.length = IMax(1, current.length - shift);
            }
        } else {
            next.time += shift;
            next.deltaBefore += shift;
            current.deltaAfter = IMax(1, current.deltaAfter + shift);
            if (longNote) {
                current.length = IMax(1, current.length + shift);
                next.length = IMax(1, next.length - shift);
            }
        }
    } else if (move < 0) {
        const int32_t p = -move;
        // Blends the next gap toward the current one: gaps of 200 and 100 at -50 give 150, so the
        // next note moves 50 ticks earlier. A shorter next gap makes d negative and moves it
        // later. While resting the target is the gap itself, which leaves the rest untouched.
        const int32_t target = Track.Resting != 0
                                   ? next.deltaBefore
                                   : ((100 - p) * next.deltaBefore + p * current.deltaBefore) / 100;
        const int32_t d = next.deltaBefore - target;
        next.time -= d;
        next.deltaBefore -= d;
        if (longNote) {
            current.length = IMax(1, current.length - d);
            next.length = IMax(1, next.length + d);
        }
    }
    // Both records describe the same gap, so they are made equal here, also when nothing was
    // moved.
    current.deltaAfter = next.deltaBefore;
}

int32_t TrackPhrasing::OrnamentPitch(int32_t current, int32_t next, int32_t previous) {
    if (Track.KeepOrnamentPitch == 1) return IClamp(0, 127, current);
    // The range reaches two semitones beyond both notes: 60 and 64 give 58 to 66.
    const int32_t low = IClamp(0, 127, IMin(current, next) - 2);
    const int32_t high = IClamp(0, 127, IMax(current, next) + 2);
    const auto fits = [&](int32_t p) { return p != current && p != next && p != previous; };
    // A few draws find a free pitch; a range narrowed at 0 or 127 may hold none.
    for (int i = 0; i < 32; ++i) {
        const int32_t p = low + Draw(high - low + 1);
        if (fits(p)) return p;
    }
    // After 32 misses a scan upward finds a free pitch if the range has one, so the search ends in
    // bounded time.
    for (int32_t p = low; p <= high; ++p)
        if (fits(p)) return p;
    return IClamp(0, 127, current);
}

int32_t TrackPhrasing::OrnamentVelocity(int32_t previous) {
    if (Track.KeepOrnamentVelocity == 1) return previous;
    const int32_t h = previous / 2;
    // Draws from the upper half of the previous velocity: 100 gives 50 to 99. As each ornament
    // starts from the one before it, a run fades. A previous value of 1 halves to 0, and the limit
    // keeps the result at 1.
    return IMax(1, Draw(h) + h);
}

// Values above 100 add ornaments, values below 100 may start a skip pass, and 100 does neither.
// The ornaments are written backward in time: index 0 lies just before the next note, higher
// indexes closer to the current one.
int32_t TrackPhrasing::ApplyMoreLess(PA_Note& current, PA_Note& next, float /*speed*/,
                                     std::span<PA_Note> ornaments) {
    if (Track.WaitState == 1) return -1;
    const int32_t r = IClamp(1, 200, Track.MoreLess);
    const int32_t extra = IMax(0, r - 100);
    const int32_t gap = current.chord != 0 ? current.length : next.deltaBefore;
    const float k = 200.0f / static_cast<float>(IMax(1, gap));
    int32_t last = -1;
    // A time of 0 marks the end of the list, so the list reads as empty until an ornament is
    // written.
    if (!ornaments.empty()) ornaments[0].time = 0;
    if (extra > 0 && gap > 20 && ornaments.size() > 1) {
        // The spacing runs from nearly the whole gap at small settings to 20 ticks at the full
        // one. A gap of 200 makes k 1: extra 100 gives 200 / 10 = 20, extra 50 gives 200 / 5.5,
        // truncated to 36.
        const int32_t step = IMax(1, TruncClamped(200.0 / ((10.0 - static_cast<double>(k)) * extra / 100 +
                                                           static_cast<double>(k))));
        const float chance = 2.0f * static_cast<float>(extra);
        int32_t remaining = gap;
        int32_t d = 0;
        // The list keeps its last record for the end mark.
        for (size_t i = 0; i + 1 < ornaments.size(); ++i) {
            if (chance < 99.0f && static_cast<int32_t>(chance) < Draw(100)) break;
            if (Track.EvenOrnaments == 1) {
                // NOLINTNEXTLINE(bugprone-integer-division): the count is truncated either way
                if (i == 0) d = current.length / static_cast<int32_t>(current.length / step + 1.0);
            } else {
                // The first distance is drawn around one step and the later ones from 10 up to
                // almost two: step 36 gives 18 to 53, then 10 to 71.
                d = i == 0 ? Draw(step) + step / 2 : Draw(2 * step - 10) + 10;
            }
            d = IMax(1, d);  // an ornament always takes time: the list cannot pile up at one tick
            remaining -= d;
            // Below 50 remaining ticks the chance of stopping grows, and at 10 or fewer it is
            // certain, which leaves the current note some time to sound.
            if (remaining <= 10 || Draw(50) >= remaining) break;
            // The current note is cut where the earliest ornament so far begins.
            current.length = IMin(remaining, current.length);
            current.deltaAfter = remaining;
            PA_Note& o = ornaments[i];
            const bool first = i == 0;
            o = PA_Note{};
            o.time = current.time + remaining;
            o.pitch = OrnamentPitch(current.pitch, next.pitch, first ? next.pitch : ornaments[i - 1].pitch);
            o.velocity = OrnamentVelocity(first ? current.velocity : ornaments[i - 1].velocity);
            o.length = d;
            o.deltaAfter = d;
            // Moves the end mark behind the record just written; the loop bound guarantees that
            // this index exists.
            ornaments[i + 1].time = 0;
            last = static_cast<int32_t>(i);
        }
    }
    if (r < 100) {
        const int32_t g = current.chord != 0 ? current.length : (current.deltaBefore + next.deltaBefore) / 2;
        // Works out as g * 100 / r: an average gap of 100 at 50 % spans 200 ticks.
        const float span =
            200.0f / ((200.0f / static_cast<float>(IMax(1, g))) * static_cast<float>(r) / 100.0f);
        // The chance of a skip is the amount below 100, at most 50 in 100: a setting of 80 skips
        // on 20 of 100 draws.
        if (IMin(50, 100 - r) > Draw(100)) {
            const int32_t now = Track.Player.Engine().Now();
            const double until = std::min(static_cast<double>(now) + static_cast<double>(span) + 0.5,
                                          static_cast<double>(now) + kFollowerWait);
            Track.Algorithm->Play(TruncClamped(until));
        }
    }
    return last;
}

int32_t TrackPhrasing::BoundaryScore(const PA_Note& current, const PA_Note& next, const PA_Note& previous) {
    if (previous.deltaBefore == 0 || Track.Resting != 0) return -1;
    const int32_t interval = IMax(previous.interval, current.interval);
    const int32_t w = IMin(10, current.deltaBefore / 10);
    const float before = static_cast<float>(current.deltaBefore);
    const float a = previous.deltaBefore != 0 ? before / static_cast<float>(previous.deltaBefore) : 0.0f;
    const float b = next.deltaBefore != 0 ? before / static_cast<float>(next.deltaBefore) : 0.0f;
    // The smaller ratio counts, so the gap must be at least as long as both neighbours to score. A
    // gap of 200 between gaps of 50 and 100 has ratios 4 and 2, and adds 10 * (2 - 1) = 10 to the
    // interval.
    const float m = std::min(a, b);
    // A gap ever so much longer than its neighbours' scores no more than a long one.
    if (m >= 1.0f) return interval + IMin(1000, TruncClamped(w * (static_cast<double>(m) - 1.0)));
    return interval;
}

bool TrackPhrasing::PhraseEnds(PA_Note& current, PA_Note& next, PA_Note& previous, int32_t phraseDone) {
    if (Track.FollowStop != 0) {
        // The followed track asked this one to stop: wait for it to start this one again.
        Track.FollowStop = 0;
        Track.NextEventTick += kFollowerWait;
        Track.Resting = 1;
        Track.SkipEmission = 1;
        return true;
    }
    // The score must be taken before Resting is cleared below, because BoundaryScore answers -1
    // for a resting track.
    const int32_t score = phraseDone != 0 ? -1 : BoundaryScore(current, next, previous);
    Track.Resting = 0;
    const int32_t maxLength = Track.MaxPhraseLength;
    const int32_t minLength = Track.MinPhraseLength;
    if (phraseDone == 0 && (score < 1 || maxLength == 0)) return false;
    const int32_t now = Track.Player.Engine().Now();
    const int32_t start = Track.PhraseStartTick;
    const int32_t total = IMax(1, maxLength / 5);
    // The percentage of the maximum length still left. It sets the bar for a boundary: with 60 %
    // left the score must exceed 6, and the bar drops as the phrase grows, so weaker boundaries
    // are accepted late.
    const int32_t left = TruncClamped(100.0 - static_cast<double>(now - start) * 100.0 / total);
    // The limits use a unit of a fifth of a tick, hence the factor 5 here and the divisions by 5
    // elsewhere. The 64-bit product cannot overflow.
    const int64_t len = (static_cast<int64_t>(current.time) - start) * 5;
    const bool cut = len < maxLength && len > minLength && Draw(2) == 1 && IMin(10, left / 10) < score;
    if (!(cut || len > maxLength || (phraseDone != 0 && len >= minLength))) return false;
    // Settings from controllers or files may hold the pair the wrong way round.
    const int32_t restA = Track.MinRest / 5;
    const int32_t restB = Track.MaxRest / 5;
    const int32_t low = IMin(restA, restB);
    const int32_t high = IMax(restA, restB);
    NotifyFollowers(0);
    const int32_t rest = Draw(high - low) + low;
    // A track that follows another does not time its own rest; it waits for the leader to move its
    // next event.
    Track.NextEventTick += Track.Followed.load(std::memory_order_acquire) != nullptr ? kFollowerWait : rest;
    Track.Resting = 1;
    return true;
}

// Parallel followers play and rest with this track, the others play in its rests. Phase 1
// therefore starts resting parallel followers and marks the others to stop; phase 0 does the
// reverse. A playing follower is marked only if its CutoffPhrase is set.
void TrackPhrasing::NotifyFollowers(int32_t phase) {
    // A chain of following runs passes inside passes; a cycle (from a preset or a file)
    // would never end.
    if (tlsFollowDepth >= kMaxFollowDepth) return;
    ++tlsFollowDepth;
    const int32_t now = Track.Player.Engine().Now();
    for (DatOnePlayerTrack* t : Track.Player.TickList()) {
        if (t == nullptr || t == &Track || t->Followed.load(std::memory_order_acquire) != &Track) continue;
        const bool parallel = t->ParallelRests != 0;
        if (phase == 1) {
            if (parallel) {
                if (t->Resting != 0 && t->StartStop == 1) {
                    t->NextEventTick = now;
                    // This pass may start a phrase of the follower and come back here for its own
                    // followers, which is what the depth counter limits.
                    t->Algorithm->Play(-1);
                }
            } else if (t->Resting == 0 && t->CutoffPhrase != 0) {
                t->FollowStop = 1;
            }
        } else {
            if (parallel) {
                if (t->Resting == 0 && t->CutoffPhrase != 0) t->FollowStop = 2;
            } else if (t->Resting != 0 && t->StartStop == 1) {
                // The follower enters when the leader's last note has run out, not at the moment
                // the phrase end is decided.
                t->NextEventTick = now + Track.Algorithm->Current.length;
            }
        }
    }
    --tlsFollowDepth;
}

}  // namespace zelvo
