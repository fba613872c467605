#pragma once
// The event record passed between modules and kept in schedules: copied whole wherever it
// is stored; a receiver never keeps the pointer it was given. Plain data: each thread works
// on its own copy.
#include <cstdint>

#include "StableId.h"

namespace zelvo {

class NoteCurve;

inline constexpr int kNoteOff = 0x80;
inline constexpr int kNoteOn = 0x90;
inline constexpr int kPolyPressure = 0xA0;
inline constexpr int kController = 0xB0;
inline constexpr int kProgramChange = 0xC0;
inline constexpr int kChannelPressure = 0xD0;
inline constexpr int kPitchBend = 0xE0;
inline constexpr int kAudioNoteStatus = 253;
inline constexpr int32_t kOpenLength = -1;

// Names a remembered note of a Listener's memory: the same note only while that Listener
// exists and its memory still has this generation (a forgotten or resized memory has a new
// one). Checked before every use.
struct RememberedNoteRef {
    StableId listener = 0;  // 0: no note
    uint64_t generation = 0;
    int32_t index = -1;

    bool Names() const { return listener != 0 && index >= 0; }
};

struct MidiChannelMessage {
    int32_t packed = 0;   // 0: status|channel, data1, data2, fourth byte
    int32_t timeMs = 0;   // due tick x 5
    int32_t dueTick = 0;  // 0 in a schedule slot = empty
    int32_t length = 0;   // ticks; -1 open; 0 once the Note-On was sent
    int32_t status = 0;   // without channel
    int32_t channel = 0;  // 1..16
    int32_t data1 = 0;
    int32_t data2 = 0;
    int32_t fourthByte = 0;
    int32_t noteId = -1;
    int32_t fromAudioToMidi = 0;
    int32_t fromPlayerTrack = 0;
    int32_t markController = 0;
    int32_t memoryIndex = -1;
    StableId sourceTrack = 0;  // the player track it comes from; 0: none
    RememberedNoteRef rememberedNote;
    int32_t perNotePitchBend = 0;  // 64 steps per semitone
    int32_t markDepthPercent = 100;
    int32_t sendAsMidi = 0;
    int32_t replayControllerMarks = 0;
    int32_t replayPitchBendMarks = 0;

    MidiChannelMessage() = default;
    // The field constructor.
    MidiChannelMessage(int32_t tick, int32_t status_, int32_t channel_, int32_t data1_, int32_t data2_,
                       int32_t length_)
        : timeMs(tick * 5),
          dueTick(tick),
          length(length_),
          status(status_),
          channel(channel_),
          data1(data1_),
          data2(data2_),
          sendAsMidi(1) {}
};

// The recorded marks of a remembered note that a player note replays: pitch-bend and
// controller points, each (time in ticks from the note's start, number, value).
struct NoteMark {
    int32_t time = 0;
    int32_t number = 0;
    int32_t value = 0;
};

// Read-only once made: the delivering thread and the schedule (under its lock) read it.
class NoteCurve {
public:
    virtual ~NoteCurve() = default;
    virtual int32_t ReferenceLength() const = 0;
    virtual int PitchBendMarkCount() const = 0;
    virtual NoteMark PitchBendMark(int i) const = 0;
    virtual int ControllerMarkCount() const = 0;
    virtual NoteMark ControllerMark(int i) const = 0;
};

}  // namespace zelvo
