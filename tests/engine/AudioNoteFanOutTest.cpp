#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EineAudioNote.h"
#include "EngineFixture.h"

namespace zelvo::test {
namespace {

// Takes over the notes it gets (and keeps them) or leaves them to the sender; keeps what
// each request looked like when it arrived.
class NoteReceiver : public ProbeModule {
public:
    NoteReceiver(ZelvoEngine& engine, bool takes) : ProbeModule(engine, kTypeOut), takes_(takes) {}
    bool ReceiveAudioNote(EineAudioNote* note) override {
        notes.push_back(note);
        samples.push_back(note->samples);
        if (takes_) kept.emplace_back(note);
        return takes_;
    }
    void ReceiveAudioNoteRequest(AudioNoteRequest* request) override {
        requests.push_back(request);
        pitches.push_back(request->pitch);
        request->pitch = -1;  // a receiver may change its own copy
    }
    std::vector<EineAudioNote*> notes;  // as received; those not kept are gone
    std::vector<std::vector<float>> samples;
    std::vector<std::unique_ptr<EineAudioNote>> kept;
    std::vector<AudioNoteRequest*> requests;
    std::vector<int32_t> pitches;

private:
    bool takes_;
};

EineAudioNote* NewNote() {
    auto* note = new EineAudioNote;
    note->samples = {0.1f, 0.2f, 0.3f};
    note->sampleCount = 3;
    return note;
}

// Each receiver gets a note of its own with the same audio, the last one the note itself;
// whatever no receiver took over is freed once, and nothing is freed twice (the count of
// live notes says so, and the sanitizer would object to a second free). A muted sender
// and one without wires free the note.
TEST(AudioNoteFanOutTest, EachReceiverGetsItsOwnNoteAndWhatNoneTookIsFreedOnce) {
    struct Case {
        const char* name;
        std::vector<bool> takes;
        bool muted;
    };
    const Case cases[] = {
        {"no wires", {}, false},
        {"one receiver that takes it", {true}, false},
        {"three that refuse", {false, false, false}, false},
        {"take, refuse, take", {true, false, true}, false},
        {"refuse, take, refuse", {false, true, false}, false},
        {"muted", {true, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        auto* source = f.Add<ProbeModule>(kTypeThru);
        std::vector<NoteReceiver*> receivers;
        for (const bool takes : c.takes) {
            receivers.push_back(f.Add<NoteReceiver>(takes));
            ASSERT_EQ(f.Wire(source, receivers.back(), kKindAudio, kInputSignal), WireResult::Done);
        }
        source->SetMute(c.muted);
        const int64_t before = EineAudioNote::Alive();
        EineAudioNote* note = NewNote();
        source->SendAudioNote(note);

        int64_t taken = 0;
        for (size_t k = 0; k < receivers.size(); ++k) {
            const NoteReceiver& r = *receivers[k];
            if (c.muted) {
                EXPECT_TRUE(r.notes.empty());
                continue;
            }
            ASSERT_EQ(r.notes.size(), 1u);
            EXPECT_EQ(r.samples[0], (std::vector<float>{0.1f, 0.2f, 0.3f}));
            EXPECT_EQ(r.notes[0] == note, k + 1 == receivers.size());
            taken += static_cast<int64_t>(r.kept.size());
            if (!r.kept.empty()) {
                EXPECT_EQ(r.kept[0]->freeWhenFinished, 1);  // the mixer frees what it took
            }
        }
        EXPECT_EQ(EineAudioNote::Alive(), before + taken);
        for (NoteReceiver* r : receivers) r->kept.clear();
        EXPECT_EQ(EineAudioNote::Alive(), before);
    }
}

// A request reaches every wire of the list it is sent on, in wire order, each receiver but
// the last with its own copy (so one receiver's change never reaches the next); a muted
// sender sends none, and a track output sends only along its own list.
TEST(AudioNoteFanOutTest, RequestsAreCopiedForEveryReceiverButTheLast) {
    for (const bool track : {false, true}) {
        SCOPED_TRACE(track ? "track output 5" : "audio output");
        EngineFixture f;
        auto* source = f.Add<ProbeModule>(kTypeThru);
        std::vector<NoteReceiver*> receivers;
        for (int k = 0; k < 3; ++k) {
            receivers.push_back(f.Add<NoteReceiver>(false));
            const WireResult made = track ? f.Wire(source, receivers.back(), kKindTrackLast, kInputSignal, 5)
                                          : f.Wire(source, receivers.back(), kKindAudio, kInputSignal);
            ASSERT_EQ(made, WireResult::Done);
        }
        AudioNoteRequest request;
        request.pitch = 60;
        const auto send = [&] {
            if (track) {
                source->SendAudioNoteRequestToTrackOutput(&request, 5);
                source->SendAudioNoteRequestToTrackOutput(&request, 4);  // no wires there
            } else {
                source->SendAudioNoteRequest(&request);
            }
        };
        send();
        for (size_t k = 0; k < receivers.size(); ++k) {
            ASSERT_EQ(receivers[k]->requests.size(), 1u);
            EXPECT_EQ(receivers[k]->pitches[0], 60);
            EXPECT_EQ(receivers[k]->requests[0] == &request, k == 2);
        }
        source->SetMute(true);
        send();
        for (NoteReceiver* r : receivers) EXPECT_EQ(r->requests.size(), 1u);
    }
}

}  // namespace
}  // namespace zelvo::test
