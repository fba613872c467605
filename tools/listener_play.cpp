// Plays a note list into a Listener on a hand-stepped clock and prints, after each
// evaluation cycle, the Main, Aux and live blocks, the evaluation's texts and what its
// pulse and loop sensors perceive.
//
// Usage: listener_play [--loops] [notes.txt]
// Each line of the list: onset in ms, pitch, velocity, length in ms ('#' starts a comment).
// Without a file a short C-major phrase with chords is played. --loops lets a found pitch
// or rhythm loop switch the tempo on and set the time signature.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Clock.h"
#include "DatListener.h"
#include "Evaluation.h"
#include "GuiNotifier.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace {

using namespace zelvo;

// One note of the list, in ms from the start.
struct ListedNote {
    int32_t onsetMs = 0;
    int32_t pitch = 0;
    int32_t velocity = 0;
    int32_t lengthMs = 0;
};

std::vector<ListedNote> DemoPhrase() {
    std::vector<ListedNote> notes;
    const int32_t melody[] = {60, 62, 64, 65, 67, 69, 71, 72};
    int32_t t = 0;
    for (const int32_t p : melody) {
        notes.push_back({t, p, 90, 200});
        t += 250;
    }
    for (const int32_t p : {48, 52, 55}) notes.push_back({t, p, 80, 600});
    t += 800;
    for (const int32_t p : {43, 47, 50, 53}) notes.push_back({t, p, 80, 600});
    t += 800;
    for (const int32_t p : {48, 52, 55, 60}) notes.push_back({t, p, 80, 900});
    return notes;
}

bool ReadNotes(const std::string& path, std::vector<ListedNote>& notes) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "listener_play: cannot open " << path << "\n";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream fields(line);
        ListedNote n;
        if (!(fields >> n.onsetMs >> n.pitch >> n.velocity >> n.lengthMs) || n.onsetMs < 0 || n.pitch < 0 ||
            n.pitch > 127 || n.velocity < 1 || n.velocity > 127 || n.lengthMs < 1) {
            std::cerr << "listener_play: line " << number
                      << " skipped: expected onset ms, pitch 0..127, velocity 1..127, length ms >= 1\n";
            continue;
        }
        notes.push_back(n);
    }
    return true;
}

void PrintWords(const char* name, const auto& block, size_t count) {
    std::printf("%s:", name);
    for (size_t i = 0; i < count; ++i) std::printf(" %d", static_cast<int>(block[i]));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<ListedNote> notes;
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool loops = !args.empty() && args[0] == "--loops";
    if (loops) args.erase(args.begin());
    if (args.size() > 1 || (!args.empty() && args[0].starts_with("--"))) {
        std::cerr << "usage: listener_play [--loops] [notes.txt]\n";
        return 2;
    }
    if (!args.empty()) {
        if (!ReadNotes(args[0], notes)) return 1;
    } else {
        notes = DemoPhrase();
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const ListedNote& a, const ListedNote& b) { return a.onsetMs < b.onsetMs; });

    constexpr int32_t kStart = 2'000'000;
    ManualClock clock(kStart);
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    ZelvoEngine engine(clock, notifier, dialogs);
    auto* listener = new DatListener(engine);
    engine.AddModule(listener);
    if (loops) {
        listener->Analysis()->PitchLoopCanSwitchOn = 1;
        listener->Analysis()->RhythmLoopCanSwitchOn = 1;
    }

    // A Note-On and a Note-Off per note, in tick order.
    struct Due {
        int32_t tick;
        int32_t status;
        int32_t pitch;
        int32_t velocity;
        int32_t noteId;
    };
    std::vector<Due> events;
    int32_t lastTick = kStart;
    for (size_t i = 0; i < notes.size(); ++i) {
        const ListedNote& n = notes[i];
        const int32_t on = kStart + 10 + n.onsetMs / 5;
        const int32_t off = on + std::max(1, n.lengthMs / 5);
        events.push_back({on, kNoteOn, n.pitch, n.velocity, static_cast<int32_t>(i)});
        events.push_back({off, kNoteOff, n.pitch, 0, static_cast<int32_t>(i)});
        lastTick = std::max(lastTick, off);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Due& a, const Due& b) { return a.tick < b.tick; });

    // The slow thread's pace: a tick every 4 engine ticks (20 ms), until 2 s after the last note.
    size_t next = 0;
    int32_t cycles = listener->EvaluationCount();
    for (int32_t tick = kStart; tick <= lastTick + 400; ++tick) {
        clock.Set(tick);
        for (; next < events.size() && events[next].tick <= tick; ++next) {
            const Due& d = events[next];
            MidiChannelMessage e(d.tick, d.status, 1, d.pitch, d.velocity, 0);
            e.noteId = d.noteId;
            listener->Receive(&e);
        }
        if (tick % 4 != 0) continue;
        listener->SlowTick(tick);
        notifier.Drain([&](const Notification& n) { engine.DeliverNotification(n); });
        if (listener->EvaluationCount() == cycles) continue;
        cycles = listener->EvaluationCount();
        const Evaluation& ev = *listener->Analysis();
        std::printf("cycle %d at %d ms\n", cycles, (tick - kStart) * 5);
        PrintWords("Main", *ev.Main, kEvaluationWords);
        PrintWords("Aux ", *ev.Aux, kEvaluationWords);
        PrintWords("Live", *ev.Live, kLiveWords);
        std::printf("General region \"%s\", local region \"%s\", last chord \"%s\", time signature \"%s\"\n",
                    ev.GeneralTonalRegion.Get().c_str(), ev.LocalTonalRegion.Get().c_str(),
                    ev.LastChordTonality.Get().c_str(), ev.TimeSignatureText.Get().c_str());
        const int32_t nextBeat = ev.NextBeat;
        std::printf(
            "Tempo %d bpm, confidence %d %%, next beat %s%d ms, time signature %d/%d, pitch ostinato %d ms, "
            "rhythm ostinato %d ms\n",
            ev.PerceivedTempo.Load(), ev.TempoConfidence.Load(), nextBeat == 0 ? "none " : "at ",
            nextBeat == 0 ? 0 : (nextBeat - kStart) * 5, ev.Numerator.Load(), ev.Denominator.Load(),
            ev.PitchLoopLength.Load(), ev.RhythmLoopLength.Load());
    }
    return 0;
}
