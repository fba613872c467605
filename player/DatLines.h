#pragma once
// A track's play algorithm: LINES walks one of the Listener's recent phrases forward or
// backward at the track's speed, event by event, and emits each event just ahead of time.
// Threads: built and destroyed on the GUI thread; Play runs on the slow thread only.
#include <array>
#include <cstdint>

#include "PA_Note.h"
#include "PhraseSource.h"

namespace zelvo {

class DatOnePlayerTrack;
class DatPlayer;

// The base of track algorithms (Dat = engine object, Algorithmus = algorithm).
class DatPlayerAlgorithmus {
public:
    DatPlayerAlgorithmus(DatOnePlayerTrack& track, DatPlayer& player);
    virtual ~DatPlayerAlgorithmus();
    DatPlayerAlgorithmus(const DatPlayerAlgorithmus&) = delete;
    DatPlayerAlgorithmus& operator=(const DatPlayerAlgorithmus&) = delete;

    // One pass; `limit` -1 = schedule up to the engine tick + 4. Slow thread.
    virtual void Play(int32_t /*limit*/) {}

    PA_Note Current, Next, Previous, Spare, Saved;
    int32_t SkipSpan = -1;  // the span the last skip pass covered; -1 = none
    DatOnePlayerTrack& Track;
    DatPlayer& Player;
};

// One note of the event being walked: whether it plays, the valid mark, its ring slot and
// the words it had when walked.
struct EventNote {
    int32_t plays = 0;
    int32_t valid = 0;  // 0 ends the list
    int32_t index = -1;
    RememberedNoteWords words;
};

// The LINES algorithm.
class DatLines : public DatPlayerAlgorithmus {
public:
    // Writes the LINES defaults into the track. GUI thread.
    explicit DatLines(DatOnePlayerTrack& track);
    // limit -1: a scheduling pass; an engine tick: a skip pass up to it (from "More Less %").
    void Play(int32_t limit) override;

    // Keeps or draws the phrase to play; `init` sends no algorithm info.
    void ChoosePhrase(bool init, bool backwards, float speed, PhraseSource* listener);
    // Collects the next event's notes and finds the note after it.
    void NextNotes(bool backwards, PhraseSource& listener);
    // Whether group slot `slot` (0..99, 100 the live group) fits the track's phrase limits.
    bool PhraseAcceptable(PhraseSource& listener, int32_t slot);
    // Whether the track plays this kind of note (melody, chord top, middle or bass).
    bool PlaysNote(const RememberedNoteWords& note, int32_t index);
    // Emits the event's playing notes, then the ornaments [ornaments .. 0], earliest first.
    void EmitEvent(PA_Note& c, int32_t ornaments);

    static constexpr int kMaxEventNotes = 100;
    static constexpr int kMaxOrnaments = 100;
    static constexpr int32_t kLiveGroup = 100;
    static constexpr int32_t kGroupSlots = 100;
    // Events one pass emits at most: rules that leave no time between events cannot spin.
    static constexpr int kMaxEventsPerPass = 64;

    int32_t NoteIndex = -1;      // ring slot of the current event's lead note
    int32_t NextNoteIndex = -1;  // ring slot of the next event's first playing note
    int32_t ResumeIndex = -1;    // where the next walk starts
    int32_t Phrase = -1;         // group slot 0..99, 100 the live group, -1 none
    int32_t PhraseFirst = -1, PhraseLast = -1;
    int32_t BackwardsStart = 0;  // 1: the first event after a restart in backward play
    int32_t PhraseDone = 1;      // 1: choose a phrase before the next event
    int32_t Restart = 0;         // 1: the walk starts at ResumeIndex itself
    int32_t SkipCut = 0, SkipNoCut = 0;
    std::array<EventNote, kMaxEventNotes> EventNotes{};  // the last valid one is followed by an invalid one
    std::array<PA_Note, kMaxOrnaments> Ornaments{};      // time 0 ends the list

    // Test seam: sees every note EmitEvent hands to the emission. Called on the slow thread.
    using EmitHook = void (*)(void* context, const PA_Note& note, int32_t offset);
    EmitHook OnEmit = nullptr;
    void* EmitContext = nullptr;

private:
    // "Play Speed" as a walk uses it: the time factor and the direction.
    struct Speed {
        float factor = 1.0f;
        bool backwards = false;
    };
    static Speed SpeedOf(int32_t playSpeed);
    void SkipPass(int32_t limit, PhraseSource& listener, const Speed& speed);
    // Steps 1..9 of an event (no rules): Current and Next from the walk's notes.
    void ComputeEvent(const RememberedNoteWords& m1, const RememberedNoteWords& m2, const Speed& speed,
                      int32_t now);
    void AfterSkip(const RememberedNoteWords& m1, PhraseSource& listener, const Speed& speed);
    PhraseGroup GroupOf(PhraseSource& listener, int32_t slot) const;
    RememberedNoteWords Read(PhraseSource& listener, int32_t index) const;
    void SendAlgorithmInfo(int32_t first, int32_t last, int32_t slot);

    PhraseRing ring_;          // as the pass found it
    uint64_t generation_ = 0;  // of the memory the phrase was chosen in
    // The phrase last played: a new choice avoids it until a choice finds nothing else. A
    // phrase chosen before any pass played it is not avoided, or a track with one fitting
    // phrase would never start.
    int32_t played_ = -1;
    bool inPass_ = false;  // a scheduling pass runs: a follower's call back waits
    std::array<EventNote, kMaxEventNotes> savedEvent_{};  // the event a skip pass passes over
    int32_t savedNoteIndex_ = -1;
};

}  // namespace zelvo
