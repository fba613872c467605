#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "AudioThreadCounters.h"
#include "DatListener.h"
#include "Evaluation.h"
#include "GracePeriod.h"
#include "ListenerRig.h"
#include "Memory.h"
#include "ReceiveParameter.h"

namespace zelvo::test {
namespace {

// A Listener whose input can be frozen from outside, as the memory replacement freezes it.
class FreezableListener : public DatListener {
public:
    using DatListener::DatListener;
    void Freeze(bool on) { frozen_.store(on ? 1 : 0); }
};

// A Listener in a headless engine on a hand-stepped clock, its notifications delivered by hand.
struct ListenerModuleRig : EngineFixture {
    ListenerModuleRig() {
        clock.Set(kRigStart);
        listener = Add<FreezableListener>(200, 20000);
    }
    ~ListenerModuleRig() { GracePeriod::Instance().Synchronize(); }
    // The GUI thread's turn: every posted notification reaches its module.
    void DeliverPosted() {
        notifier.Drain([&](const Notification& n) { engine->DeliverNotification(n); });
    }
    void Play(int32_t tick, int32_t status, int32_t pitch, int32_t velocity, int32_t noteId) {
        MidiChannelMessage e = ListenerEvent(tick, status, pitch, velocity, noteId);
        listener->Receive(&e);
    }
    // The slow thread's turn at `tick`, with the clock there.
    void Tick(int32_t tick) {
        clock.Set(tick);
        listener->SlowTick(tick);
    }
    Memory& memory() { return *listener->CurrentMemory(); }
    FreezableListener* listener = nullptr;
};

TEST(DatListener, RealTimeControlSwitchesListeningAndForgets) {
    // One row of the table of cases below.
    struct Case {
        const char* name;
        bool listening;
        int controller;
        int value;
        bool listeningAfter;
        bool forgotten;
    };
    const std::vector<Case> cases = {
        {"127 while listening does nothing", true, 64, 127, true, false},
        {"0 while listening stops listening", true, 64, 0, false, false},
        {"127 while deaf starts listening", false, 64, 127, true, false},
        {"0 while deaf does nothing", false, 64, 0, false, false},
        {"forget keeps listening", true, 1, 127, true, true},
        {"forget keeps deafness", false, 1, 127, false, true},
        {"forget 0 does nothing", true, 1, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerModuleRig rig;
        rig.listener->AddReceiverAt(kListeningParameter);
        rig.listener->AddReceiverAt(kForgetParameter);
        rig.listener->SetActive(c.listening);
        const uint64_t generation = rig.listener->MemoryGeneration();
        MidiChannelMessage cc = ListenerEvent(kRigStart, kController, c.controller, c.value);
        cc.channel = 1;
        {
            GracePeriod::ReadSection section;
            rig.listener->ReceiveControl(&cc);
        }
        rig.DeliverPosted();
        EXPECT_EQ(rig.listener->Listening(), c.listeningAfter);
        EXPECT_EQ(rig.listener->MemoryGeneration() != generation, c.forgotten);
    }
}

TEST(DatListener, FrozenInputIsDropped) {
    ListenerModuleRig rig;
    rig.listener->Freeze(true);
    rig.Play(kRigStart + 1, kNoteOn, 60, 100, 7);
    AudioNoteRequest request;
    request.dueTick = kRigStart + 1;
    request.pitch = 62;
    request.velocity = 90;
    request.length = 20;
    rig.listener->ReceiveAudioNoteRequest(&request);
    rig.listener->Freeze(false);
    rig.Tick(kRigStart + 5);
    EXPECT_EQ(rig.memory().WriteIndex, 0);
    EXPECT_EQ(rig.memory().Backlog(), 0);
    // The same input once thawed is taken in.
    rig.Play(kRigStart + 6, kNoteOn, 60, 100, 7);
    rig.Tick(kRigStart + 10);
    EXPECT_EQ(rig.memory().WriteIndex, 1);
}

// A memory without sound of its own links to the memory its audio-note requests named: it
// is followed only to another Listener in the engine, and never once that one is gone.
TEST(DatListener, ALinkIsFollowedOnlyToAnotherListenerInTheEngine) {
    ListenerModuleRig rig;
    auto* other = rig.Add<DatListener>(200, 20000);
    int notAListener = 0;
    struct Case {
        const char* name;
        const void* named;
        PhraseSource* expected;
    };
    const Case cases[] = {
        {"another Listener", static_cast<PhraseSource*>(other), other},
        {"something else", &notAListener, nullptr},
        {"itself", static_cast<PhraseSource*>(rig.listener), nullptr},
    };
    int32_t tick = kRigStart;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioNoteRequest request;
        request.dueTick = tick += 50;
        request.pitch = 62;
        request.velocity = 90;
        request.length = 20;
        request.sourceReference = c.named;
        rig.listener->ReceiveAudioNoteRequest(&request);
        rig.Tick(tick);
        ASSERT_EQ(rig.listener->AudioState(), RecordedAudio::Linked);
        EXPECT_EQ(rig.listener->LinkedSource(), c.expected);
    }
    AudioNoteRequest request;
    request.dueTick = tick += 50;
    request.length = 20;
    request.sourceReference = static_cast<PhraseSource*>(other);
    rig.listener->ReceiveAudioNoteRequest(&request);
    rig.Tick(tick);
    ASSERT_EQ(rig.listener->LinkedSource(), other);
    rig.engine->DeleteModule(rig.engine->NumberOf(other));
    EXPECT_EQ(rig.listener->LinkedSource(), nullptr);
}

TEST(DatListener, ForgetStartsAnEmptyMemoryAndKeepsListening) {
    for (const bool listening : {true, false}) {
        SCOPED_TRACE(listening);
        ListenerModuleRig rig;
        rig.engine->Settings.DebugAlerts = true;
        rig.Play(kRigStart + 1, kNoteOn, 60, 100, 7);
        rig.Play(kRigStart + 2, kNoteOn, 64, 100, 8);
        rig.Tick(kRigStart + 20);
        ASSERT_EQ(rig.memory().HeldNotes, 2);
        rig.listener->SetActive(listening);
        const Memory* before = rig.listener->CurrentMemory();
        const uint64_t generation = rig.listener->MemoryGeneration();

        rig.listener->Forget();
        EXPECT_NE(rig.listener->CurrentMemory(), before);
        EXPECT_GT(rig.listener->MemoryGeneration(), generation);
        EXPECT_EQ(rig.listener->Listening(), listening);
        EXPECT_EQ(rig.memory().HeldNotes, 0);
        EXPECT_EQ(rig.memory().RequestedCapacity, 200);
        EXPECT_EQ(rig.listener->Analysis()->Memory, rig.listener->CurrentMemory());
        EXPECT_EQ(rig.listener->Analysis()->GroupFirst[0], -1);

        // The held notes' Note-Offs find nothing to end in the new memory.
        rig.listener->SetActive(true);
        rig.Play(kRigStart + 30, kNoteOff, 60, 0, 7);
        rig.Play(kRigStart + 31, kNoteOff, 64, 0, 8);
        rig.Tick(kRigStart + 40);
        EXPECT_EQ(rig.memory().WriteIndex, 0);
        EXPECT_EQ(rig.memory().HeldNotes, 0);
        EXPECT_EQ(rig.memory().Notes[1].Length, 0);
    }
}

// A player note waiting in the output schedule names a remembered note by handle: its
// recorded marks replay while that memory is in use, and not once it is forgotten or its
// Listener deleted, and nothing freed is read meanwhile.
TEST(DatListener, WaitingEventsNameRememberedNotesByHandle) {
    enum class Then { Keep, Forget, Delete };
    for (const Then then : {Then::Keep, Then::Forget, Then::Delete}) {
        SCOPED_TRACE(static_cast<int>(then));
        ListenerModuleRig rig;
        rig.Play(kRigStart + 1, kNoteOn, 60, 100, 7);
        rig.Play(kRigStart + 40, kNoteOff, 60, 0, 7);
        rig.Tick(kRigStart + 60);
        int32_t index = -1;
        for (int32_t i = 0; i <= rig.memory().LastIndex; ++i)
            if (rig.memory().Notes[static_cast<size_t>(i)].Pitch == 60) index = i;
        ASSERT_GE(index, 0);
        {
            // Marks as a pitch tracker's controllers leave them with the note.
            std::lock_guard lock(rig.memory().MarksLock);
            rig.memory().Notes[static_cast<size_t>(index)].Marks.controllers = {{-1, 74, 90}, {10, 74, 30}};
        }

        MidiChannelMessage note(kRigStart + 100, kNoteOn, 2, 62, 100, 39);
        note.rememberedNote = rig.listener->NoteRef(index);
        note.replayControllerMarks = 1;
        note.markController = 11;
        rig.engine->OutputSchedule.Add(note);
        if (then == Then::Forget) rig.listener->Forget();
        if (then == Then::Delete) {
            rig.engine->DeleteModule(rig.engine->NumberOf(rig.listener));
            GracePeriod::Instance().Synchronize();
        }

        for (int32_t t = kRigStart + 61; t <= kRigStart + 200; ++t) {
            rig.clock.Set(t);
            rig.engine->OutputSchedule.ProcessDue();
        }
        int notes = 0, marks = 0;
        for (uint32_t m : rig.out.sent) {
            notes += (m & 0xFF) == 0x91 && ((m >> 16) & 0x7F) != 0;
            marks += (m & 0xFF) == 0xB1 && ((m >> 8) & 0x7F) == 11;
        }
        EXPECT_EQ(notes, 1);
        if (then == Then::Keep)
            EXPECT_GT(marks, 0);
        else
            EXPECT_EQ(marks, 0);
    }
}

TEST(DatListener, ResizingReplacesTheMemoryWithTheNewSizes) {
    ListenerModuleRig rig;
    rig.listener->ResizeMemory(50, 12000);
    GracePeriod::Instance().Synchronize();
    EXPECT_EQ(rig.memory().RequestedCapacity, 50);
    EXPECT_EQ(rig.memory().Audio->Capacity(), 12000);
    EXPECT_EQ(rig.listener->Analysis()->Capacity, rig.memory().Capacity);
}

// The audio thread's way into the Listener, through a memory replaced after the driver
// started: it allocates, frees, locks and waits for nothing, and the sound is recorded.
TEST(DatListener, ReceivingAudioNeitherAllocatesNorFrees) {
    ListenerModuleRig rig;
    rig.listener->PrepareAudioStream(AudioStreamFormat::FromDriver(64, 44100.0));
    rig.listener->Forget();
    std::vector<float> loud(128, 0.5f), quiet(128, 0.0f);
    GracePeriod::Instance().TakeReaderSlot();  // as a driver's audio thread does before its first cycle
    WatchThisThread(true);
    for (int b = 0; b < 400; ++b) {
        GracePeriod::ReadSection section;
        rig.engine->AudioAlreadyTracked.store(true);
        rig.listener->ReceiveAudio(b % 200 < 50 ? loud.data() : quiet.data(), 128);
    }
    WatchThisThread(false);
    EXPECT_EQ(TakeAudioThreadCounts(), AudioThreadCounts{});
    EXPECT_FALSE(rig.engine->AudioAlreadyTracked.load());
    EXPECT_GT(rig.memory().Audio->WritePosition(), 0);
}

TEST(DatListener, EvaluatesEvery25TicksAndTheSurpriseDeadlineCatchesUpStepByStep) {
    ListenerModuleRig rig;  // both deadlines start at kRigStart + 25
    struct Step {
        int32_t tick;
        bool listening;
        int evaluations;
        int32_t evaluationDeadline;
        int32_t surpriseDeadline;
    };
    const std::vector<Step> steps = {
        {kRigStart + 10, true, 0, kRigStart + 25, kRigStart + 25},
        {kRigStart + 25, true, 0, kRigStart + 25, kRigStart + 25},  // due only after the deadline
        {kRigStart + 26, true, 1, kRigStart + 50, kRigStart + 50},  // a whole step on
        {kRigStart + 40, true, 1, kRigStart + 50, kRigStart + 50},
        {kRigStart + 200, true, 2, kRigStart + 225, kRigStart + 75},  // a cycle missed whole: from now
        {kRigStart + 201, true, 2, kRigStart + 225, kRigStart + 100},
        {kRigStart + 202, true, 2, kRigStart + 225, kRigStart + 125},
        {kRigStart + 300, false, 2, kRigStart + 225, kRigStart + 125},  // deaf: nothing moves
        {kRigStart + 301, true, 3, kRigStart + 326, kRigStart + 150},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tick - kRigStart);
        rig.listener->SetActive(s.listening);
        rig.Tick(s.tick);
        EXPECT_EQ(rig.listener->EvaluationCount(), s.evaluations);
        EXPECT_EQ(rig.listener->EvaluationDeadline(), s.evaluationDeadline);
        EXPECT_EQ(rig.listener->SurpriseDeadline(), s.surpriseDeadline);
    }
}

TEST(DatListener, TheEvaluationCycleIs25TicksOnAverageHoweverTheSlowPassesFall) {
    // Slow passes 20 ms apart, and apart by what a pass itself takes on top: each cycle
    // ends at the first pass after its deadline, but the cycles do not drift.
    struct Case {
        const char* name;
        std::vector<int32_t> gaps;  // ticks between passes, repeated
    };
    const std::vector<Case> cases = {
        {"20 ms", {4}},
        {"25 ms", {5}},
        {"15 ms", {3}},
        {"uneven", {4, 4, 5, 3, 6, 4}},
    };
    constexpr int32_t kSpan = 25 * 400;  // 50 s: 400 cycles
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerModuleRig rig;
        rig.listener->SetActive(true);
        int32_t tick = kRigStart;
        for (size_t i = 0; tick < kRigStart + kSpan; ++i) {
            tick += c.gaps[i % c.gaps.size()];
            rig.Tick(tick);
        }
        // NOLINTNEXTLINE(bugprone-integer-division): whole evaluations
        EXPECT_NEAR(rig.listener->EvaluationCount(), kSpan / kEvaluationInterval, 1);
    }
}

