#include "DatPlayMidiChords.h"

#include "EineAudioNote.h"
#include "NumericHelpers.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

std::unique_ptr<AkkordProduktionsRegeln> MakeRules(MidiModul* owner) {
    ProbeMemory(sizeof(AkkordProduktionsRegeln));
    return std::make_unique<AkkordProduktionsRegeln>(owner, kChordRulesMidiChords, nullptr);
}

}  // namespace

DatPlayMidiChords::DatPlayMidiChords(ZelvoEngine& engine) : MidiModul(engine), Rules(MakeRules(this)) {
    type = kTypeMidiChords;
}

DatPlayMidiChords::~DatPlayMidiChords() = default;

void DatPlayMidiChords::Receive(MidiChannelMessage* event) {
    const bool starts = event->status == kNoteOn && event->data2 > 0;
    // A Note-Off ends its chord whatever release velocity the keyboard gave it.
    const bool ends = event->status == kNoteOff || (event->status == kNoteOn && event->data2 == 0);
    if (!starts && !ends) {
        // A pedal, wheel, bend, pressure or program change is no melody note: its numbers
        // would become chord pitches. It leaves once, as "Thru" sends it, whatever the flag.
        PassOn(*event);
        return;
    }
    const bool thru = active.load(std::memory_order_relaxed) == 0;
    if (thru) PassOn(*event);
    if (ends) {
        Rules->ReleaseChord(event);
    } else if (ZelvoEngine::InputWaitMicros() > kLateChordMicros) {
        // Searching would hold the input thread further behind: the note goes alone, and
        // its Note-Off, finding no chord, follows it as it came.
        if (!thru) PassOn(*event);
        Engine().ChordsLeftOut.fetch_add(1, std::memory_order_relaxed);
    } else {
        Rules->Harmonize(event);
    }
}

void DatPlayMidiChords::PassOn(const MidiChannelMessage& event) {
    if (event.status == -1 || event.status == kAudioNoteStatus) return;
    // A receiver may change what it gets, so it gets a copy.
    MidiChannelMessage played = event;
    if (played.status < kPolyPressure) {
        SendToOutput(&played);
    } else {
        SendToDataOutput(&played);
    }
}

void DatPlayMidiChords::ReceiveAudioNoteRequest(AudioNoteRequest* request) {
    AudioNoteRequest melody = *request;
    if (active.load(std::memory_order_relaxed) == 0 || request->velocity == 0) {
        SendAudioNoteRequest(&melody);
        return;
    }
    MidiChannelMessage event;
    event.dueTick = request->dueTick;
    event.timeMs = request->dueTick * 5;
    event.data1 = request->pitch;
    event.length = request->length;
    event.data2 = request->velocity;
    event.status = kAudioNoteStatus;
    event.sourceTrack = request->sourceTrack;
    event.noteId = request->owner;
    const CandidateRow row = Rules->Harmonize(&event);
    SendAudioNoteRequest(&melody);
    for (int v = 0; v < kCandidateWords && row[v] != kRowEndMark; ++v) {
        if (row[v] == kRowMelodyMark) continue;
        AudioNoteRequest voice = *request;
        voice.pitch = row[v];
        SendAudioNoteRequest(&voice);
    }
}

std::array<int32_t, kMaxChordVoices> DatPlayMidiChords::OneByOneWalk(int32_t n, int32_t order) {
    std::array<int32_t, kMaxChordVoices> walk{};
    n = IClamp(1, kMaxChordVoices, n);
    const bool even = n % 2 == 0;
    if (order == kBottomUpTopLast || order == kTopDownBassLast) {
        for (int32_t k = 0; k < n; ++k)
            walk[static_cast<size_t>(k)] = order == kTopDownBassLast ? k : n - 1 - k;
        return walk;
    }
    // From the middle outward, by offsets growing one each step and changing sign.
    const bool bassLast = order == kInnerFirstBassLast;
    int32_t index = bassLast && even ? n / 2 - 1 : n / 2;
    const bool downFirst = bassLast ? !even : even;
    int32_t sign = downFirst ? -1 : 1;
    for (int32_t k = 0; k < n; ++k) {
        walk[static_cast<size_t>(k)] = IClamp(0, n - 1, index);
        index += sign * (k + 1);
        sign = -sign;
    }
    return walk;
}

void DatPlayMidiChords::MuteVoicesOneByOne(int32_t value, int32_t order) {
    Rules->Edit([&](AkkordProduktionsRegeln& rules) {
        const int32_t n = rules.VoiceCount;
        const int32_t step = 127 / n;
        const auto walk = OneByOneWalk(n, order);
        for (int32_t k = 1; k <= n; ++k)
            rules.Voices[static_cast<size_t>(walk[static_cast<size_t>(k - 1)])].Mute =
                k * step < value ? 1 : 0;
    });
}

}  // namespace zelvo
