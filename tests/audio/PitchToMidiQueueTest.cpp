// The Audio to Midi module's note queue on a hand-stepped clock: what the tracker queues
// goes out at its due tick through the module's outputs, with note-offs, gains and bends
// as the queue makes them; a flush and a room switch end the tracked notes.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DatPitchToMidi.h"
#include "EngineFixture.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

// What reached a capturing module: when (ticks after the test's start) and what.
struct Sent {
    int32_t at = 0;
    int32_t status = 0;
    int32_t data1 = 0;
    int32_t data2 = 0;
    bool operator==(const Sent&) const = default;
};
void PrintTo(const Sent& s, std::ostream* os) {
    *os << "{" << s.at << ", 0x" << std::hex << s.status << std::dec << ", " << s.data1 << ", " << s.data2
        << "}";
}

// Keeps every event it receives, with the tick it came at and its note id.
class Capture : public MidiModul {
public:
    Capture(ZelvoEngine& engine, int32_t start) : MidiModul(engine), start_(start) {}
    void Receive(MidiChannelMessage* e) override {
        sent.push_back({Engine().Now() - start_, e->status, e->data1, e->data2});
        channels.push_back(e->channel);
        noteIds.push_back(e->noteId);
    }
    std::vector<Sent> sent;
    std::vector<int32_t> channels, noteIds;

private:
    int32_t start_;
};

// A module with its notes and data wired to two captures, dispatched by hand.
struct QueueRig : EngineFixture {
    explicit QueueRig(bool wireData = true) {
        engine->Settings.PitchbendRange = 2;
        module = Add<DatPitchToMidi>();
        notes = Add<Capture>(t0);
        data = Add<Capture>(t0);
        Wire(module, notes, kKindNotes);
        if (wireData) Wire(module, data, kKindControl);
    }
    // One timer pass per tick up to t0 + until.
    void RunTo(int32_t until) {
        while (clock.EngineTick() < t0 + until) {
            clock.Advance();
            module->FastTick(clock.EngineTick());
        }
    }
    const int32_t t0 = clock.EngineTick();
    DatPitchToMidi* module = nullptr;
    Capture* notes = nullptr;
    Capture* data = nullptr;
};

// One step of a case: queue a note or a control event (due `at` ticks after the start),
// set a gain as the tracker does, or run the timer up to `at`.
struct Act {
    enum Kind { Note, Control, Gain, Run } kind;
    int32_t at = 0;
    int32_t a = 0, b = 0, c = 0;  // note, velocity, length / status, data1, data2
    float gain = 1.0f;
    bool forNextNote = false;
};
Act QNote(int32_t at, int32_t note, int32_t velocity, int32_t length) {
    return {Act::Note, at, note, velocity, length};
}
Act QControl(int32_t at, int32_t status, int32_t data1, int32_t data2) {
    return {Act::Control, at, status, data1, data2};
}
Act SetGain(float gain, bool forNextNote) {
    return {Act::Gain, 0, 0, 0, 0, gain, forNextNote};
}
Act RunTo(int32_t at) {
    return {Act::Run, at};
}

// One edge case: its steps, what each output must have sent, and the settings it runs with.
struct QueueCase {
    std::string name;
    std::vector<Act> acts;
    std::vector<Sent> notes;  // through the main output
    std::vector<Sent> data;   // through the data output
    int32_t normalizeTo = 96;
    int32_t limiter = 1;
    bool wireData = true;
    float gainAfter = -1.0f;  // < 0: not looked at
};

constexpr int32_t kOn = kNoteOn;
constexpr int32_t kOff = kNoteOff;

// 1001 Note-Ons of lengths 32000 at ticks 2000.., queued with a timer pass after the
// first `before` (0: none): the first is lost either way.
QueueCase Overflow(const std::string& name, int before) {
    QueueCase c{name, {}, {}, {}};
    for (int i = 0; i < 1001; ++i) {
        if (i == before && before > 0) c.acts.push_back(RunTo(1));
        c.acts.push_back(QNote(2000 + i, i % 128, 1 + i % 127, 32000));
    }
    c.acts.push_back(RunTo(3100));
    for (int i = 1; i < 1001; ++i) c.notes.push_back({2000 + i, kOn, i % 128, 1 + i % 127});
    return c;
}

