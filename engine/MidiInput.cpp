// Events entering the engine from outside the module graph: the MIDI input and the notes
// of Audio to Midi trackers.
#include <algorithm>

#include "NumericHelpers.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// The wait of the input message this thread is delivering (see InputWaitMicros).
thread_local int64_t tInputWaitMicros = 0;

// Input is dropped while the active room has no In module, but a key released there may
// have started its note in the room that was left: that note ends now, not in an hour.
// Only a release whose Note-On was counted counts, so the held-key count stays true.
void EndNoteOfReleasedKey(ZelvoEngine& engine, uint32_t packed) {
    const auto status = static_cast<int32_t>(packed & 0xF0);
    const auto velocity = static_cast<int32_t>((packed >> 16) & 0x7F);
    if (status != kNoteOff && !(status == kNoteOn && velocity == 0)) return;
    const auto channel = static_cast<int32_t>(packed & 0x0F) + 1;
    const auto pitch = static_cast<int32_t>((packed >> 8) & 0x7F);
    const int32_t id = engine.OutputSchedule.NoteOff(channel, pitch);
    if (id < 0) return;
    engine.HeldInputNotes.fetch_sub(1, std::memory_order_relaxed);
    engine.OutputSchedule.EndNote(id);
}

}  // namespace

int64_t ZelvoEngine::InputWaitMicros() {
    return tInputWaitMicros;
}

void ZelvoEngine::MidiInCallback(uint32_t packed, int64_t waitedMicros) {
    GracePeriod::ReadSection section;
    MidiModul* in = ActiveInForEngine();
    if (in == nullptr) {
        EndNoteOfReleasedKey(*this, packed);
        return;
    }
    MidiChannelMessage event;
    if (!ParseMidiShortMessage(event, packed, in)) return;
    const bool noteOff = event.status == kNoteOff;
    const int32_t id = event.noteId;
    tInputWaitMicros = std::max<int64_t>(0, waitedMicros);
    in->Receive(&event);
    tInputWaitMicros = 0;
    // A released key whose note still sounds after its Note-Off went through the room
    // could not reach the Out module that holds it (its wire was cut, a module on the way
    // deleted, another room made active): end it now rather than after its hour is up.
    if (noteOff && id >= 0) OutputSchedule.EndNote(id);
}

bool ZelvoEngine::ParseMidiShortMessage(MidiChannelMessage& event, uint32_t packed, MidiModul* in) {
    event.packed = static_cast<int32_t>(packed);
    const int32_t byte0 = static_cast<int32_t>(packed & 0xFF);
    event.status = byte0 & 0xF0;
    if (event.status < kNoteOff || event.status > kPitchBend) return false;

    const int32_t now = Now();
    event.sendAsMidi = 1;
    event.rememberedNote = {};
    event.dueTick = now;
    event.timeMs = now * kMsPerTick;
    event.channel = (byte0 & 0x0F) + 1;
    // A broken device can send data bytes above 127; nothing downstream expects them.
    event.data1 = static_cast<int32_t>((packed >> 8) & 0x7F);
    event.data2 = static_cast<int32_t>((packed >> 16) & 0x7F);
    event.fourthByte = static_cast<int32_t>((packed >> 24) & 0xFF);

    if (event.status == kNoteOn && event.data2 == 0) event.status = kNoteOff;

    if (event.status == kController) {
        Gesture& g = gesture;
        if (event.data2 == 127 && g.deadline < now) {
            g.deadline = now + 70;
            g.controller = event.data1;
            g.stage = 1;
        } else if (event.data2 == 0 && event.data1 == g.controller && g.deadline > now && g.stage == 1) {
            g.stage = 2;
        }
        if (g.stage == 2 && event.data2 == 127 && event.data1 == g.controller && g.deadline > now) {
            MidiChannelMessage extra(now, kController, event.channel, 80, 127, 0);
            g.stage = 0;
            if (in != nullptr) in->Receive(&extra);
        }
    }

    if (event.status == kNoteOn) {
        HeldInputNotes.fetch_add(1, std::memory_order_relaxed);
        event.noteId = OutputSchedule.NoteOn(event.channel, event.data1);
        event.length = kOpenLength;
    } else if (event.status == kNoteOff) {
        HeldInputNotes.fetch_sub(1, std::memory_order_relaxed);
        event.noteId = OutputSchedule.NoteOff(event.channel, event.data1);
    }

    const bool skipMeter = event.status == kNoteOff && HeldInputNotes.load(std::memory_order_relaxed) > 0;
    if (!skipMeter && in != nullptr) {
        const int32_t hold = event.status == kNoteOff ? now : now + 72000;
        in->QueueMeter(kMeterMainOutput, event.data2, hold, IClamp(1, 3, event.length / 20));
    }
    return true;
}

bool ZelvoEngine::FromPitchToMidiEvent(MidiChannelMessage& event, const PitchNote& entry) {
    event.status = entry.status;
    event.dueTick = entry.dueTick;
    event.channel = entry.channel;
    event.data1 = entry.data1;
    event.data2 = entry.data2;
    event.timeMs = entry.dueTick * kMsPerTick;
    event.sendAsMidi = 1;
    event.fromAudioToMidi = 1;
    event.fourthByte = 0;
    if (event.status >= kPolyPressure) return true;
    if (event.status == kNoteOn && event.data2 == 0 && entry.length == 0) event.status = kNoteOff;
    if (event.status == kNoteOn) {
        event.noteId = OutputSchedule.NoteOn(-event.channel, event.data1);
        event.length = kOpenLength;
    } else if (event.status == kNoteOff) {
        event.noteId = OutputSchedule.NoteOff(-event.channel, event.data1);
    }
    return true;
}

}  // namespace zelvo
