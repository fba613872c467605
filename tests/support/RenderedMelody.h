#pragma once
// Melodies for the Audio to Midi tests: monophonic phrases that General MIDI instruments
// play, rendered dry by fluidsynth from a MIDI file of their own, and what the tracker's
// MIDI output made of them, matched to the melody by pitch and onset or by pitch in order.
// Both the stepped run and the run on JACK score with this, so their figures compare.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "MidiMessages.h"

namespace zelvo::test {

// The tracker dates its notes 75 ticks of 5 ms after their onset.
inline constexpr double kNoteLag = 75 * 0.005;
// The tracker marks its reset after a long run with this note; it is no note of the melody.
inline constexpr int kResetMarkNote = 35;
inline constexpr int kResetMarkVelocity = 120;

inline constexpr double kLead = 0.3;  // seconds of silence before the first note
inline constexpr float kPeak = 0.5f;  // the sung sound's peak, well below the input guard's 1.0

// How far a heard onset may lie from the melody's onset plus the tracker's lag.
inline constexpr double kEarly = 0.1;
inline constexpr double kLate = 0.25;

// A note of a melody, in seconds from the start of the sound.
struct MelodyNote {
    int pitch;
    double onset;
    double length;
};

// A note as the tracker's MIDI output played it, in seconds from the start of the sound,
// with the places of its Note-On and note-off in the received list.
struct HeardNote {
    int pitch = 0;
    double on = 0.0;
    double off = -1.0;  // -1: no note-off came
    size_t onIndex = 0;
    size_t offIndex = 0;
};

// One received MIDI message with its time in seconds from the start of the sound.
struct TimedMessage {
    RawMidi message;
    double at = 0.0;
};

// How the heard notes met the melody's.
struct Score {
    std::vector<int> heardOf;         // per melody note, the index of its heard note or -1
    std::vector<double> onsetErrors;  // seconds, of the matched notes (none when matched by order)
    size_t heard = 0;
    size_t matched = 0;
    double Precision() const { return heard == 0 ? 0.0 : static_cast<double>(matched) / heard; }
    double Recall() const { return heardOf.empty() ? 0.0 : static_cast<double>(matched) / heardOf.size(); }
    // The q-quantile of the absolute onset errors, in milliseconds.
    double AbsErrorMs(double q) const {
        if (onsetErrors.empty()) return 0.0;
        std::vector<double> a;
        for (double e : onsetErrors) a.push_back(std::abs(e) * 1000.0);
        std::sort(a.begin(), a.end());
        return a[static_cast<size_t>(std::lround(q * static_cast<double>(a.size() - 1)))];
    }
    double MedianSignedMs() const {
        if (onsetErrors.empty()) return 0.0;
        std::vector<double> a = onsetErrors;
        std::sort(a.begin(), a.end());
        return a[a.size() / 2] * 1000.0;
    }
};

// --- rendering with the synthesizer ---

inline void PutVariable(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n-- > 0) out.push_back(static_cast<uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
}

inline void PutBig(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A standard MIDI file of one track: the program, then the notes on channel 1 at 960
// ticks a second.
inline std::vector<uint8_t> MidiFile(int program, const std::vector<MelodyNote>& notes) {
    // One event of the MIDI file, at its tick.
    struct Event {
        uint32_t tick;
        uint8_t status, data1, data2;
    };
    std::vector<Event> events;
    for (const MelodyNote& n : notes) {
        const auto on = static_cast<uint32_t>(std::lround(n.onset * 960.0));
        const auto off = static_cast<uint32_t>(std::lround((n.onset + n.length) * 960.0));
        events.push_back({on, 0x90, static_cast<uint8_t>(n.pitch), 96});
        events.push_back({off, 0x80, static_cast<uint8_t>(n.pitch), 0});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick < b.tick || (a.tick == b.tick && a.status < b.status);  // offs first
    });
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51,
                                  0x03, 0x07, 0xA1,
                                  0x20,  // 500000 us a quarter
                                  0x00, 0xC0, static_cast<uint8_t>(program)};
    uint32_t last = 0;
    for (const Event& e : events) {
        PutVariable(track, e.tick - last);
        last = e.tick;
        track.insert(track.end(), {e.status, e.data1, e.data2});
    }
    PutVariable(track, 960);  // a second for the last note's release
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    PutBig(file, 6, 4);
    PutBig(file, 0, 2);  // one track
    PutBig(file, 1, 2);
    PutBig(file, 480, 2);  // ticks a quarter
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    PutBig(file, static_cast<uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

inline constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The melody played by General MIDI instrument `program`, rendered dry at `rate` into a
// WAV file in `folder`, read back mono and scaled to kPeak; empty when that fails.
inline std::vector<float> RenderWithSynth(const std::filesystem::path& folder, const std::string& name,
                                          int program, const std::vector<MelodyNote>& notes, int rate,
                                          std::string& why) {
    const std::filesystem::path mid = folder / (name + ".mid");
    const std::filesystem::path wav = folder / (name + ".wav");
    {
        const std::vector<uint8_t> bytes = MidiFile(program, notes);
        std::ofstream out(mid, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string command = "fluidsynth -ni -q -R 0 -C 0 -g 0.5 -r " + std::to_string(rate) +
                                " -T wav -F '" + wav.string() + "' '" + kSoundFont + "' '" + mid.string() +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {  // NOLINT(concurrency-mt-unsafe): the test's thread forks
        why = "fluidsynth failed: " + command;
        return {};
    }
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    if (f == nullptr) {
        why = std::string("libsndfile: ") + sf_strerror(nullptr);
        return {};
    }
    std::vector<float> frames(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t read = sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    if (info.samplerate != rate || read <= 0) {
        why = "the render has " + std::to_string(info.samplerate) + " Hz and " + std::to_string(read) +
              " frames";
        return {};
    }
    std::vector<float> mono(static_cast<size_t>(read));
    float peak = 0.0f;
    for (size_t i = 0; i < mono.size(); ++i) {
        float sum = 0.0f;
        for (int c = 0; c < info.channels; ++c)
            sum += frames[i * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
        mono[i] = sum / static_cast<float>(info.channels);
        peak = std::max(peak, std::abs(mono[i]));
    }
    if (peak <= 0.0f) {
        why = "the render is silent";
        return {};
    }
    for (float& s : mono) s *= kPeak / peak;
    return mono;
}

// --- what was heard ---

inline bool IsNoteOn(const RawMidi& m) {
    return (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0;
}
inline bool IsNoteOff(const RawMidi& m) {
    return (m.bytes[0] & 0xF0) == 0x80 || ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] == 0);
}
inline bool IsResetMark(const RawMidi& m) {
    return IsNoteOn(m) && m.bytes[1] == kResetMarkNote && m.bytes[2] == kResetMarkVelocity;
}

// The notes in the order their Note-Ons came; a Note-On on a sounding pitch ends it first.
inline std::vector<HeardNote> NotesOf(const std::vector<TimedMessage>& heard) {
    std::vector<HeardNote> notes;
    std::vector<int> open(128, -1);
    for (size_t i = 0; i < heard.size(); ++i) {
        const RawMidi& m = heard[i].message;
        if (IsResetMark(m)) continue;
        const int pitch = m.bytes[1] & 0x7F;
        const auto close = [&] {
            if (open[static_cast<size_t>(pitch)] < 0) return;
            HeardNote& n = notes[static_cast<size_t>(open[static_cast<size_t>(pitch)])];
            n.off = heard[i].at;
            n.offIndex = i;
            open[static_cast<size_t>(pitch)] = -1;
        };
        if (IsNoteOn(m)) {
            close();
            open[static_cast<size_t>(pitch)] = static_cast<int>(notes.size());
            notes.push_back({pitch, heard[i].at, -1.0, i, 0});
        } else if (IsNoteOff(m)) {
            close();
        }
    }
    return notes;
}

// Where a Note-On is not ended by exactly one note-off on its key before that key sounds
// again (the reset mark included: it is a note of its own), one line each; empty when every
// Note-On was ended once.
inline std::string UnendedNotes(const std::vector<TimedMessage>& heard) {
    std::string faults;
    std::vector<int> open(128, -1);  // per key, the place of its sounding Note-On
    char line[96];
    for (size_t i = 0; i < heard.size(); ++i) {
        const RawMidi& m = heard[i].message;
        if (!IsNoteOn(m) && !IsNoteOff(m)) continue;
        int& sounding = open[m.bytes[1] & 0x7F];
        if (IsNoteOn(m) && sounding >= 0) {
            std::snprintf(line, sizeof line, "\n  Note-On %d at %.3f came while its Note-On at %.3f sounded",
                          m.bytes[1], heard[i].at, heard[static_cast<size_t>(sounding)].at);
            faults += line;
        } else if (IsNoteOff(m) && sounding < 0) {
            std::snprintf(line, sizeof line, "\n  note-off %d at %.3f ends no Note-On", m.bytes[1],
                          heard[i].at);
            faults += line;
        }
        sounding = IsNoteOn(m) ? static_cast<int>(i) : -1;
    }
    for (size_t key = 0; key < open.size(); ++key) {
        if (open[key] < 0) continue;
        std::snprintf(line, sizeof line, "\n  Note-On %zu at %.3f was never ended", key,
                      heard[static_cast<size_t>(open[key])].at);
        faults += line;
    }
    return faults;
}

// Each melody note, in order, takes the first heard note after the last one taken that
// has its pitch and begins between `early` before and `late` after its onset plus the
// tracker's lag.
inline Score Match(const std::vector<MelodyNote>& melody, const std::vector<HeardNote>& heard, double lag,
                   double early, double late) {
    Score s;
    s.heard = heard.size();
    size_t next = 0;
    for (const MelodyNote& e : melody) {
        int found = -1;
        for (size_t k = next; k < heard.size(); ++k) {
            const double error = heard[k].on - (e.onset + lag);
            if (error > late) break;
            if (error >= -early && heard[k].pitch == e.pitch) {
                found = static_cast<int>(k);
                s.onsetErrors.push_back(error);
                next = k + 1;
                break;
            }
        }
        s.heardOf.push_back(found);
        if (found >= 0) ++s.matched;
    }
    return s;
}

// The melody's notes matched to the heard ones by pitch and order alone, whenever they
// came: the longest run of heard pitches that is the melody's in order. Any match by
// onset is one of these, so this score is never below Match's.
inline Score MatchInOrder(const std::vector<MelodyNote>& melody, const std::vector<HeardNote>& heard) {
    const size_t m = melody.size();
    const size_t n = heard.size();
    // longest[i][k]: the longest common run of melody[i..] and heard[k..].
    std::vector<std::vector<size_t>> longest(m + 1, std::vector<size_t>(n + 1, 0));
    for (size_t i = m; i-- > 0;)
        for (size_t k = n; k-- > 0;)
            longest[i][k] = melody[i].pitch == heard[k].pitch
                                ? longest[i + 1][k + 1] + 1
                                : std::max(longest[i + 1][k], longest[i][k + 1]);
    Score s;
    s.heard = n;
    s.heardOf.assign(m, -1);
    for (size_t i = 0, k = 0; i < m && k < n;) {
        if (melody[i].pitch == heard[k].pitch && longest[i][k] == longest[i + 1][k + 1] + 1) {
            s.heardOf[i++] = static_cast<int>(k++);
            ++s.matched;
        } else if (longest[i + 1][k] >= longest[i][k + 1]) {
            ++i;
        } else {
            ++k;
        }
    }
    return s;
}

inline std::string Describe(const std::vector<HeardNote>& notes) {
    std::string s;
    char line[64];
    for (const HeardNote& n : notes) {
        std::snprintf(line, sizeof line, " %d@%.3f-%.3f", n.pitch, n.on, n.off);
        s += line;
    }
    return s;
}

// Prints a run's scores, and the heard notes no melody note took, for the closing report.
inline void ReportScore(const char* name, const Score& s, const std::vector<HeardNote>& notes) {
    std::printf(
        "[ audio-to-midi ] %-10s precision %.3f recall %.3f (%zu of %zu notes, %zu heard) onset error "
        "median %.1f ms p90 %.1f ms (signed median %+.1f ms)\n",
        name, s.Precision(), s.Recall(), s.matched, s.heardOf.size(), s.heard, s.AbsErrorMs(0.5),
        s.AbsErrorMs(0.9), s.MedianSignedMs());
    std::string extra;
    char note[32];
    for (size_t k = 0; k < notes.size(); ++k) {
        if (std::find(s.heardOf.begin(), s.heardOf.end(), static_cast<int>(k)) != s.heardOf.end()) continue;
        std::snprintf(note, sizeof note, " %d@%.3f-%.3f", notes[k].pitch, notes[k].on, notes[k].off);
        extra += note;
    }
    if (!extra.empty())
        std::printf("[ audio-to-midi ] %-10s heard besides the melody:%s\n", name, extra.c_str());
    std::fflush(stdout);
}

// One instrument's melody: General MIDI program and notes (at A = 440 Hz, as the
// synthesizer tunes; the tracker's nearest note is the same).
struct Instrument {
    const char* name;
    int program;
    std::vector<int> pitches;
    // The floors, set from what the tracker achieves on the render with a margin:
    // the share of the melody's notes found, and of the heard notes in the melody (the
    // tracker splits some notes of vibrato and breathy sounds, and adds short ones, some
    // far too low, at brassy attacks).
    double precisionFloor;
    double recallFloor = 0.75;
};

inline void PrintTo(const Instrument& i, std::ostream* os) {
    *os << i.name;
}

// Monophonic phrases between about 200 and 900 Hz, each in its instrument's range.
inline std::vector<Instrument> RenderedInstruments() {
    return {Instrument{"flute", 73, {72, 74, 76, 79, 77, 74, 81, 72}, 0.7},
            Instrument{"clarinet", 71, {60, 62, 64, 67, 65, 62, 59, 60}, 0.5},
            Instrument{"alto_sax", 65, {61, 65, 68, 66, 63, 70, 68, 61}, 0.45},
            Instrument{"violin", 40, {67, 71, 74, 72, 69, 76, 74, 67}, 0.4},
            Instrument{"trumpet", 56, {62, 65, 69, 67, 64, 70, 69, 62}, 0.3, 0.625},
            Instrument{"voice", 53, {57, 60, 64, 62, 59, 65, 64, 57}, 0.35}};
}

// An instrument's notes as a phrase of notes from 300 to 500 ms with 100 ms gaps.
inline std::vector<MelodyNote> Phrase(const std::vector<int>& pitches) {
    const double lengths[] = {0.4, 0.3, 0.5, 0.35, 0.45, 0.3, 0.4, 0.5};
    std::vector<MelodyNote> notes;
    double t = kLead;
    for (size_t i = 0; i < pitches.size(); ++i) {
        const double length = lengths[i % std::size(lengths)];
        notes.push_back({pitches[i], t, length});
        t += length + 0.1;
    }
    return notes;
}

}  // namespace zelvo::test