TEST(PitchToMidiQueueTest, EventsGoOutAsTheQueueMakesThem) {
    const float lowered = 2.0f * 127.0f / 140.0f;
    const std::vector<QueueCase> cases = {
        {"length 10 ends 10 ticks later",
         {QNote(5, 60, 100, 10), RunTo(30)},
         {{5, kOn, 60, 100}, {15, kOff, 60, 0}},
         {}},
        {"length 1 lasts 2 ticks",
         {QNote(5, 60, 100, 1), RunTo(30)},
         {{5, kOn, 60, 100}, {7, kOff, 60, 0}},
         {}},
        {"length 32000 is open until a note-off",
         {QNote(5, 60, 100, 32000), RunTo(200), QNote(250, 60, 0, 0), RunTo(300)},
         {{5, kOn, 60, 100}, {250, kOff, 60, 0}},
         {}},
        {"a note-off drops what was dated after it",
         {QNote(5, 60, 100, 32000), QControl(20, kController, 2, 50), QNote(30, 62, 90, 32000),
          QControl(8, kController, 2, 40), QNote(10, 60, 0, 0), RunTo(50)},
         {{5, kOn, 60, 100}, {10, kOff, 60, 0}},
         {{8, kController, 2, 40}}},
        {"a Note-On dated after its note-off never sounds",
         {QNote(12, 60, 100, 32000), QNote(10, 60, 0, 0), RunTo(50)},
         {{10, kOff, 60, 0}},
         {}},
        // NormalizeVolumeTo 96 over a velocity of 48: the tracker sets a gain of 2.0.
        {"the gain doubles the breath controller and is lowered at 127",
         {SetGain(2.0f, false), QNote(5, 60, 48, 32000), QControl(6, kController, 2, 70),
          QControl(7, kController, 2, 50), RunTo(10)},
         {{5, kOn, 60, 48}},
         {{6, kController, 2, 127}, {7, kController, 2, static_cast<int32_t>(50 * lowered)}},
         96,
         1,
         true,
         lowered},
        {"the gain for the next note takes over at the note-off",
         {QNote(5, 60, 100, 10), RunTo(6), SetGain(2.0f, true), QControl(7, kController, 2, 50),
          QControl(16, kController, 2, 50), RunTo(20)},
         {{5, kOn, 60, 100}, {15, kOff, 60, 0}},
         {{7, kController, 2, 50}, {16, kController, 2, 100}},
         96,
         1,
         true,
         2.0f},
        {"without normalizing the gain is not applied",
         {SetGain(2.0f, false), QControl(6, kController, 2, 70), RunTo(10)},
         {},
         {{6, kController, 2, 70}},
         0},
        {"a bend of 128 stays 128 with the limiter off",
         {QControl(5, kPitchBend, 0, 128), QControl(6, kPitchBend, 0, -130), RunTo(10)},
         {},
         {{5, kPitchBend, 0, 128}, {6, kPitchBend, 0, -1}},
         96,
         0},
        {"a bend of 128 is 127 with the limiter on",
         {QControl(5, kPitchBend, 0, 128), QControl(6, kPitchBend, 0, -130), QControl(7, kPitchBend, 0, 2),
          RunTo(10)},
         {},
         {{5, kPitchBend, 0, 127}, {6, kPitchBend, 0, 0}, {7, kPitchBend, 0, 65}}},
        {"controls need a data wire", {QControl(5, kPitchBend, 0, 10), RunTo(10)}, {}, {}, 96, 1, false},
        {"a negative length lengthens the newest Note-On",
         {QNote(5, 60, 100, 10), QNote(6, 62, 100, 10), QNote(7, 0, 0, -5), RunTo(30)},
         {{5, kOn, 60, 100}, {6, kOn, 62, 100}, {15, kOff, 60, 0}, {21, kOff, 62, 0}},
         {}},
        {"a sent note's own note-off moves later",
         {QNote(5, 60, 100, 10), RunTo(6), QNote(7, 0, 0, -5), RunTo(30)},
         {{5, kOn, 60, 100}, {20, kOff, 60, 0}},
         {}},
        {"without a Note-On lengthening changes nothing", {QNote(7, 0, 0, -5), RunTo(30)}, {}, {}},
        Overflow("the ring overwrites the oldest event when the timer is late", 0),
        Overflow("the ring overwrites the oldest pending event", 600),
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        QueueRig rig(c.wireData);
        rig.engine->Settings.NormalizeVolumeTo = c.normalizeTo;
        rig.engine->Settings.PitchbendLimiter = c.limiter;
        for (const Act& a : c.acts) {
            switch (a.kind) {
                case Act::Note:
                    rig.module->QueueTimedNote(rig.t0 + a.at, 9, a.a, a.b, a.c);
                    break;
                case Act::Control:
                    rig.module->QueueTimedControl(rig.t0 + a.at, a.a, 9, a.b, a.c);
                    break;
                case Act::Gain:
                    rig.module->SetControllerGain(a.gain, a.forNextNote);
                    break;
                case Act::Run:
                    rig.RunTo(a.at);
                    break;
            }
        }
        EXPECT_EQ(rig.notes->sent, c.notes);
        EXPECT_EQ(rig.data->sent, c.data);
        // Every event leaves on the module's output channel, whatever the tracker said.
        for (const int32_t ch : rig.notes->channels) EXPECT_EQ(ch, 1);
        for (const int32_t ch : rig.data->channels) EXPECT_EQ(ch, 1);
        if (c.gainAfter >= 0.0f) {
            EXPECT_FLOAT_EQ(rig.module->ControllerGain.load(), c.gainAfter);
        }
    }
}

