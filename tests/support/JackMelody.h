#pragma once
// The melody the chord modules' JACK tests play: overlapping notes, fast repeats and a held
// chord, each Note-On with a velocity of its own (from 20 up), so that the notes a module
// brings back for it can be told apart.
#include <jack/jack.h>

#include <map>
#include <vector>

#include "MidiMessages.h"

namespace zelvo::test {

// What a JACK client plays, at which frames, and the pitch each velocity was played with.
struct VelocityTaggedMelody {
    std::vector<RawMidi> messages;
    std::vector<jack_nframes_t> at;
    std::map<int, int> pitchOf;  // velocity -> pitch played with it
};

// Ten notes on channel 1, ended with `releaseVelocity`.
inline VelocityTaggedMelody OverlapsRepeatsAndAHeldChord(int releaseVelocity) {
    VelocityTaggedMelody m;
    int velocity = 20;
    jack_nframes_t frame = 0;
    const auto on = [&](int pitch, jack_nframes_t after) {
        frame += after;
        m.messages.push_back(Bytes(NoteOn(1, pitch, velocity)));
        m.at.push_back(frame);
        m.pitchOf[velocity++] = pitch;
    };
    const auto off = [&](int pitch, jack_nframes_t after) {
        frame += after;
        m.messages.push_back(Bytes(NoteOff(1, pitch, releaseVelocity)));
        m.at.push_back(frame);
    };
    on(60, 0);  // overlapping
    on(62, 2000);
    off(60, 2000);
    on(64, 2000);
    off(62, 2000);
    off(64, 2000);
    for (int k = 0; k < 4; ++k) {  // fast repeats
        on(67, 300);
        off(67, 300);
    }
    on(48, 2000);  // a held chord
    on(52, 10);
    on(55, 10);
    off(48, 20000);
    off(52, 10);
    off(55, 10);
    return m;
}

}  // namespace zelvo::test
