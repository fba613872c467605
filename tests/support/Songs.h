#pragma once
// Real songs as a keyboard plays them into the program: pieces of several voices on their
// own MIDI channels, read from the tests' data folder and humanised from a seed.
//
// A ".song" file: a line that begins with '#' is a comment; "tempo <quarter notes a minute>"; "voice
// <channel> <velocity> <percent of its time a note sounds>" followed by the voice's notes. A note is a name
// with its octave (C4 is 60; F#3, Bb2), several sounding together joined by '+', or 'r' for a rest, each with
// ":<sixteenths>" or the length of the one before; '|' marks bars and means nothing. A ".notes.txt" file: one
// note a line, onset ms, pitch, velocity, length ms; its notes take the channel of their part (below 48 the
// bass on 3, notes held longer than 600 ms on 2, the melody on 1).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "MidiMessages.h"

namespace zelvo::test {

// One note of a song, in ms from its start.
struct SongNote {
    double onsetMs = 0.0;
    double lengthMs = 0.0;
    int channel = 1;
    int pitch = 60;
    int velocity = 80;
};

// A message the keyboard sends, at the engine tick it arrives.
struct KeyboardMessage {
    int32_t tick = 0;
    uint32_t packed = 0;
};

// The MIDI key of a note name with its octave ("C4" is 60); -1 when it is none.
inline int SongPitch(const std::string& name) {
    static const int steps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -1;
    int pitch = steps[name[0] - 'A'];
    size_t i = 1;
    for (; i < name.size() && (name[i] == '#' || name[i] == 'b'); ++i) pitch += name[i] == '#' ? 1 : -1;
    if (i >= name.size()) return -1;
    const int octave = std::stoi(name.substr(i));
    pitch += 12 * (octave + 1);
    return pitch >= 0 && pitch <= 127 ? pitch : -1;
}

// The notes of a ".song" file; throws with the file's line when it cannot be read.
inline std::vector<SongNote> ReadSong(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::vector<SongNote> notes;
    double sixteenthMs = 0.0;
    int channel = 0, velocity = 0, percent = 0;
    double at = 0.0;
    int sixteenths = 4;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t text = line.find_first_not_of(" \t");
        if (text != std::string::npos && line[text] == '#') continue;
        std::istringstream words(line);
        std::string word;
        const auto fail = [&](const std::string& why) {
            throw std::runtime_error(path.filename().string() + " line " + std::to_string(number) + ": " +
                                     why);
        };
        while (words >> word) {
            if (word == "tempo") {
                double bpm = 0.0;
                if (!(words >> bpm) || bpm <= 0.0) fail("tempo without quarter notes a minute");
                sixteenthMs = 60000.0 / bpm / 4.0;
            } else if (word == "voice") {
                if (!(words >> channel >> velocity >> percent))
                    fail("voice without channel, velocity, percent");
                at = 0.0;
                sixteenths = 4;
            } else if (word == "|") {
            } else {
                if (sixteenthMs <= 0.0 || channel < 1) fail("a note before its tempo and voice");
                const size_t colon = word.find(':');
                if (colon != std::string::npos) sixteenths = std::stoi(word.substr(colon + 1));
                const std::string names = word.substr(0, colon);
                const double lengthMs = sixteenths * sixteenthMs;
                if (names != "r") {
                    std::istringstream chord(names);
                    for (std::string name; std::getline(chord, name, '+');) {
                        const int pitch = SongPitch(name);
                        if (pitch < 0) fail("no note: " + name);
                        notes.push_back({at, lengthMs * percent / 100.0, channel, pitch, velocity});
                    }
                }
                at += lengthMs;
            }
        }
    }
    return notes;
}

// The notes of a ".notes.txt" file, each on the channel of its part.
inline std::vector<SongNote> ReadNoteList(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::vector<SongNote> notes;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        SongNote n;
        if (!(fields >> n.onsetMs >> n.pitch >> n.velocity >> n.lengthMs)) continue;
        n.channel = n.pitch < 48 ? 3 : n.lengthMs > 600.0 ? 2 : 1;
        notes.push_back(n);
    }
    return notes;
}

inline std::vector<SongNote> ReadAnySong(const std::filesystem::path& path) {
    return path.extension() == ".song" ? ReadSong(path) : ReadNoteList(path);
}

// The messages of a song played from tick `first` at `speed` times its tempo, as a player
// plays it: onsets up to `jitterMs` early or late and velocities a little uneven, from the
// seed; within a tick the releases come first.
inline std::vector<KeyboardMessage> PlaySong(const std::vector<SongNote>& song, int32_t first, double speed,
                                             uint32_t seed, double jitterMs = 8.0) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-jitterMs, jitterMs);
    std::uniform_int_distribution<int> uneven(-8, 8);
    struct Timed {
        int32_t tick;
        bool on;
        uint32_t packed;
    };
    std::vector<Timed> timed;
    for (const SongNote& n : song) {
        const double onMs = std::max(0.0, n.onsetMs / speed + jitter(random));
        const auto on = first + static_cast<int32_t>(std::lround(onMs / 5.0));
        const auto off =
            on + std::max<int32_t>(1, static_cast<int32_t>(std::lround(n.lengthMs / speed / 5.0)));
        timed.push_back(
            {on, true, NoteOn(n.channel, n.pitch, std::clamp(n.velocity + uneven(random), 1, 127))});
        timed.push_back({off, false, NoteOff(n.channel, n.pitch)});
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
        return a.tick < b.tick || (a.tick == b.tick && !a.on && b.on);
    });
    std::vector<KeyboardMessage> played;
    for (const Timed& t : timed) played.push_back({t.tick, t.packed});
    return played;
}

}  // namespace zelvo::test
