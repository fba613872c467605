// Audio to Midi end to end on JACK: the program as a user runs it, its audio driver on its
// own JACK client, a room In -> Audio to Midi -> Out wired with the mouse (the tracker's
// notes, its pitch bends and breath controller, and its delayed audio into the Out). A test
// client sings a monophonic melody into the program's audio input and records its audio
// output; another records its MIDI output. The heard notes are matched to the melody's by
// pitch and time. A generated sine melody must come out note for note; melodies a
// synthesizer renders with General MIDI instruments must reach a floor of precision and
// recall, and each run prints its precision, recall and onset errors.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "AudioHookUp.h"
#include "Clock.h"
#include "DesktopRig.h"
#include "GUIPitchToMidi.h"
#include "InOutPanels.h"
#include "JackAudioDriver.h"
#include "JackMidiClient.h"
#include "JackMidiDevices.h"
#include "JackSoundClient.h"
#include "JackTestServer.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserChoices.h"
#include "UserDialogs.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

// The tracker is tuned to A = 442 Hz.
constexpr double kTrackerA = 442.0;
// The tracker dates its notes 75 ticks of 5 ms after their onset.
constexpr double kNoteLag = 75 * 0.005;
// The tracker's audio delay, in interleaved places per sample of rate.
constexpr double kDelayPlacesPerRate = 0.6734696076635454;
// The tracker marks its reset after a long run with this note; it is no note of the melody.
constexpr int kResetMarkNote = 35;
constexpr int kResetMarkVelocity = 120;
constexpr uint8_t kBreathController = 2;

constexpr double kLead = 0.3;  // seconds of silence before the first note
constexpr double kTail = 1.5;  // seconds recorded after the sound, for the delayed notes
constexpr float kPeak = 0.5f;  // the sung sound's peak, well below the input guard's 1.0

// A note of a melody, in seconds from the start of the sound.
struct MelodyNote {
    int pitch;
    double onset;
    double length;
};

// A note as the program's MIDI output played it, in seconds from the start of the sound,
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
    std::vector<double> onsetErrors;  // seconds, of the matched notes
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

double Frequency(int pitch, double a) {
    return a * std::pow(2.0, (pitch - 69) / 12.0);
}

// The sine melody: notes of 200 to 500 ms with short gaps, over a tenth and a half.
std::vector<MelodyNote> SineMelody() {
    const int pitches[] = {57, 60, 64, 62, 67, 65, 69, 72, 71, 67, 64, 76, 74, 60};
    const double lengths[] = {0.25, 0.4, 0.3, 0.5, 0.2, 0.35, 0.45, 0.3, 0.25, 0.5, 0.4, 0.3, 0.2, 0.45};
    const double gaps[] = {0.08, 0.1, 0.06, 0.12, 0.09, 0.07, 0.1};
    std::vector<MelodyNote> notes;
    double t = kLead;
    for (size_t i = 0; i < std::size(pitches); ++i) {
        notes.push_back({pitches[i], t, lengths[i]});
        t += lengths[i] + gaps[i % std::size(gaps)];
    }
    return notes;
}

// Sines at the tracker's tuning, each faded in and out over 5 ms.
std::vector<float> RenderSines(const std::vector<MelodyNote>& notes, double rate) {
    const double end = notes.back().onset + notes.back().length;
    std::vector<float> sound(static_cast<size_t>((end + 0.2) * rate), 0.0f);
    const double fade = 0.005 * rate;
    for (const MelodyNote& n : notes) {
        const auto first = static_cast<size_t>(n.onset * rate);
        const auto count = static_cast<size_t>(n.length * rate);
        const double w = 2.0 * std::numbers::pi * Frequency(n.pitch, kTrackerA) / rate;
        for (size_t i = 0; i < count; ++i) {
            const double k = static_cast<double>(i);
            const double env = std::min({1.0, k / fade, (static_cast<double>(count) - k) / fade});
            sound[first + i] = static_cast<float>(kPeak * env * std::sin(w * k));
        }
    }
    return sound;
}

// --- rendering with the synthesizer ---

void PutVariable(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n-- > 0) out.push_back(static_cast<uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
}

