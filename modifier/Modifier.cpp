/*
 * Sets up the event transformer and carries audio notes through it, both as requests and as
 * streamed sample chunks. Each MIDI event, and each request, is wrapped in a pass that works
 * directly on that event, so whatever the pass changed is read back from it afterwards. A streamed
 * note is settled once, by its first chunk: pitch target, length target, gain and percent stay in
 * members that the later chunks reuse. Chunks then go through gain, pitch shifter and stretcher in
 * that order. The note guard must be taken by the first chunk and given back by the last, because
 * those members hold one note at a time.
 */
#include "Modifier.h"

#include <algorithm>
#include <cmath>

#include "AudioStretchShift.h"
#include "BeatGrid.h"
#include "NumericHelpers.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

// Relaxed order makes a single field's read whole but orders nothing between fields, so pointers
// such as the linked clock use acquire loads instead.
int32_t Modifier::Get(const int32_t& field) {
    return std::atomic_ref<const int32_t>(field).load(kRelaxed);
}
void Modifier::Put(int32_t& field, int32_t value) {
    std::atomic_ref<int32_t>(field).store(value, kRelaxed);
}
double Modifier::GetD(const double& field) {
    return std::atomic_ref<const double>(field).load(kRelaxed);
}
void Modifier::PutD(double& field, double value) {
    std::atomic_ref<double>(field).store(value, kRelaxed);
}

Modifier::Modifier(ZelvoEngine& engine, bool withPanel)
    : MidiModul(engine), withPanel_(withPanel), random_(std::random_device{}()) {
    type = kTypeModifier;
    for (int s = 0; s < kModifierSlots; ++s) {
        EinModifierParameter& p = Slots[static_cast<size_t>(s)];
        p.SlotIndex = s;
        // The record's default of 64 would be a huge step for slots 4 and 7, whose set value is a
        // difference between two notes.
        if (s == 4 || s == 5 || s == 7) p.SetValue = 1;
        if (s == 14) {
            p.SetValue = 0;
            p.RandomMin = 0;
            p.RandomMax = 0;
        }
        // 100 percent is the neutral depth, as 0 is the neutral detune of slot 14.
        if (s == 15) p.SetValue = 100;
    }
    const int32_t rate = engine.SampleRate.load(kRelaxed);
    pitchShifter_ = std::make_unique<AudioStretchShift>(rate, engine.Settings.PitchbendRange);
    stretcher_ = std::make_unique<AudioStretchShift>(rate, engine.Settings.PitchbendRange);
    CreateRemoteParameters();
    // Until this is answered the table pointers are null and table steps work as the identity.
    if (withPanel_) PostNotification(kNoticeBindTables);
}

Modifier::~Modifier() = default;

void Modifier::ShowActiveState(bool down) {
    if (Switches != nullptr) Switches->ShowSwitch(0, down);
}

void Modifier::ShowMuteState(bool down) {
    if (Switches != nullptr) Switches->ShowSwitch(1, down);
}

void Modifier::PrepareAudioStream(const AudioStreamFormat& format) {
    MidiModul::PrepareAudioStream(format);
    // A format without a positive rate leaves both shapers at the rate they had.
    if (format.sampleRate > 0) {
        pitchShifter_->SetSampleRate(format.sampleRate);
        stretcher_->SetSampleRate(format.sampleRate);
    }
}

void Modifier::Seed(uint32_t seed) {
    // Passes draw from the generator under the same lock, so reseeding cannot fall into the middle
    // of a draw.
    std::lock_guard lock(receiveLock_);
    random_.seed(seed);
}

// Null when nothing is wired and also when the wired module is not a BeatGrid.
const BeatGrid* Modifier::LinkedClock() const {
    // Read by what is wired now: a deleted or rewired clock is never reached.
    return dynamic_cast<const BeatGrid*>(linkedMetronome.load(std::memory_order_acquire));
}

