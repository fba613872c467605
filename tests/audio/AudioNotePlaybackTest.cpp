#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "AudioRig.h"
#include "ClickSounds.h"
#include "FixedNoteSource.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

// Sample i of the test audio: small enough that the output limiter leaves it alone.
float Ramp(int i) {
    return static_cast<float>(i + 1) / 200000.0f;
}

// The run holds `expected` once, starting at `at`, and silence everywhere else.
void ExpectHeardOnce(const std::vector<double>& run, const std::vector<float>& expected, size_t at) {
    const auto heard = std::find_if(run.begin(), run.end(), [](double x) { return x != 0; });
    EXPECT_EQ(heard - run.begin(), static_cast<std::ptrdiff_t>(at)) << "first heard frame";
    ASSERT_LE(at + expected.size(), run.size());
    for (size_t i = 0; i < run.size(); ++i) {
        const bool inside = i >= at && i < at + expected.size();
        const float want = inside ? expected[i - at] : 0.0f;
        if (static_cast<float>(run[i]) != want) {
            ADD_FAILURE() << "frame " << i << ": " << run[i] << " instead of " << want;
            return;
        }
    }
}

// Stands for a player's memory: one remembered note whose audio lies in a ring from a given
// place, wrapping at its end. Counts its searches and the threads they ran on.
class OneRememberedNote : public RememberedNoteLookup {
public:
    OneRememberedNote(int ringSize, int first, int count, int link) : ring_(static_cast<size_t>(ringSize)) {
        for (int i = 0; i < ringSize; ++i) ring_[static_cast<size_t>(i)] = -1.0f;  // not the note's
        for (int i = 0; i < count; ++i) ring_[static_cast<size_t>((first + i) % ringSize)] = Ramp(i);
        note_.ring = ring_.data();
        note_.ringSize = ringSize;
        note_.first = first;
        note_.count = count;
        note_.length = 1000;
        note_.link = link;
        note_.marks = &marks_;
        marks_.pitchBends = {{0, 0, 1}, {50, 0, 2}, {51, 0, 3}};
    }
    bool FindBestMemorySample(const AudioNoteRequest& /*request*/, RememberedNoteAudio& found) override {
        ++searches;
        if (OnAudioThread()) ++onAudioThread;
        found = note_;
        return true;
    }
    // The Listener memory note the lookup says it found.
    void Names(const RememberedNoteRef& note) { note_.note = note; }
    int searches = 0;
    int onAudioThread = 0;

private:
    std::vector<float> ring_;
    RememberedNoteAudio note_;
    NoteInfo marks_;
};

// Streams a request through an Out module and lets the note play out.
struct RequestRig : AudioRig {
    explicit RequestRig(OneRememberedNote& memory) : out(Add<MidiOutModul>()) {
        engine->RememberedNotes.store(&memory);
    }
    ~RequestRig() { engine->RememberedNotes.store(nullptr); }
    AudioNoteRequest Request(int32_t length) const {
        AudioNoteRequest r;
        r.dueTick = StartForNextSwitch();
        r.length = length;
        r.fadeIn = 0;
        r.fadeOut = 0;
        r.pitch = 64;
        r.velocity = 100;
        return r;
    }
    MidiOutModul* out;
};

