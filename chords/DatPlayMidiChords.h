#pragma once
// The MidiChords module's engine: every played note becomes a chord chosen by its own chord
// rule set, released with the note; "Thru" passes the played event on first. A Player's
// audio requests are answered with one request per chord voice.
//
// Threads: Receive runs on the delivering thread (the MIDI-in thread behind the In
// module), ReceiveAudioNoteRequest on the slow thread (a Player's), the settings change on
// the GUI thread; the rule set guards itself (AkkordProduktionsRegeln.h).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "AkkordProduktionsRegeln.h"
#include "MidiChordsView.h"
#include "MidiModul.h"

namespace zelvo {

// Orders of muting voices one by one.
enum OneByOneOrders : int32_t {
    kInnerFirstTopLast = 0,
    kInnerFirstBassLast = 1,
    kBottomUpTopLast = 2,
    kTopDownBassLast = 3,
};

// Posted after the one-by-one mute bar moved: the editor recolours its voice rows.
inline constexpr int kMidiChordsMutesChanged = 2;

// A played note taken this long after it arrived at the MIDI input gets no chord: a few
// periods late, the input is coming faster than chords are found.
inline constexpr int64_t kLateChordMicros = 50'000;

// The MidiChords engine (Dat = the engine object of a module, Play = it plays chords).
class DatPlayMidiChords : public MidiModul {
public:
    // GUI thread.
    explicit DatPlayMidiChords(ZelvoEngine& engine);
    ~DatPlayMidiChords() override;

    // The delivering thread: a Note-On with velocity above 0 starts a chord, a Note-Off or
    // a Note-On with velocity 0 ends it; in "Thru" the played note goes on first. Every
    // other event leaves once through the data output and starts or ends nothing. A Note-On
    // that waited at the MIDI input longer than kLateChordMicros goes on alone, without a
    // chord (ZelvoEngine::ChordsLeftOut counts it): the input thread has fallen behind.
    void Receive(MidiChannelMessage* event) override;
    void ReceiveAudioNoteRequest(AudioNoteRequest* request) override;
    // GUI thread: the open chords editor follows these.
    void ShowActiveState(bool down) override {
        if (Editor != nullptr) Editor->ShowActive(down);
    }
    void ShowMuteState(bool /*down*/) override {}
    void HandleNotification(int code) override {
        if (code == kMidiChordsMutesChanged && Editor != nullptr) Editor->RecolourVoiceRows();
    }

    // Mutes the voices one by one as `value` (0..127) rises, in `order`. GUI thread.
    void MuteVoicesOneByOne(int32_t value, int32_t order);
    // The voices in the order `order` mutes them; the first `n` entries are used.
    static std::array<int32_t, kMaxChordVoices> OneByOneWalk(int32_t n, int32_t order);

    // Owned; made with the module, never replaced.
    const std::unique_ptr<AkkordProduktionsRegeln> Rules;
    std::atomic<int32_t> OneByOneOrder{kInnerFirstTopLast};  // set by the editor
    // The open chords editor, set by it and cleared when it closes. GUI thread.
    MidiChordsEditorView* Editor = nullptr;

private:
    // "Thru"'s way on: notes through the main output, anything else through the data
    // output; a muted event or an audio note goes nowhere.
    void PassOn(const MidiChannelMessage& event);
};

}  // namespace zelvo
