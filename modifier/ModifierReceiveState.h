#pragma once
// What a Modifier's event path keeps from one event to the next, and what one event's pass
// through its stages carries. Both live under the Modifier's receive lock; nothing here is
// read by a panel or an editor.
#include <array>
#include <cstddef>
#include <cstdint>

#include "MidiChannelMessage.h"

namespace zelvo {

inline constexpr int kModifierSlots = 16;  // modification slots 0..15
inline constexpr int kModifierMapPairs = 1000;

// A pair of a note map: the note id of a moved Note-On and its shift in ticks.
struct ModifierNotePair {
    int32_t noteId = -1;
    int32_t shift = -1;
};

// The Note-Ons a delay or soft-quantize slot moved, so that each Note-Off follows its own.
class NoteShiftMap {
public:
    // A free pair to fill, or null when every pair is taken (the Note-On then stays unmoved).
    ModifierNotePair* FreePair();
    // Adds the shifts of the pairs of `noteId` to `shift` and frees them; false when there
    // were none.
    bool TakeBack(int32_t noteId, int64_t& shift);

private:
    std::array<ModifierNotePair, kModifierMapPairs> pairs_{};
};

// A played note the module dropped (a rule muted it, or it would have left with velocity 0,
// which reads as a Note-Off), as it arrived; kept until its own Note-Off, which is dropped
// too. Ends are found by note id, as the output schedule pairs them (a Modifier before this
// one transposes a Note-On, never its Note-Off); a note without id by channel and key.
struct SilencedNote {
    int32_t noteId = -1;
    int32_t channel = 0;
    int32_t key = -1;
};

// The dropped notes whose ends are still to come. Fixed, so that no thread that delivers
// events allocates: every key of every channel twice over, more than any playing holds at
// once. When full, a new entry takes the place of one long kept (an end lost on the way
// never comes).
class SilencedNotes {
public:
    static constexpr size_t kMax = 4096;
    void Remember(int32_t noteId, int32_t channel, int32_t key);
    // True for (and forgets) the end of a dropped note.
    bool IsEndOfOne(const MidiChannelMessage& e);

private:
    std::array<SilencedNote, kMax> notes_{};
    size_t count_ = 0;
    size_t cursor_ = 0;
};

// What the event path keeps between events: the rests, the references of the interval
// filters and slots, the note maps and the dropped notes.
struct ModifierMemory {
    // The tick the last note ends. The editor moves it back (Modifier::RestartIntervals),
    // so it is read and written through Modifier::Get and Put.
    int32_t LastNoteEnd = 0;
    int32_t HeldNotes = 0;  // played Note-Ons without their Note-Off yet
    int32_t FilterPrevPitch = -1;
    int32_t FilterPrevVelocity = -1;
    int32_t IntervalPrevIn = -1;  // slots 4 and 5
    int32_t IntervalPrevOut = 0;
    int32_t VelIntervalPrevIn = -1;  // slot 7
    int32_t VelIntervalPrevOut = 0;
    bool IntervalFold = false;
    int32_t IntervalAlternate = 0;
    bool ScaledIntervalFold = false;
    int32_t VelIntervalFold = 0;
    std::array<int32_t, 3> UseInsteadPrev = {-1, -1, -1};  // "use instead:" sources 3, 4 and 6
    NoteShiftMap DelayMap;                                 // slots 10 and 11
    NoteShiftMap SoftQuantizeMap;                          // slot 12
    SilencedNotes Silenced;
};

// One event's pass through the stages: the event, what it arrived as, what the stages found
// for it, and what it sends besides itself once the lock is released.
struct ModifierPass {
    explicit ModifierPass(MidiChannelMessage& event)
        : e(event),
          fromPlayer(event.fromPlayerTrack != 0),
          noteOff(event.status == kNoteOff),
          // A played note that its Note-Off ends; a Note-On with velocity 0 already is an end.
          openNoteOn(event.status == kNoteOn && event.data2 > 0 && !fromPlayer && event.length < 0),
          inChannel(event.channel),
          inKey(event.data1) {}

    MidiChannelMessage& e;
    // As it arrived: the slots change the Note-On only, and its end is known by these.
    const bool fromPlayer;
    const bool noteOff;
    const bool openNoteOn;
    const int32_t inChannel;
    const int32_t inKey;

    // Found on the way.
    bool RestReset = false;           // the interval references start afresh
    int32_t RestBefore = 0;           // ticks of rest before the event, 0 while notes are held
    int32_t QuantizeDistance = -1;    // 0 midway between two grid lines, 127 on one; -1 no clock
    bool modify = false;              // the filters passed and the module is active
    int32_t Detune = 0;               // slot 14, 1/64 semitone
    int32_t PitchRangePercent = 100;  // slot 15

    // "to Contr Out" Control Changes, and whether the editor is to show a new Control 6.
    std::array<MidiChannelMessage, kModifierSlots> controllers;
    int controllerCount = 0;
    bool postController6 = false;
};

}  // namespace zelvo