void PutBig(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A standard MIDI file of one track: the program, then the notes on channel 1 at 960
// ticks a second.
std::vector<uint8_t> MidiFile(int program, const std::vector<MelodyNote>& notes) {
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

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The melody played by General MIDI instrument `program`, rendered dry at `rate` into a
// WAV file in `folder`, read back mono and scaled to kPeak; empty when that fails.
std::vector<float> RenderWithSynth(const std::filesystem::path& folder, const std::string& name, int program,
                                   const std::vector<MelodyNote>& notes, int rate, std::string& why) {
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

bool IsNoteOn(const RawMidi& m) {
    return (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0;
}
bool IsNoteOff(const RawMidi& m) {
    return (m.bytes[0] & 0xF0) == 0x80 || ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] == 0);
}
bool IsResetMark(const RawMidi& m) {
    return IsNoteOn(m) && m.bytes[1] == kResetMarkNote && m.bytes[2] == kResetMarkVelocity;
}

// The notes in the order their Note-Ons came; a Note-On on a sounding pitch ends it first.
std::vector<HeardNote> NotesOf(const std::vector<TimedMessage>& heard) {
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

// Each melody note, in order, takes the first heard note after the last one taken that
// has its pitch and begins between `early` before and `late` after its onset plus the
// tracker's lag.
Score Match(const std::vector<MelodyNote>& melody, const std::vector<HeardNote>& heard, double lag,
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

std::string Describe(const std::vector<HeardNote>& notes) {
    std::string s;
    char line[64];
    for (const HeardNote& n : notes) {
        std::snprintf(line, sizeof line, " %d@%.3f-%.3f", n.pitch, n.on, n.off);
        s += line;
    }
    return s;
}

// One instrument's melody: General MIDI program and notes (at A = 440 Hz, as the
// synthesizer tunes; the tracker's nearest note is the same).
struct Instrument {
    const char* name;
    int program;
    std::vector<int> pitches;
    // The floors, set from what the tracker achieves on the render with a margin for a
    // loaded machine (late cycles move notes and split them):
    // the share of the melody's notes found, and of the heard notes in the melody (the
    // tracker splits some notes of vibrato and breathy sounds, and adds short ones, some
    // far too low, at brassy attacks).
    double precisionFloor;
    double recallFloor = 0.75;
};

std::vector<MelodyNote> Phrase(const std::vector<int>& pitches) {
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

// The program on JACK with its audio driver, a room In -> Audio to Midi -> Out wired with
// the mouse and the Out playing to the test's MIDI recorder.
class AudioToMidiOnJack : public ::testing::Test {
protected:
    void SetUp() override {
        ZELVO_REQUIRE_JACK_SERVER();
        folder.SeedAsInstalled(ZELVO_ACCESSORIES_DIR, dialogs);
        // The recorder exists before the program starts, so the Out's list names it.
        synth = std::make_unique<JackMidiClient>("zelvo-test-synth", false, true, 200000);
        ASSERT_TRUE(synth->Ok());

        devices = std::make_unique<JackMidiDevices>();
        catalog = std::make_unique<JackAudioDriverCatalog>(*devices);
        hookUp = std::make_unique<AudioHookUp>(*catalog);
        EngineRoot::Options audio;
        hookUp->Into(audio);
        DesktopSetup o = DesktopSetup::On(clock, dialogs, *devices, folder.Path());
        o.startEngineTimer = true;
        o.makeAudioEngine = audio.makeAudioEngine;
        o.startAudioDriver = audio.startAudioDriver;
        o.stopAudioDriver = audio.stopAudioDriver;
        o.listAudioDrivers = audio.listAudioDrivers;
        desk = MakeDesktop(o);
        ASSERT_TRUE(ShowWithFirstRoom(*desk));
        ASSERT_TRUE(desk->Root().AsioDriverStarted);
        rate = static_cast<int>(synth->SampleRate());
        period = static_cast<int>(synth->BufferSize());

        Choose("Audio/Midi In");
        Choose("Audio to Midi");
        Choose("Audio/Midi Out");
        GUIModul* in = desk->PanelOf(1);
        tracker = dynamic_cast<GUIPitchToMidi*>(desk->PanelOf(2));
        auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(3));
        ASSERT_TRUE(in != nullptr && tracker != nullptr && out != nullptr);
        in->move(2, 150);
        tracker->move(220, 150);
        out->move(450, 150);
        DragWire(in->AudioOutput, tracker->SignalInput);
        DragWire(tracker->MainOutput, out->SignalInput);
        DragWire(tracker->ControlOutput, out->SignalInput);
        DragWire(tracker->AudioOutput, out->SignalInput);
        const OutputLists& w = tracker->Module()->Wires();
        ASSERT_EQ(in->Module()->Wires().audio.size(), 1u);
        ASSERT_EQ(w.main.size(), 1u);
        ASSERT_EQ(w.data.size(), 1u);
        ASSERT_EQ(w.audio.size(), 1u);

        const int synthEntry = out->DeviceList->findText(QString::fromStdString(synth->InputPort()));
        ASSERT_GE(synthEntry, 1);
        ChooseInList(out->DeviceList, synthEntry);
        ASSERT_EQ(desk->Root().Midi().OutputDevice(), synthEntry);
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    }
    void TearDown() override {
        desk.reset();
        hookUp.reset();
        catalog.reset();
        devices.reset();
        singer.reset();
        listener.reset();
        synth.reset();
    }

    void Choose(const QString& caption) { ChooseMenuItem(*desk, caption); }

    // The tracker's audio delay in frames at the server's rate.
    int DelayFrames() const { return static_cast<int>(std::trunc(rate * kDelayPlacesPerRate)) / 2; }

    // Sings `sound` into the program's audio input while another client records its left
    // audio output (one client doing both would close a loop in the server's graph, which
    // costs a buffer), until kTail after the sound; the MIDI messages that came meanwhile,
    // timed from the cycle that played the sound's first sample.
    void Sing(const std::vector<float>& sound) {
        const auto capacity = sound.size() + static_cast<size_t>((kTail + 0.5) * rate);
        singer = std::make_unique<JackSoundClient>("zelvo-test-singer", 0, 0);
        listener = std::make_unique<JackSoundClient>("zelvo-test-listener", 1, capacity);
        ASSERT_TRUE(singer->Ok() && listener->Ok());
        singer->Disconnect("system:capture_1", "Zelvo2:audio_in_1");  // only the melody comes in
        ASSERT_TRUE(singer->Connect(singer->OutputPort(), "Zelvo2:audio_in_1"));
        ASSERT_TRUE(listener->Connect("Zelvo2:audio_out_1", listener->InputPort(0)));
        listener->Play({});
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener->Recorded() > 0; }, 5000));
        const size_t before = synth->ReceivedCount();
        played = sound;
        xrunsBefore = Xruns();
        singer->Play(sound);
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener->Full(); }, 60000));
        xrunsWhileSinging = Xruns() - xrunsBefore;
        // The tracker dates its notes by the system clock, so they are timed by it too: a
        // server that falls behind the clock under load counts fewer frames meanwhile.
        const auto start = static_cast<int64_t>(singer->StartUsecs());
        heard.clear();
        for (size_t i = before; i < synth->ReceivedCount(); ++i) {
            const StampedMidi& m = synth->Received(i);
            heard.push_back({m.message, static_cast<double>(static_cast<int64_t>(m.usecs) - start) * 1e-6});
        }
        notes = NotesOf(heard);
    }

    // The received messages from `first` to `last` and a few around, for failure messages.
    std::string Messages(size_t first, size_t last) const {
        std::string text;
        char line[48];
        for (size_t i = first >= 6 ? first - 6 : 0; i <= last + 3 && i < heard.size(); ++i) {
            const RawMidi& m = heard[i].message;
            std::snprintf(line, sizeof line, "\n  %s%02X %d %d at %.3f",
                          i == first || i == last ? "> " : "  ", m.bytes[0], m.bytes[1], m.bytes[2],
                          heard[i].at);
            text += line;
        }
        return text;
    }

    int Xruns() const { return singer->Xruns() + listener->Xruns() + synth->Xruns(); }

    // The recorded output at the frame `lag` frames after sample i of the sound was sung;
    // false when that frame was not recorded.
    bool HeardAt(size_t i, size_t lag, float& value) const {
        const jack_nframes_t frame = singer->StartFrame() + static_cast<jack_nframes_t>(i + lag);
        const jack_nframes_t k = frame - listener->FrameAt(0);
        if (k >= listener->Recorded() || listener->FrameAt(k) != frame) return false;
        value = listener->ValueAt(0, k);
        return true;
    }

    // The frames by which the recorded output follows the sung sound, where every sample
    // of the sound comes out unchanged; -1 when no lag up to a little past the tracker's
    // delay fits.
    int AudioLag() const {
        size_t first = 0;
        while (first < played.size() && played[first] == 0.0f) ++first;
        for (size_t lag = 0; lag <= static_cast<size_t>(DelayFrames() + 4 * period); ++lag) {
            bool all = true;
            for (size_t i = first; i < played.size() && all; ++i) {
                float value = 0.0f;
                all = HeardAt(i, lag, value) &&
                      std::abs(value - played[i]) <= 1e-5f * std::max(1.0f, std::abs(played[i]));
            }
            if (all) return static_cast<int>(lag);
        }
        return -1;
    }

    bool OutputSounded() const {
        for (size_t k = 0; k < listener->Recorded(); ++k)
            if (listener->ValueAt(0, k) != 0.0f) return true;
        return false;
    }

    // Where the recorded output first sounds, for the failure message.
    std::string FirstSound() const {
        size_t first = 0;
        while (first < played.size() && played[first] == 0.0f) ++first;
        for (size_t lag = 0; lag < listener->Recorded(); ++lag) {
            float value = 0.0f;
            if (HeardAt(0, lag, value) && value != 0.0f)
                return "the output first sounds " + std::to_string(lag) + " frames after the sound began (" +
                       std::to_string(value) + "), the sound " + std::to_string(first) + " frames after";
        }
        return "the output stayed silent";
    }

    // Prints the render's scores for the closing report.
    void Report(const char* name, const Score& s) const {
        std::printf(
            "[ audio-to-midi ] %-10s precision %.3f recall %.3f (%zu of %zu notes, %zu heard) onset error "
            "median %.1f ms p90 %.1f ms (signed median %+.1f ms)\n",
            name, s.Precision(), s.Recall(), s.matched, s.heardOf.size(), s.heard, s.AbsErrorMs(0.5),
            s.AbsErrorMs(0.9), s.MedianSignedMs());
        std::string extra;
        char note[32];
        for (size_t k = 0; k < notes.size(); ++k) {
            if (std::find(s.heardOf.begin(), s.heardOf.end(), static_cast<int>(k)) != s.heardOf.end())
                continue;
            std::snprintf(note, sizeof note, " %d@%.3f-%.3f", notes[k].pitch, notes[k].on, notes[k].off);
            extra += note;
        }
        if (!extra.empty())
            std::printf("[ audio-to-midi ] %-10s heard besides the melody:%s\n", name, extra.c_str());
        std::fflush(stdout);
    }

    TempBaseFolder folder{"zelvo-audio-to-midi"};
    SystemClock clock;
    ScriptedDialogs dialogs;
    std::unique_ptr<JackMidiClient> synth;
    std::unique_ptr<JackSoundClient> singer;
    std::unique_ptr<JackSoundClient> listener;
    std::unique_ptr<JackMidiDevices> devices;
    std::unique_ptr<JackAudioDriverCatalog> catalog;
    std::unique_ptr<AudioHookUp> hookUp;
    DesktopPtr desk;
    GUIPitchToMidi* tracker = nullptr;
    int rate = 0;
    int period = 0;
    int xrunsBefore = 0;
    int xrunsWhileSinging = 0;  // the server's reports of late cycles, which lose sound
    std::vector<float> played;
    std::vector<TimedMessage> heard;
    std::vector<HeardNote> notes;
};