// Through an Out module to the device: a bend of 128 (limiter off) never arrives as a data
// byte above 127, nor as 0, a full bend down; the bends in range arrive as they are.
TEST(PitchToMidiQueueTest, TheDeviceNeverReceivesADataByteAbove127) {
    QueueRig rig;
    rig.engine->Settings.PitchbendLimiter = 0;
    auto* outModule = rig.Add<MidiOutModul>();
    rig.Wire(rig.module, outModule, kKindControl);
    for (const int32_t deviation : {128, 126, 130, 0})
        rig.module->QueueTimedControl(rig.t0 + 5, kPitchBend, 1, 0, deviation);
    rig.RunTo(10);
    EXPECT_EQ(rig.data->sent.size(), 4u);  // 128 and 129 inside the engine
    std::vector<int> bends;
    for (const uint32_t packed : rig.out.sent) {
        EXPECT_LE((packed >> 8) & 0xFF, 127u);
        EXPECT_LE((packed >> 16) & 0xFF, 127u);
        if ((packed & 0xF0) == kPitchBend) bends.push_back(static_cast<int>(packed >> 16));
    }
    EXPECT_EQ(bends, (std::vector<int>{127, 64}));
}

// The note-sounding flag the tracker asks follows what was sent.
TEST(PitchToMidiQueueTest, NoteSoundingFollowsWhatWasSent) {
    QueueRig rig;
    EXPECT_FALSE(rig.module->NoteSounding());
    rig.module->QueueTimedNote(rig.t0 + 5, 1, 60, 100, 10);
    rig.RunTo(4);
    EXPECT_FALSE(rig.module->NoteSounding());
    rig.RunTo(5);
    EXPECT_TRUE(rig.module->NoteSounding());
    rig.RunTo(15);
    EXPECT_FALSE(rig.module->NoteSounding());
}

