// The voice mixer under its threads: three producers queue, stream, release and clear
// notes while the audio thread mixes them, the slow thread frees what the mixer parks and
// the GUI thread keeps replacing the Out module that the audio passes through and that
// notes name as the current output module.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "AudioRig.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

// Every note is freed exactly once, by the slow thread or by the producer that still held
// it, and none is mixed after it was freed nor a module used after it was: the sanitizers
// see any such read, and the count sees a note freed twice or never.
TEST(AudioVoiceStress, EveryNoteIsFreedOnceAndNothingIsUsedAfterItWasFreed) {
    constexpr int kProducers = 3;
    constexpr int kNotesEach = 3000;
    constexpr int kSwaps = 150;

    AudioRig rig(AudioRig::SmallBufferSetup());
    auto* in = rig.Add<MidiInModul>();
    auto* first = rig.Add<MidiOutModul>();
    rig.Wire(in, first, kKindAudioFromIn, kInputSignal);
    rig.engine->SetActiveInModule(rig.engine->NumberOf(in));
    rig.driver->SetInput(0, {0.25, -0.25});

    std::atomic<bool> mixing{true};
    std::atomic<int> producersDone{0};
    std::atomic<long> created{0};
    std::atomic<long> freedByProducers{0};
    std::atomic<long> freedBySlowThread{0};
    AudioEngine& audio = *rig.audio;

    // Started in place: growing a vector of threads trips a false array-bounds warning of
    // GCC's optimiser.
    std::vector<std::thread> threads(2 + kProducers);
    // The audio and the slow thread make at least a few passes, also when a busy machine
    // runs them late.
    threads[0] = std::thread([&] {  // the audio thread
        for (int pass = 0; pass < 20 || mixing.load(); ++pass) rig.driver->Step();
    });
    threads[1] = std::thread([&] {  // the slow thread
        for (int pass = 0; pass < 20 || mixing.load(); ++pass)
            freedBySlowThread += static_cast<long>(audio.FreeParkedAudioNotes());
    });
    for (int p = 0; p < kProducers; ++p) {
        threads[2 + static_cast<size_t>(p)] = std::thread([&, p] {
            std::mt19937 random(static_cast<unsigned>(p + 1));
            for (int i = 0; i < kNotesEach; ++i) {
                auto* note = AudioRig::MakeNote(static_cast<int>(random() % 300) + 1, 0.01f);
                note->fadeIn = note->fadeOut = static_cast<int32_t>(random() % 2);
                note->owner = p;
                note->start = rig.clock.EngineTick() + static_cast<int32_t>(random() % 4);
                ++created;
                switch (random() % 4) {
                    case 0:  // whole, straight to the mixer
                        audio.AudioVoices.AddNote(note);
                        break;
                    case 1: {  // whole, through the Out module the In module's wire reaches now
                        GracePeriod::ReadSection pass;
                        MidiModul* out = in->AudioTarget(0);
                        std::this_thread::yield();  // long enough for the GUI to delete it
                        if (out != nullptr) out->ReceiveAudioNote(note);
                        if (out == nullptr) {
                            delete note;
                            ++freedByProducers;
                        }
                        break;
                    }
                    default: {  // streamed, kept until it is handed over
                        note->freeWhenFinished = 0;
                        const int32_t whole = note->sampleCount;
                        audio.AudioVoices.AddNoteWithSamples(note, note->samples.data());
                        note->sampleCount = whole / 2 + 1;
                        audio.AudioVoices.UpdateLength(note);
                        while (!audio.AudioVoices.HandOver(note)) std::this_thread::yield();
                        break;
                    }
                }
                if (i % 97 == 0) audio.AudioVoices.ReleaseOwner(p);
                if (i % 1009 == 0) audio.AudioVoices.Clear();
            }
            ++producersDone;
        });
    }

    // The GUI thread: a new Out module takes the place of the current one, again and again,
    // for as long as the producers run.
    MidiModul* current = first;
    for (int s = 0; s < kSwaps || producersDone.load() < kProducers; ++s) {
        // Every other time the room is without an Out module for a few buffers.
        if (s % 2 == 1) {
            rig.engine->DeleteModule(rig.engine->NumberOf(current));
            const int32_t call = rig.engine->AudioCallCounter.load();
            while (rig.engine->AudioCallCounter.load() < call + 3) rig.engine->Reclaim();
        }
        auto* next = rig.Add<MidiOutModul>();
        rig.Wire(in, next, kKindAudioFromIn, kInputSignal);
        if (s % 2 == 0) rig.engine->DeleteModule(rig.engine->NumberOf(current));
        current = next;
        rig.engine->Reclaim();
        std::this_thread::yield();
    }
    for (size_t t = 2; t < threads.size(); ++t) threads[t].join();
    mixing = false;
    threads[0].join();
    threads[1].join();
    // This thread is the audio thread now: what is still queued is taken, then every
    // voice still playing ends and its note is parked with the rest.
    rig.driver->Step();
    audio.AudioVoices.Clear();
    rig.driver->Step();
    freedBySlowThread += static_cast<long>(audio.FreeParkedAudioNotes());
    GracePeriod::Instance().Synchronize();

    EXPECT_EQ(freedBySlowThread.load() + freedByProducers.load(), created.load());
    EXPECT_EQ(created.load(), long{kProducers} * kNotesEach);
}

}  // namespace
}  // namespace zelvo::test