// How far a heard onset may lie from the melody's onset plus the tracker's lag.
constexpr double kEarly = 0.1;
constexpr double kLate = 0.25;

TEST_F(AudioToMidiOnJack, ASineMelodyComesOutNoteForNoteWithBendsBreathAndTheDelayedInput) {
    const std::vector<MelodyNote> melody = SineMelody();
    ASSERT_NO_FATAL_FAILURE(Sing(RenderSines(melody, rate)));
    const Score s = Match(melody, notes, kNoteLag, kEarly, kLate);
    Report("sine", s);
    const int xruns = xrunsWhileSinging;
    const int lag = AudioLag();
    // A late cycle that lost sound shows in the delayed input; while it comes out whole,
    // the tracker heard every sample. Silence is no lost cycle.
    if (lag < 0 && xruns > 0 && OutputSounded())
        GTEST_SKIP() << "the server reported " << xruns
                     << " xruns while the melody played, and sound was lost";

    // Every note, in order, each ended by its note-off before the next one begins, with
    // pitch bends and breath controllers between one note's end and the next one's.
    for (size_t i = 0; i < melody.size(); ++i) {
        const int k = s.heardOf[i];
        EXPECT_GE(k, 0) << "note " << i << " (" << melody[i].pitch << " at " << melody[i].onset
                        << " s) not heard; heard" << Describe(notes) << "; xruns " << xruns;
        if (k < 0) continue;
        const HeardNote& n = notes[static_cast<size_t>(k)];
        ASSERT_GE(n.off, 0.0) << "note " << i << " has no note-off";
        if (i + 1 < melody.size() && s.heardOf[i + 1] >= 0) {
            EXPECT_LT(n.offIndex, notes[static_cast<size_t>(s.heardOf[i + 1])].onIndex) << "note " << i;
        }
        // The tracker sends a note's first bend and breath value just before its Note-On,
        // and while it sounds only the changes.
        bool bend = false;
        bool breath = false;
        const size_t from = k > 0 ? notes[static_cast<size_t>(k - 1)].offIndex + 1 : 0;
        for (size_t j = from; j < n.offIndex; ++j) {
            const RawMidi& m = heard[j].message;
            bend = bend || m.bytes[0] == 0xE0;
            breath = breath || (m.bytes[0] == 0xB0 && m.bytes[1] == kBreathController);
        }
        EXPECT_TRUE(bend) << "no pitch bend with note " << i << Messages(from, n.offIndex);
        EXPECT_TRUE(breath) << "no breath controller with note " << i << Messages(from, n.offIndex);
    }
    EXPECT_EQ(s.matched, melody.size());
    EXPECT_GE(s.Precision(), 0.9) << "heard" << Describe(notes);
    // Every message is on the tracker's channel.
    for (const TimedMessage& m : heard)
        EXPECT_EQ(m.message.bytes[0] & 0x0F, 0) << std::hex << +m.message.bytes[0];

    // The delayed input comes out unchanged, the tracker's delay plus the one buffer
    // every input takes to the output later.
    EXPECT_EQ(lag, DelayFrames() + period) << FirstSound() << "; xruns " << xruns;
}