// A request plays its remembered note's audio once, whole, read around the end of the
// ring it lies in; a note whose link field names more samples than are stored plays what
// is stored, and a shorter request cuts the note to its own length. Once played the note
// is parked, and the slow thread's meter refresh frees it.
TEST(AudioNotePlaybackTest, ARequestPlaysEverySampleOfItsRememberedNoteOnce) {
    struct Case {
        const char* name;
        int ringSize, first, count, link;
        int32_t requestLength;
        int heard;  // samples
    };
    const Case cases[] = {
        {"9000 samples wrapping, in chunks 4000, 4000 and 1000", 10000, 6000, 9000, 9000, 1000, 9000},
        {"exactly 8000: two chunks and a final call with none", 8000, 0, 8000, 8000, 1000, 8000},
        {"a short note in the final call alone", 4000, 3500, 1500, 1500, 1000, 1500},
        {"a link past the stored audio", 6000, 5000, 3000, 50000, 1000, 3000},
        {"a shorter request: 20 ticks", 10000, 9000, 6000, -1, 20, 4410},
        {"no link: the remembered length", 10000, 0, 10000, -1, 1000, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneRememberedNote memory(c.ringSize, c.first, c.count, c.link);
        RequestRig rig(memory);
        const int64_t before = EineAudioNote::Alive();
        AudioNoteRequest request = rig.Request(c.requestLength);
        rig.out->ReceiveAudioNoteRequest(&request);
        EXPECT_EQ(memory.searches, 1);
        const int switches = c.heard / rig.Frames() + 3;
        rig.driver->Step(switches);

        std::vector<float> expected;
        expected.reserve(static_cast<size_t>(c.heard));
        for (int i = 0; i < c.heard; ++i) expected.push_back(Ramp(i));
        ExpectHeardOnce(rig.PlayedRun(0, static_cast<size_t>(switches) - 1), expected,
                        static_cast<size_t>(rig.Frames()));
        EXPECT_EQ(rig.audio->AudioOutModule.load(), rig.out);

        EXPECT_FALSE(rig.audio->ParkedAudioNotes.Empty());
        rig.engine->NextMeterRefresh.store(0);
        rig.engine->SlowTick();
        EXPECT_TRUE(rig.audio->ParkedAudioNotes.Empty());
        EXPECT_EQ(EineAudioNote::Alive(), before);
    }
}

// What a Player or MidiChords sends on its audio output passes a Midi Thru (or two) to the
// Out modules behind it: a request plays its remembered note, a whole note plays as it is,
// each Out once; a muted Thru passes nothing and frees the note. Nothing outlives the run.
TEST(AudioNotePlaybackTest, RequestsAndNotesPassThroughAThruToTheOutModules) {
    struct Case {
        const char* name;
        int32_t sourceType;
        bool wholeNote;  // a note of its own, not a request
        int thrus;
        int outs;
        bool muted;
    };
    const Case cases[] = {
        {"a Player's request", kTypePlayer, false, 1, 1, false},
        {"a MidiChords request", kTypeMidiChords, false, 1, 1, false},
        {"a request through two Thrus", kTypePlayer, false, 2, 1, false},
        {"a request to two Outs", kTypeMidiChords, false, 1, 2, false},
        {"a whole note", kTypePlayer, true, 1, 1, false},
        {"a whole note through two Thrus to two Outs", kTypeMidiChords, true, 2, 2, false},
        {"a request through a muted Thru", kTypePlayer, false, 1, 1, true},
        {"a whole note through a muted Thru", kTypePlayer, true, 1, 1, true},
    };
    constexpr int kSamples = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneRememberedNote memory(4000, 0, kSamples, kSamples);
        AudioRig rig;
        rig.engine->RememberedNotes.store(&memory);
        auto* source = rig.Add<ProbeModule>(c.sourceType);
        std::vector<MidiThruModul*> thrus;
        MidiModul* from = source;
        for (int k = 0; k < c.thrus; ++k) {
            thrus.push_back(rig.Add<MidiThruModul>());
            ASSERT_EQ(rig.Wire(from, thrus.back(), from->AudioOutputKind()), WireResult::Done);
            from = thrus.back();
        }
        for (int k = 0; k < c.outs; ++k)
            ASSERT_EQ(rig.Wire(from, rig.Add<MidiOutModul>(), kKindAudio), WireResult::Done);
        thrus.front()->SetMute(c.muted);
        const int64_t before = EineAudioNote::Alive();

        if (c.wholeNote) {
            auto* note = new EineAudioNote;
            note->sampleCount = kSamples;
            note->fadeIn = 0;
            note->fadeOut = 0;
            note->start = rig.StartForNextSwitch();
            for (int i = 0; i < kSamples; ++i) note->samples.push_back(Ramp(i));
            source->SendAudioNote(note);
        } else {
            AudioNoteRequest request;
            request.dueTick = rig.StartForNextSwitch();
            request.length = 1000;
            request.fadeIn = 0;
            request.fadeOut = 0;
            request.pitch = 64;
            request.velocity = 100;
            source->SendAudioNoteRequest(&request);
            EXPECT_EQ(memory.searches, c.muted ? 0 : c.outs);
        }
        const int switches = kSamples / rig.Frames() + 3;
        rig.driver->Step(switches);

        std::vector<float> expected;
        const float outs = static_cast<float>(c.outs);
        for (int i = 0; i < kSamples && !c.muted; ++i) expected.push_back(outs * Ramp(i));
        const std::vector<double> run = rig.PlayedRun(0, static_cast<size_t>(switches) - 1);
        if (c.muted) {
            EXPECT_TRUE(std::all_of(run.begin(), run.end(), [](double x) { return x == 0; }));
        } else {
            ExpectHeardOnce(run, expected, static_cast<size_t>(rig.Frames()));
        }
        rig.audio->FreeParkedAudioNotes();
        EXPECT_EQ(EineAudioNote::Alive(), before);
        rig.engine->RememberedNotes.store(nullptr);
    }
}

