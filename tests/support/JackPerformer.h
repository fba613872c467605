#pragma once
// Plays a generated performance through a JACK client as a sequencer would: each note's
// events at their own frames, counted from the client's next cycle.
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "JackMidiClient.h"
#include "MidiMessages.h"
#include "Performance.h"

namespace zelvo::test {

// Starts playing `notes` (ticks of 5 ms) on channel 1; Note-Offs go first where both fall
// together.
inline void PlayPerformance(JackMidiClient& sender, const std::vector<PlayedNote>& notes) {
    std::vector<std::pair<int32_t, RawMidi>> timed;
    for (const PlayedNote& n : notes) {
        timed.emplace_back(n.onset * 5, Bytes(NoteOn(1, n.pitch, n.velocity)));
        timed.emplace_back((n.onset + n.length) * 5 - 1, Bytes(NoteOff(1, n.pitch, 64)));
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RawMidi> messages;
    std::vector<jack_nframes_t> frames;
    const jack_nframes_t rate = sender.SampleRate();
    for (const auto& [ms, message] : timed) {
        messages.push_back(message);
        frames.push_back(static_cast<jack_nframes_t>(int64_t{ms} * rate / 1000));
    }
    sender.PlayAt(std::move(messages), std::move(frames));
}

// How long playing `notes` may take (PlayingBound).
inline std::chrono::milliseconds PlayingBound(const std::vector<PlayedNote>& notes) {
    int32_t end = 0;
    for (const PlayedNote& n : notes) end = std::max(end, n.onset + n.length);
    return PlayingBound(end * 0.005);
}

}  // namespace zelvo::test