void PrintTo(const Instrument& i, std::ostream* os) {
    *os << i.name;
}

// The end-to-end run, once for each rendered instrument.
class RenderedMelodyOnJack : public AudioToMidiOnJack, public ::testing::WithParamInterface<Instrument> {};

TEST_P(RenderedMelodyOnJack, ReachesThePrecisionAndRecallFloor) {
    const Instrument& instrument = GetParam();
    const std::vector<MelodyNote> melody = Phrase(instrument.pitches);
    std::string why;
    const std::vector<float> sound =
        RenderWithSynth(folder.Path(), instrument.name, instrument.program, melody, rate, why);
    ASSERT_FALSE(sound.empty()) << why;
    ASSERT_NO_FATAL_FAILURE(Sing(sound));
    const Score s = Match(melody, notes, kNoteLag, kEarly, kLate);
    Report(instrument.name, s);
    const int lag = AudioLag();
    if (lag < 0 && xrunsWhileSinging > 0 && OutputSounded())
        GTEST_SKIP() << "the server reported " << xrunsWhileSinging
                     << " xruns while the melody played, and sound was lost";
    EXPECT_GE(s.Precision(), instrument.precisionFloor) << "heard" << Describe(notes);
    EXPECT_GE(s.Recall(), instrument.recallFloor) << "heard" << Describe(notes);
    EXPECT_EQ(lag, DelayFrames() + period) << FirstSound();
}

// Monophonic phrases between about 200 and 900 Hz, each in its instrument's range.
INSTANTIATE_TEST_SUITE_P(Instruments, RenderedMelodyOnJack,
                         ::testing::Values(Instrument{"flute", 73, {72, 74, 76, 79, 77, 74, 81, 72}, 0.7},
                                           Instrument{"clarinet", 71, {60, 62, 64, 67, 65, 62, 59, 60}, 0.5},
                                           Instrument{"alto_sax", 65, {61, 65, 68, 66, 63, 70, 68, 61}, 0.45},
                                           Instrument{"violin", 40, {67, 71, 74, 72, 69, 76, 74, 67}, 0.4},
                                           Instrument{
                                               "trumpet", 56, {62, 65, 69, 67, 64, 70, 69, 62}, 0.3, 0.625},
                                           Instrument{"voice", 53, {57, 60, 64, 62, 59, 65, 64, 57}, 0.35}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zelvo::test
