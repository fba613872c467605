// Audio to Midi end to end on JACK: the program as a user runs it, its audio driver on its
// own JACK client, a room In -> Audio to Midi -> Out wired with the mouse (the tracker's
// notes, its pitch bends and breath controller, and its delayed audio into the Out). A test
// client sings a monophonic melody into the program's audio input and records its audio
// output; another records its MIDI output. The heard notes are matched to the melody's by
// pitch and order; a generated sine melody must come out note for note, and melodies a
// synthesizer renders with General MIDI instruments must reach their floors. Every Note-On
// is ended once. Where the notes begin and how late the delayed input comes are checked
// too, and skipped with a word when they fail while the timing was disturbed (xruns, a
// busy machine); each run prints its precision, recall and onset errors.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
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
#include "RenderedMelody.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserChoices.h"
#include "UserDialogs.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

// The tracker is tuned to A = 442 Hz.
constexpr double kTrackerA = 442.0;
// The tracker's audio delay, in interleaved places per sample of rate.
constexpr double kDelayPlacesPerRate = 0.6734696076635454;
constexpr uint8_t kBreathController = 2;
constexpr double kTail = 1.5;  // seconds recorded after the sound, for the delayed notes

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
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener->Recorded() > 0; }, 20000));
        const size_t before = synth->ReceivedCount();
        played = sound;
        xrunsBefore = Xruns();
        singer->Play(sound);
        const auto bound = PlayingBound(static_cast<double>(capacity) / rate);
        const bool full = QTest::qWaitFor([&] { return listener->Full(); }, static_cast<int>(bound.count()));
        xrunsWhileSinging = Xruns() - xrunsBefore;
        ZELVO_SKIP_UNLESS_TIMING_HELD(full, "the melody took more than three times its length",
                                      xrunsWhileSinging);
        ASSERT_TRUE(full);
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

    // Whether the timing checks are to be made: they held, or nothing disturbed the melody's
    // timing (TimingDisturbance). Otherwise the test is skipped with a word, and the caller
    // returns.
    bool CheckTiming(bool held, const char* what) {
        SkipUnlessTimingHeld(held, what);
        return !IsSkipped();
    }
    void SkipUnlessTimingHeld(bool held, const char* what) {
        ZELVO_SKIP_UNLESS_TIMING_HELD(held, std::string("while the melody played; ") + what + " not checked",
                                      xrunsWhileSinging);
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

TEST_F(AudioToMidiOnJack, ASineMelodyComesOutNoteForNoteWithBendsBreathAndTheDelayedInput) {
    const std::vector<MelodyNote> melody = SineMelody();
    ASSERT_NO_FATAL_FAILURE(Sing(RenderSines(melody, rate)));
    if (IsSkipped()) return;
    const Score timed = Match(melody, notes, kNoteLag, kEarly, kLate);
    ReportScore("sine", timed, notes);
    const int xruns = xrunsWhileSinging;
    const int lag = AudioLag();
    const Score s = MatchInOrder(melody, notes);
    // A late cycle that lost sound shows in the delayed input (while it comes out whole, the
    // tracker heard every sample; silence is no lost cycle), and one that lost the notes'
    // MIDI in a note missing or never ended.
    if (((lag < 0 && OutputSounded()) || s.matched != melody.size() || !UnendedNotes(heard).empty()) &&
        xruns > 0)
        GTEST_SKIP() << "the server reported " << xruns
                     << " xruns while the melody played, and sound or notes were lost";
    EXPECT_EQ(UnendedNotes(heard), "");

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

    if (!CheckTiming(
            timed.matched == melody.size() && timed.Precision() >= 0.9 && lag == DelayFrames() + period,
            "the onsets and the delayed input's lag"))
        return;
    // Each note begins where the melody's does, the tracker's lag later.
    EXPECT_EQ(timed.matched, melody.size()) << "heard" << Describe(notes);
    EXPECT_GE(timed.Precision(), 0.9) << "heard" << Describe(notes);
    // The delayed input comes out unchanged, the tracker's delay plus the one buffer
    // every input takes to the output later.
    EXPECT_EQ(lag, DelayFrames() + period) << FirstSound() << "; xruns " << xruns;
}

// The end-to-end run, once for each rendered instrument. What the tracker makes of the
// sound reaches its floors by onset in the stepped run (RenderedMelodyStepped); here the
// notes must come in the melody's order to the same floors, whenever they came.
class RenderedMelodyOnJack : public AudioToMidiOnJack, public ::testing::WithParamInterface<Instrument> {};

TEST_P(RenderedMelodyOnJack, ComeInOrderWithEveryNoteEndedOnce) {
    const Instrument& instrument = GetParam();
    const std::vector<MelodyNote> melody = Phrase(instrument.pitches);
    std::string why;
    const std::vector<float> sound =
        RenderWithSynth(folder.Path(), instrument.name, instrument.program, melody, rate, why);
    ASSERT_FALSE(sound.empty()) << why;
    ASSERT_NO_FATAL_FAILURE(Sing(sound));
    if (IsSkipped()) return;
    ReportScore(instrument.name, Match(melody, notes, kNoteLag, kEarly, kLate), notes);
    const Score s = MatchInOrder(melody, notes);
    std::printf("[ audio-to-midi ] %-10s in order: precision %.3f recall %.3f, %d xruns\n", instrument.name,
                s.Precision(), s.Recall(), xrunsWhileSinging);
    const int lag = AudioLag();
    // A late cycle that lost sound shows in the delayed input, and one that lost the notes'
    // MIDI in the floors or a note never ended.
    if (((lag < 0 && OutputSounded()) || !UnendedNotes(heard).empty() ||
         s.Precision() < instrument.precisionFloor || s.Recall() < instrument.recallFloor) &&
        xrunsWhileSinging > 0)
        GTEST_SKIP() << "the server reported " << xrunsWhileSinging
                     << " xruns while the melody played, and sound or notes were lost";
    EXPECT_EQ(UnendedNotes(heard), "");
    EXPECT_GE(s.Precision(), instrument.precisionFloor) << "heard" << Describe(notes);
    EXPECT_GE(s.Recall(), instrument.recallFloor) << "heard" << Describe(notes);
    if (!CheckTiming(lag == DelayFrames() + period, "the delayed input's lag")) return;
    EXPECT_EQ(lag, DelayFrames() + period) << FirstSound();
}

INSTANTIATE_TEST_SUITE_P(Instruments, RenderedMelodyOnJack, ::testing::ValuesIn(RenderedInstruments()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zelvo::test
