// Quick Comment: the Player's replays from the Listener's memory, on the slow thread. The
// scheduler arms a group after a short rest and gives it to the track with most credit;
// its notes wait here until they are due, where a mute or a forgotten memory can still
// take them back.
#include <algorithm>
#include <cmath>
#include <limits>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "NumericHelpers.h"
#include "PhraseSource.h"
#include "PhraseWalk.h"
#include "PlayerReceiveParameter.h"
#include "Random.h"
#include "TrackEmission.h"

namespace zelvo {

namespace {

// The phrase source's live word "current rest in ms" (0 while a note sounds).
constexpr int kLiveCurrentRestMs = 1;
constexpr int32_t kReplayMaxRestMs = 1100;  // a rest below this arms a replay
// A replayed note is handed to its track this many ticks ahead of its time at most: as far
// ahead as a track's own pass schedules its events.
constexpr int32_t kReplayAhead = 4;
// The replay tempo factor drifts with every note; kept where times and lengths stay sane.
constexpr float kMinReplayFactor = 0.25f;
constexpr float kMaxReplayFactor = 4.0f;

int32_t TruncTimes(int64_t v, float f) {
    const double x = std::trunc(static_cast<double>(v) * static_cast<double>(f));
    return static_cast<int32_t>(std::clamp(x, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

}  // namespace

void DatPlayer::HandOutReplays(const TrackSnapshot& list, int32_t now) {
    size_t kept = 0;
    for (size_t i = 0; i < waitingCount_; ++i) {
        const WaitingReplay w = waiting_[i];
        if (w.note.time >= now + kReplayAhead) {
            waiting_[kept++] = w;
            continue;
        }
        // A track deleted meanwhile gets nothing.
        for (DatOnePlayerTrack* track : list.tracks)
            if (track->Id() == w.track) {
                track->Emission->EmitTrackNote(w.note, 0);
                break;
            }
    }
    waitingCount_ = kept;
}

void DatPlayer::DropReplays() {
    waitingCount_ = 0;
}

bool DatPlayer::QuickCommentRemote(const DatOnePlayerTrack& track) const {
    for (const auto& p : track.Parameters)
        if (p != nullptr && p->name == "Quick Comment") return p->on.load(std::memory_order_relaxed) != 0;
    return false;
}

int32_t DatPlayer::TrackWithMostCredit() const {
    const TrackSnapshot* list = ticking_ != nullptr ? ticking_ : published_.load(std::memory_order_acquire);
    if (list == nullptr) return -1;
    int32_t best = -1;
    int32_t most = 0;
    const size_t n = std::min(list->tracks.size(), static_cast<size_t>(kMaxPlayerTracks));
    for (size_t t = 0; t < n; ++t) {
        // Strictly greater: a tie goes to the lower index.
        if (list->tracks[t]->QuickComment.Load() > 0 && ReplayCredit[t] > 0 && ReplayCredit[t] > most) {
            most = ReplayCredit[t];
            best = static_cast<int32_t>(t);
        }
    }
    return best;
}

void DatPlayer::ScheduleMemoryReplay() {
    PhraseSource* source = Phrases();
    if (source == nullptr) return;
    const PassList pass(*this);
    const TrackSnapshot* list = pass.get();
    if (list == nullptr) return;
    const size_t n = std::min(list->tracks.size(), static_cast<size_t>(kMaxPlayerTracks));
    if (ReplayPhase != 0) ++ReplayPhase;

    const PhraseRing ring = source->Ring();
    const int32_t restMs = source->EvaluationValue(PhraseBlock::Live, kLiveCurrentRestMs);
    const int32_t groupCount = ring.groupCount;
    const int32_t groupStart = NewestGroupStart(ring);
    const auto quick = [&](size_t t) { return list->tracks[t]->QuickComment.Load(); };

    if (ReplayPhase == 2 && groupCount > ReplayGroupCount) {
        const int64_t groups = IMax(groupCount - ReplayGroupCount, 2);
        for (size_t t = 0; t < n; ++t)
            if (quick(t) > 0 && !QuickCommentRemote(*list->tracks[t]))
                ReplayCredit[t] = SaturatedInt32(int64_t{ReplayCredit[t]} + groups * 2 * quick(t));
    }
    if (ReplayPhase != 0) {
        bool remoteSeen = false;
        for (size_t t = 0; t < n; ++t) {
            if (quick(t) < ReplayBasis[t]) {
                ReplayBasis[t] = 0;
            } else if (QuickCommentRemote(*list->tracks[t])) {
                ReplayCredit[t] = quick(t) * 100;
                ReplayBasis[t] = quick(t);
                remoteSeen = true;
            }
        }
        ReplayPhase = remoteSeen ? ReplayPhase + 1 : 0;
    }

    bool armed = false;
    for (size_t t = 0; t < n; ++t) {
        const bool remote = QuickCommentRemote(*list->tracks[t]);
        if (restMs <= 0 || restMs >= kReplayMaxRestMs || (!remote && quick(t) <= 0)) continue;
        ReplayArmed = 1;
        ReplayGroupStart = groupStart;
        if (ReplayPhase == 0) ReplayPhase = 1;
        ReplayGroupCount = groupCount;
        if (remote) {
            ReplayCredit[t] = quick(t) * 100;
            ReplayBasis[t] = quick(t);
        } else {
            ReplayCredit[t] = SaturatedInt32(int64_t{quick(t)} * 2 * groupCount + 200);
        }
        armed = true;
    }

    int32_t best = TrackWithMostCredit();
    if (ring.capacity <= 0) return;
    int32_t last = (ring.writeIndex - ring.heldNotes) % ring.capacity;
    if (last < 0) last += ring.capacity;
    const int32_t next = (last + 1) % ring.capacity;

    if (next != groupStart && next != ReplayGroupStart) {
        if (best == -1) return;
        for (size_t k = 0; k < n; ++k) {
            best = TrackWithMostCredit();
            if (best == -1) break;
            const int32_t start = engine_.Now() + static_cast<int32_t>(Random::Below(kReplayPeriod));
            ReplayFromMemory(start, ReplayGroupStart, last, *source, best);
        }
    } else if (!armed && ReplayArmed == 1) {
        ReplayArmed = 0;
        ReplayPhase = 0;
        ReplayCredit.fill(0);
        ReplayBasis.fill(0);
    }
}

void DatPlayer::ReplayFromMemory(int32_t startTick, int32_t first, int32_t last, PhraseSource& source,
                                 int32_t track) {
    const PassList pass(*this);
    const TrackSnapshot* list = pass.get();
    if (list == nullptr || track < 0 || static_cast<size_t>(track) >= list->tracks.size() ||
        track >= kMaxPlayerTracks)
        return;
    DatOnePlayerTrack& target = *list->tracks[static_cast<size_t>(track)];
    int32_t& credit = ReplayCredit[static_cast<size_t>(track)];

    // Drawn in this order: transposition, tempo factor, drift.
    int32_t transposition = ((static_cast<int32_t>(Random::Below(5)) - 2) * 5) % 12;
    if (transposition > 5) transposition -= 12;
    if (transposition < -5) transposition += 12;
    const int32_t r = static_cast<int32_t>(Random::Below(41)) - 20;
    float f =
        r > 0 ? static_cast<float>(r) * 0.05f + 1.0f : (static_cast<float>(r + 20) * 0.025f + 0.5f) * 1.0f;
    const float drift = static_cast<float>(Random::Below(100)) * (1.0f / 700.0f) - 0.07f;

    const PhraseRing ring = source.Ring();
    RememberedNoteWords previous;
    RememberedNoteRef ref = source.NoteRef(first);
    if (ref.generation != ring.generation || !source.ReadNote(ref, previous)) return;
    int32_t time = startTick;
    int32_t i = first;
    // One ring length at most: an overwritten `last` is never met.
    for (int32_t steps = 0; credit > 0 && i >= 0 && steps <= WalkSteps(ring); ++steps) {
        RememberedNoteWords note;
        ref = source.NoteRef(i);
        if (ref.generation != ring.generation || !source.ReadNote(ref, note)) return;
        if (note.melody && note.length != 0) {
            time = SaturatedInt32(int64_t{TruncTimes(int64_t{note.onset} - previous.onset, f)} + time);
            previous = note;
            f = std::clamp((1.0f + drift) * f, kMinReplayFactor, kMaxReplayFactor);
            PA_Note played;
            played.time = time;
            played.pitch = IClamp(0, 127, note.pitch + transposition);
            played.velocity = note.velocity;
            played.length = IMax(10, TruncTimes(note.length, f));
            played.noChord = 1;
            const int64_t cost =
                std::max<int64_t>(10, static_cast<int64_t>(std::trunc(f)) * note.ticksToNext);
            credit = SaturatedInt32(int64_t{credit} - cost);
            EmitReplayedNote(target, played);
        }
        if (i == last) break;
        i = StepForward(ring, i);
    }
}

void DatPlayer::EmitReplayedNote(DatOnePlayerTrack& track, const PA_Note& note) {
    // A replay reaches minutes ahead once the credit has grown: its notes wait here, where
    // a mute or a forgotten memory can still take them back. A full queue takes no more.
    if (waitingCount_ >= waiting_.size()) return;
    waiting_[waitingCount_++] = {track.Id(), note};
}

}  // namespace zelvo