// A note sent one driver buffer late, as the audio it was heard in: due tick and time.
TEST(PitchToMidiQueueTest, EventsAreDatedOneBufferLater) {
    QueueRig rig;
    rig.engine->BufferDurationMs = 11;
    std::vector<MidiChannelMessage> seen;
    // Keeps whole events, dates and all.
    struct Keep : MidiModul {
        explicit Keep(ZelvoEngine& e, std::vector<MidiChannelMessage>& s) : MidiModul(e), seen(s) {}
        void Receive(MidiChannelMessage* e) override { seen.push_back(*e); }
        std::vector<MidiChannelMessage>& seen;
    };
    auto* keep = rig.Add<Keep>(seen);
    rig.Wire(rig.module, keep, kKindNotes);
    rig.module->QueueTimedNote(rig.t0 + 5, 1, 60, 100, 32000);
    rig.RunTo(5);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].dueTick, rig.t0 + 5 + 2);
    EXPECT_EQ(seen[0].timeMs, (rig.t0 + 5) * 5 + 11);
    EXPECT_EQ(seen[0].fromAudioToMidi, 1);
}

// A flush drops what is pending and ends every tracked note still sounding through the
// main output, with the note id it was sent with; notes from the MIDI input stay.
TEST(PitchToMidiQueueTest, FlushEndsTrackedNotesWithTheirIds) {
    QueueRig rig;
    const int32_t inputNote = rig.engine->OutputSchedule.NoteOn(1, 40);
    rig.module->QueueTimedNote(rig.t0 + 5, 1, 60, 100, 32000);
    rig.module->QueueTimedNote(rig.t0 + 6, 1, 64, 100, 32000);
    rig.module->QueueTimedNote(rig.t0 + 20, 1, 67, 100, 32000);
    rig.RunTo(6);
    ASSERT_EQ(rig.notes->noteIds.size(), 2u);
    const std::vector<int32_t> ids = rig.notes->noteIds;

    rig.module->Queue().Flush();
    EXPECT_EQ(rig.notes->sent.size(), 2u);  // a request: nothing happens before the timer's pass
    rig.RunTo(30);
    EXPECT_EQ(rig.notes->sent,
              (std::vector<Sent>{{5, kOn, 60, 100}, {6, kOn, 64, 100}, {7, kOff, 60, 0}, {7, kOff, 64, 0}}));
    EXPECT_EQ(rig.notes->noteIds, (std::vector<int32_t>{ids[0], ids[1], ids[0], ids[1]}));
    EXPECT_FALSE(rig.module->NoteSounding());
    for (int i = 0; i < T2Fahrplan::kNoteTableSize; ++i) {
        const NoteIdEntry entry = rig.engine->OutputSchedule.NoteEntry(i);
        if (entry.taken) {
            EXPECT_EQ(entry.noteId, inputNote);
        }
    }
}

// Leaving a room flushes its Audio to Midi modules at the timer's next pass, though the
// room is no longer ticked; a module of another room keeps its notes.
TEST(PitchToMidiQueueTest, LeavingARoomEndsItsTrackedNotesAtTheNextPass) {
    QueueRig rig;
    rig.engine->SetActiveRoom(1);
    rig.engine->AddFastModule(rig.module);
    rig.module->QueueTimedNote(rig.t0 + 1, 1, 60, 100, 32000);
    rig.clock.Advance();
    rig.engine->TimerCallback();
    ASSERT_EQ(rig.notes->sent, (std::vector<Sent>{{1, kOn, 60, 100}}));

    rig.engine->LeaveRoom(2);  // another room: nothing to do here
    rig.engine->TimerCallback();
    EXPECT_EQ(rig.notes->sent.size(), 1u);

    rig.engine->LeaveRoom(1);
    rig.engine->SetActiveRoom(2);
    EXPECT_EQ(rig.notes->sent.size(), 1u);
    rig.clock.Advance();
    rig.engine->TimerCallback();
    EXPECT_EQ(rig.notes->sent, (std::vector<Sent>{{1, kOn, 60, 100}, {2, kOff, 60, 0}}));
    rig.clock.Advance();
    rig.engine->TimerCallback();  // once only
    EXPECT_EQ(rig.notes->sent.size(), 2u);
}

}  // namespace
}  // namespace zelvo::test