// Gives 0 midway between two grid points and rises to about 127 at either of them. With points at
// 0 and 96, half is 48, so a due tick of 48 gives 0, and 24 or 72 gives 63. A tick outside the
// pair is held at 127.
int32_t Modifier::QuantizeDistanceOf(const BeatGrid* clock, int grid, int32_t dueTick) {
    if (clock == nullptr || !clock->GridRunning() || grid < 0 || grid >= kModifierGrids) return -1;
    const int64_t next = clock->NextGridPoint(grid);
    const int64_t previous = clock->PreviousGridPoint(grid);
    const int64_t half = (next - previous) / 2;
    if (half <= 0) return 0;  // one point, or a pair torn between two clock ticks
    const int64_t middle = previous + half;
    const float divisor = static_cast<float>(half) / 127.0f;
    const double distance = std::trunc(static_cast<double>(std::llabs(middle - dueTick)) / divisor);
    return static_cast<int32_t>(std::clamp(distance, 0.0, 127.0));
}

void Modifier::RestartIntervals() {
    Put(memory_.LastNoteEnd, Get(memory_.LastNoteEnd) - 2 * Get(RestThreshold));
}

void Modifier::Receive(MidiChannelMessage* event) {
    if (event == nullptr) return;
    ModifierPass pass(*event);
    // RunPass has released the lock by the time the event is sent, so a wiring loop may enter
    // Receive again.
    if (RunPass(pass)) SendToOutput(event);
}

void Modifier::ReceiveControl(MidiChannelMessage* event) {
    MidiModul::ReceiveControl(event);
    if (event->status != kController || event->data1 != 6) return;
    lastController6.store(event->data2, kRelaxed);
    if (withPanel_) PostNotification(kNoticeRefreshEditor);
}

// --- audio notes ---

void Modifier::ReceiveAudioNoteRequest(AudioNoteRequest* r) {
    if (r == nullptr) return;
    MidiChannelMessage e;
    e.dueTick = r->dueTick;
    // One tick is 5 ms here and in the length conversions below.
    e.timeMs = SaturatedInt32(int64_t{r->dueTick} * 5);
    e.data1 = r->pitch;
    e.length = r->length;
    e.data2 = r->velocity;
    e.channel = 1;
    e.status = kAudioNoteStatus;
    // An event of its own, not a track's note: the input meter shows it as any status above
    // a Note-On; the source only names the track whose curves it may carry.
    e.sourceTrack = r->sourceTrack;
    ModifierPass pass(e);
    RunPass(pass);
    // Offsets add up and percents multiply, so several Modifiers in a row combine: 200 percent
    // followed by 50 gives 100.
    r->pitchOffset = SaturatedInt32(int64_t{r->pitchOffset} + pass.Detune);
    r->percent = SaturatedInt32(int64_t{r->percent} * pass.PitchRangePercent / 100);
    r->dueTick = e.dueTick;
    r->pitch = e.data1;
    r->length = e.length;
    r->velocity = e.data2;
    // The status decides, not RunPass's answer: a pass that changed it ends the request here.
    if (e.status == kAudioNoteStatus) SendAudioNoteRequest(r);
}