// A note found in a Listener's memory plays only while that memory is still in use: a
// forgotten memory, or a deleted Listener, gives silence and no note.
TEST(AudioNotePlaybackTest, ANoteOfAForgottenMemoryIsNotPlayed) {
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current);
        OneRememberedNote memory(4000, 0, 4000, -1);
        RequestRig rig(memory);
        FixedNoteSource listener(rig.engine->NoteSources);
        listener.current = current;
        memory.Names(FixedNoteSource::Note());
        const int64_t before = EineAudioNote::Alive();
        AudioNoteRequest request = rig.Request(1000);
        rig.out->ReceiveAudioNoteRequest(&request);
        rig.driver->Step(4000 / rig.Frames() + 3);
        EXPECT_EQ(rig.audio->ParkedAudioNotes.Empty(), !current);
        rig.engine->NextMeterRefresh.store(0);
        rig.engine->SlowTick();
        EXPECT_EQ(EineAudioNote::Alive(), before);
    }
}

// The note carries the request's fields and the remembered marks up to its own length.
TEST(AudioNotePlaybackTest, ThePlayedNoteTakesTheRequestsFieldsAndTheMarksWithinItsLength) {
    OneRememberedNote memory(1000, 0, 1000, -1);
    RequestRig rig(memory);
    // Kept out of the mixer's hands by a receiver of the streamed chunks.
    class Catcher : public ProbeModule {
    public:
        explicit Catcher(ZelvoEngine& e) : ProbeModule(e, kTypeModifier) {}
        float* ProcessAudioNoteChunk(MidiModul*, EineAudioNote* note, float*, int&, int&, bool,
                                     bool last) override {
            if (last) {
                pitch = note->pitch;
                velocity = note->velocity;
                length = note->length;
                made = note->madeFromRequest;
                owner = note->owner;
                bends = note->marks.pitchBends.size();
            }
            return nullptr;
        }
        int32_t pitch = 0, velocity = 0, length = 0, made = 0, owner = 0;
        size_t bends = 0;
    };
    Catcher catcher(*rig.engine);
    MidiModul* own = rig.out->auxiliary;
    rig.out->auxiliary = &catcher;
    AudioNoteRequest request = rig.Request(50);
    request.owner = 7;
    rig.out->ReceiveAudioNoteRequest(&request);
    rig.out->auxiliary = own;
    EXPECT_EQ(catcher.pitch, 64);
    EXPECT_EQ(catcher.velocity, 100);
    EXPECT_EQ(catcher.length, 50);
    EXPECT_EQ(catcher.made, 1);
    EXPECT_EQ(catcher.owner, 7);
    EXPECT_EQ(catcher.bends, 2u);  // at 0 and 50, not 51
}

// A request that reaches the Out module on the audio thread is not served there: the slow
// thread's pass serves it, and the note then plays whole.
TEST(AudioNotePlaybackTest, ARequestArrivingOnTheAudioThreadIsServedOnTheSlowThread) {
    OneRememberedNote memory(5000, 0, 2000, 2000);
    RequestRig rig(memory);
    AudioSource* source = rig.AddSource();
    AudioNoteRequest request = rig.Request(1000);
    request.dueTick = rig.clock.EngineTick() + 4;  // still ahead when the slow thread serves it
    bool sent = false;
    source->onReceive = [&] {
        if (sent) return;
        sent = true;
        rig.out->ReceiveAudioNoteRequest(&request);
    };
    rig.driver->Step();
    EXPECT_TRUE(sent);
    EXPECT_EQ(memory.searches, 0);
    EXPECT_EQ(rig.audio->AudioOutModule.load(), rig.out);

    std::thread slow([&] { rig.engine->SlowTick(); });
    slow.join();
    EXPECT_EQ(memory.searches, 1);
    EXPECT_EQ(memory.onAudioThread, 0);
    rig.driver->Step(12);
    const std::vector<double> run = rig.PlayedRun(1, 12);
    const auto heard = std::find_if(run.begin(), run.end(), [](double x) { return x != 0; });
    ASSERT_NE(heard, run.end());
    std::vector<float> expected;
    expected.reserve(2000);
    for (int i = 0; i < 2000; ++i) expected.push_back(Ramp(i));
    ExpectHeardOnce(run, expected, static_cast<size_t>(heard - run.begin()));
}

// Fills the note's replacement buffer with twice its samples, from the chunk given on.
class Doubler : public ProbeModule {
public:
    Doubler(ZelvoEngine& e, int fromChunk) : ProbeModule(e, kTypeModifier), fromChunk_(fromChunk) {}
    float* ProcessAudioNoteChunk(MidiModul*, EineAudioNote* note, float* samples, int& start, int& count,
                                 bool, bool) override {
        if (chunk_++ < fromChunk_) return nullptr;
        if (note->replacement.size() != note->samples.size())
            note->replacement.assign(note->samples.size(), 0.0f);
        for (int i = 0; i < note->sampleCount; ++i)
            note->replacement[static_cast<size_t>(i)] = 2 * samples[i];
        (void)start;
        (void)count;
        return note->replacement.data();
    }

private:
    int fromChunk_;
    int chunk_ = 0;
};

