// One MidiChords module reached from three threads at once: notes from the MIDI-in thread,
// a Player's audio requests from the slow thread, and voice-count changes from the GUI
// thread. Every chord note that starts ends exactly once.
#include <gtest/gtest.h>

#ifdef ZELVO_WITH_CHORDS
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "DatPlayMidiChords.h"
#include "EineAudioNote.h"
#include "EngineFixture.h"

namespace zelvo::test {
namespace {

// Counts Note-Ons and Note-Offs per note id and pitch; any thread.
class NotePairSink : public MidiModul {
public:
    explicit NotePairSink(ZelvoEngine& e) : MidiModul(e) {}
    void Receive(MidiChannelMessage* e) override {
        std::lock_guard lock(mutex);
        const auto key = std::make_pair(e->noteId, e->data1);
        if (e->status == kNoteOn) ++starts[key];
        if (e->status == kNoteOff) ++ends[key];
    }
    void ReceiveAudioNoteRequest(AudioNoteRequest* /*r*/) override {
        std::lock_guard lock(mutex);
        ++requests;
    }
    std::mutex mutex;
    std::map<std::pair<int, int>, int> starts, ends;
    int requests = 0;
};

TEST(MidiChordsStress, NotesRequestsAndVoiceCountChangesMeetWithoutARaceAndEveryNoteEndsOnce) {
    EngineFixture f;
    auto* chords = f.Add<DatPlayMidiChords>();
    auto* sink = f.Add<NotePairSink>();
    f.Wire(chords, sink);
    MidiModul::ConnectOutput(chords, sink, kKindAudio, kInputAudio, 0);

    constexpr int kNotes = 400;
    std::atomic<bool> stop{false};
    std::atomic<bool> midiDone{false};
    std::thread midiIn([&] {
        for (int id = 1; id <= kNotes; ++id) {
            MidiChannelMessage on(f.clock.EngineTick(), kNoteOn, 1, 48 + id % 30, 100, -1);
            on.noteId = id;
            chords->Receive(&on);
            f.clock.Advance(3);
            MidiChannelMessage off(f.clock.EngineTick(), kNoteOff, 1, 48 + id % 30, 0, 0);
            off.noteId = id;
            chords->Receive(&off);
        }
        midiDone.store(true);
    });
    std::thread slow([&] {
        // At least a few requests, also when a busy machine runs this thread late.
        for (int n = 0; n < 20 || !stop.load(); ++n) {
            AudioNoteRequest r;
            r.dueTick = f.clock.EngineTick();
            r.pitch = 50 + n % 20;
            r.velocity = 90;
            r.length = 40;
            r.owner = n;
            chords->ReceiveAudioNoteRequest(&r);
            std::this_thread::yield();
        }
    });
    // The GUI thread changes the voice count, at least a few times, also when a busy
    // machine runs the MIDI-in thread first.
    for (int i = 0; i < 20 || !midiDone.load(); ++i) {
        chords->Rules->SetVoiceCount(3 + i % 4);
        std::this_thread::yield();
    }
    midiIn.join();
    stop.store(true);
    slow.join();

    std::lock_guard lock(sink->mutex);
    EXPECT_GT(sink->starts.size(), static_cast<size_t>(kNotes));
    EXPECT_GT(sink->requests, 0);
    for (const auto& [key, count] : sink->starts)
        EXPECT_EQ(sink->ends[key], count) << key.first << " " << key.second;
    EXPECT_EQ(sink->ends.size(), sink->starts.size());
    f.notifier.Drain([](const Notification&) {});
}

}  // namespace
}  // namespace zelvo::test
#endif
