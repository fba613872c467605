#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "AudioRig.h"
#include "MidiInOut.h"

// Counts the allocations and frees of a thread while it is watched.
namespace {
thread_local bool watched = false;
std::atomic<long> allocations{0};
std::atomic<long> frees{0};
}  // namespace

void* operator new(std::size_t size) {
    if (watched) allocations.fetch_add(1);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (watched && p != nullptr) frees.fetch_add(1);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace zelvo::test {
namespace {

// The whole callback at 64 frames with notes starting, playing and ending, input through
// In and Out modules, the output stage and meters: nothing allocated, nothing freed.
TEST(CallbackAllocationTest, TheCallbackNeitherAllocatesNorFrees) {
    auto setup = AudioRig::DefaultSetup();
    setup.preferredSize = 64;
    setup.sampleRate = 48000;
    setup.capture = false;
    AudioRig rig(setup);
    auto* in = rig.Add<MidiInModul>();
    auto* out = rig.Add<MidiOutModul>();
    rig.Wire(in, out, kKindAudioFromIn, kInputSignal);
    rig.engine->SetActiveInModule(rig.engine->NumberOf(in));
    rig.driver->SetInput(0, {0.5, -0.25});
    rig.driver->Step();  // this thread takes its reader slot once
    for (int i = 0; i < 32; ++i) {
        EineAudioNote* note = AudioRig::MakeNote(64 * (i % 4 + 1), 0.01f);
        note->fadeIn = note->fadeOut = 1;
        note->start = rig.clock.EngineTick() + i % 3;
        rig.audio->AudioVoices.AddNote(note);
    }
    watched = true;
    rig.driver->Step(40);
    watched = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(frees.load(), 0);
    EXPECT_EQ(rig.audio->FreeParkedAudioNotes(), 32u);
}

}  // namespace
}  // namespace zelvo::test