// A note streamed through the Out module in chunks of 4000 plays every sample once. When
// the auxiliary module hands back a replacement only on the last chunk, the voice queued
// with the first chunk keeps playing the old buffer: it stays with the note and is freed
// only once the mixer is done with the note, never under it.
TEST(AudioNotePlaybackTest, AStreamedNotePlaysEverySampleOnceAndItsOldBufferOutlivesItsVoice) {
    struct Case {
        const char* name;
        int replaceFrom;  // chunk; 99: never
        bool kept;        // the producer keeps the note and hands it over at the end
        float factor;     // of what is heard
    };
    const Case cases[] = {
        {"kept, no replacement", 99, true, 1.0f},
        {"kept, replaced from the first chunk", 0, true, 2.0f},
        {"kept, replaced on the last chunk only", 2, true, 1.0f},
        {"to be freed, replaced on the last chunk only", 2, false, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig;
        auto* out = rig.Add<MidiOutModul>();
        Doubler doubler(*rig.engine, c.replaceFrom);
        MidiModul* own = out->auxiliary;
        out->auxiliary = &doubler;
        const int64_t before = EineAudioNote::Alive();
        const int total = 9000;
        auto* note = new EineAudioNote;
        note->sampleCount = total;
        note->fadeIn = 0;
        note->fadeOut = 0;
        note->freeWhenFinished = c.kept ? 0 : 1;
        note->start = rig.StartForNextSwitch();
        for (int i = 0; i < total; ++i) note->samples.push_back(Ramp(i));
        float* samples = note->samples.data();
        int start = 0;
        for (; total - start >= out->chunkSize; start += out->chunkSize)
            MidiModul::PassAudioNoteChunk(out, out, note, samples, start, out->chunkSize, start == 0, false);
        MidiModul::PassAudioNoteChunk(out, out, note, samples, start, total - start, start == 0, true);
        if (c.kept) {
            EXPECT_EQ(note->samples[0], c.replaceFrom == 99 ? Ramp(0) : 2 * Ramp(0));
            ASSERT_TRUE(rig.audio->AudioVoices.HandOver(note));
        }
        const int switches = total / rig.Frames() + 3;
        rig.driver->Step(switches);
        out->auxiliary = own;

        std::vector<float> expected;
        expected.reserve(static_cast<size_t>(total));
        for (int i = 0; i < total; ++i) expected.push_back(c.factor * Ramp(i));
        ExpectHeardOnce(rig.PlayedRun(0, static_cast<size_t>(switches) - 1), expected,
                        static_cast<size_t>(rig.Frames()));
        EXPECT_EQ(rig.audio->FreeParkedAudioNotes(), 1u);
        EXPECT_EQ(EineAudioNote::Alive(), before);
    }
}

// A click note is heard once, whole, from the tick it is queued at (the first frame of the
// switch after the next, as for any note); it is the desktop's and
// stays alive, is not queued again while it waits, and plays again when queued after it
// has finished.
TEST(AudioNotePlaybackTest, AClickNoteSoundsOnceAtItsTickAndAgainWhenQueuedAfterItFinished) {
    AudioRig rig;
    ClickSounds sounds;
    for (int i = 0; i < static_cast<int>(kClickNoteSamples); ++i) sounds.click.push_back(Ramp(i));
    ClickNotes clicks;
    clicks.Fill(sounds);
    EXPECT_EQ(clicks.click.freeWhenFinished, 0);
    EXPECT_EQ(clicks.click.sampleCount, static_cast<int32_t>(kClickNoteSamples));

    const int switches = static_cast<int>(kClickNoteSamples) / rig.Frames() + 3;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The next switch begins on a tick, so the click's tick is its first frame's time.
        rig.clock.SetMicros((rig.clock.EngineMicros() / kMicrosPerTick + 1) * kMicrosPerTick);
        const size_t first = rig.driver->history.size();
        EXPECT_TRUE(QueueClickNote(*rig.audio, clicks.click, rig.StartForNextSwitch()));
        EXPECT_FALSE(QueueClickNote(*rig.audio, clicks.click, rig.StartForNextSwitch()));
        rig.driver->Step(switches);
        EXPECT_EQ(clicks.click.playState.load(), kNoteFinished);
        ExpectHeardOnce(rig.PlayedRun(first, first + static_cast<size_t>(switches) - 1), sounds.click,
                        static_cast<size_t>(rig.Frames()));
        EXPECT_TRUE(rig.audio->ParkedAudioNotes.Empty());
    }
}

}  // namespace
}  // namespace zelvo::test