float* Modifier::ProcessAudioNoteChunk(MidiModul* /*caller*/, EineAudioNote* note, float* samples, int& start,
                                       int& count, bool first, bool last) {
    if (note == nullptr || active.load(kRelaxed) == 0) return nullptr;
    // The same-source guard: one note at a time, and never the one in progress again (an
    // audio wiring loop brings it back on the same thread).
    if (first) {
        EineAudioNote* expected = nullptr;
        // On failure the exchange writes the note in progress into `expected`, which tells a
        // returning note from a second one. Each kind is posted once at most.
        if (!noteInProgress_.compare_exchange_strong(expected, note, std::memory_order_acq_rel)) {
            const bool cameBack = expected == note;
            std::atomic<bool>& posted = guardAlertPosted_[cameBack ? 1 : 0];
            if (!posted.exchange(true) && withPanel_)
                PostNotification(cameBack ? kNoticeAudioFeedback : kNoticeSecondAudioNote);
            return nullptr;
        }
    } else if (noteInProgress_.load(std::memory_order_acquire) != note) {
        return nullptr;
    }
    if (first) {
        AudioGain = 1.0f;
        MidiChannelMessage e;  // the note as an event
        e.dueTick = note->start;
        e.timeMs = SaturatedInt32(int64_t{note->start} * 5);
        e.data1 = note->pitch;
        e.length = note->length;
        e.data2 = note->velocity;
        e.channel = 1;
        e.status = kAudioNoteStatus;
        int32_t detune = 0;
        int32_t percent = 100;
        // A note made from a request carries its offset and percent with it, so no further pass is
        // run on it.
        if (note->madeFromRequest != 0) {
            detune = note->pitchOffset;
            percent = note->percent;
            // The Out module's own Modifier knows the recorded note; a module reached by an
            // audio wire does not and keeps the note as it is.
            if (!withPanel_ && note->recordedPitch >= 0) {
                // `e` already holds the requested values, so putting the recorded ones into the
                // note makes the comparisons below yield the shift, stretch and gain from
                // recording to request.
                note->pitch = note->recordedPitch;
                if (note->recordedVelocity >= 0) note->velocity = note->recordedVelocity;
                if (note->recordedLength >= 0) note->length = note->recordedLength;
            }
        } else {
            ModifierPass pass(e);
            RunPass(pass);
            detune = pass.Detune;
            percent = pass.PitchRangePercent;
            // Velocity 0 turns into gain 0 below, so the note's chunks keep flowing but are
            // silent.
            if (e.status == -1) e.data2 = 0;
            if (e.dueTick != note->start) note->start = e.dueTick;
        }
        // Detune or percent alone also calls for the shifter. Pitch 62 with detune 16 becomes 62 *
        // 64 + 16 = 3984.
        AudioTargetPitch = e.data1 == note->pitch && detune == 0 && percent == 100
                               ? -1
                               : SaturatedInt32(int64_t{std::clamp(e.data1, 0, 127)} * 64 + detune);
        AudioTargetLength = e.length == note->length ? -1 : SaturatedInt32(int64_t{e.length} * 5);
        e.data1 = std::clamp(e.data1, 0, 127);
        e.data2 = std::clamp(e.data2, 0, 127);
        // The gain needs the old velocity, so it is taken before the note gets the new one: 80 to
        // 64 gives 0.8.
        if (e.data2 != note->velocity) {
            // A silent recording cannot be scaled to a level: it keeps its gain.
            AudioGain =
                note->velocity > 0 ? static_cast<float>(e.data2) / static_cast<float>(note->velocity) : 1.0f;
            note->velocity = e.data2;
        }
        audioPercent_ = percent;
    }
    if (AudioGain != 1.0f && samples != nullptr)
        for (int i = start; i < start + count; ++i) samples[i] *= AudioGain;
    pitchShifter_->ProcessBlock(*note, AudioTargetPitch, audioPercent_, -1, samples, start, count, first,
                                last);
    // Set before the stretcher runs, since it is handed the same note.
    if (last && AudioTargetPitch >= 0) note->sampleCount = pitchShifter_->OutputCount();
    float* result =
        stretcher_->ProcessBlock(*note, -1, 100, AudioTargetLength, samples, start, count, first, last);
    if (last && AudioTargetLength >= 0) {
        if (stretcher_->NoStretchNeeded() && AudioTargetPitch >= 0)
            note->sampleCount = pitchShifter_->OutputCount();
        else
            note->sampleCount = stretcher_->OutputCount();
    }
    // Must come last: once the guard is free, another note's first chunk may overwrite the shaping
    // members.
    if (last) noteInProgress_.store(nullptr, std::memory_order_release);
    return result;
}

}  // namespace zelvo