TEST(DatListener, ParameterOutputsAreReusedAndUnwiredOnesOnlyShowTheValue) {
    ListenerModuleRig rig;
    auto* probe = rig.Add<ProbeModule>();
    EXPECT_EQ(rig.listener->AddParameterOutput(5, "  Pitch average long", 1, 20), 0);
    EXPECT_EQ(rig.listener->AddParameterOutput(7, "Velocity", 2, 21), 1);
    EXPECT_EQ(rig.listener->ParameterOutputOf(5)->caption, "Pitch avera...>");
    ASSERT_EQ(rig.Wire(rig.listener, probe, kKindIndexedBase + 0), WireResult::Done);

    // Switched off and on again: the same slot, the same wire.
    rig.listener->SwitchOffParameterOutput(5);
    EXPECT_TRUE(rig.listener->ParameterOutputOf(5)->switchedOff);
    EXPECT_EQ(rig.listener->AddParameterOutput(5, "  Pitch average long", 1, 20), 0);
    EXPECT_FALSE(rig.listener->ParameterOutputOf(5)->switchedOff);
    EXPECT_EQ(rig.listener->ParameterOutputCount(), 2);

    rig.listener->SetParameterOutputHint(7, "Ch. 2", true);
    rig.listener->SendParameterValue(ListenerEvent(kRigStart, kController, 20, 99), 5);
    rig.listener->SendParameterValue(ListenerEvent(kRigStart, kController, 21, 42), 7);
    ASSERT_EQ(probe->signal.size(), 1u);
    EXPECT_EQ(probe->signal[0].data2, 99);
    const ListenerParameterOutput& unwired = *rig.listener->ParameterOutputOf(7);
    EXPECT_EQ(unwired.meter.target.load(), 42);
    EXPECT_EQ(unwired.meter.deadline.load(), -1);
    EXPECT_EQ(unwired.lastValueText, "42");
    EXPECT_NE(unwired.hint.find("Ch. 2"), std::string::npos);
    EXPECT_NE(unwired.hint.find("42"), std::string::npos);
}

TEST(DatListener, RefusesAParameterOutputBeyondThe300th) {
    ListenerModuleRig rig;
    for (int32_t n = 0; n < kParameterOutputs; ++n)
        ASSERT_EQ(rig.listener->AddParameterOutput(n, "p", 1, 1), n);
    const std::vector<int32_t> refused = {kParameterOutputs, 999, kParameterMapSize, -1};
    for (const int32_t n : refused) {
        EXPECT_EQ(rig.listener->AddParameterOutput(n, "p", 1, 1), -1) << n;
        EXPECT_EQ(rig.listener->ParameterOutputOf(n), nullptr) << n;
    }
    EXPECT_EQ(rig.listener->ParameterOutputCount(), kParameterOutputs);
    // An existing one is still switched on again.
    EXPECT_EQ(rig.listener->AddParameterOutput(299, "p", 1, 1), 299);
}

}  // namespace
}  // namespace zelvo::test
