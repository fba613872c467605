#include "TrackEmission.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Asio_IO_Info.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayMidiChords.h"
#include "DatPlayer.h"
#include "GracePeriod.h"
#include "NumericHelpers.h"
#include "PlayerReceiveParameter.h"
#include "PlayerTrackLookup.h"
#include "Random.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

int32_t EmissionPitch(int64_t pitch) {
    return static_cast<int32_t>(std::clamp<int64_t>(pitch, 0, 127));
}

int32_t MeterSteps(int32_t length) {
    return IClamp(1, 3, length / 20);
}

// The meter a part's level goes to: its individual output's, else the main one. An
// individual way without an output number names no meter (QueueMeter then does nothing).
uint32_t MeterSlotOf(bool individual, int32_t number, MeterSlot main) {
    if (!individual) return main;
    return number >= 1 ? kMeterIndividualFirst + static_cast<uint32_t>(number - 1) : UINT32_MAX;
}

// The memory whose recordings a track's notes ask for: the Listener's own while it records,
// else the one it links to while that is in the engine; null: none. What it gives stays
// valid until the caller's read section ends.
PhraseSource* RecordingSource(PhraseSource* listener) {
    if (listener == nullptr) return nullptr;
    switch (listener->AudioState()) {
        case RecordedAudio::Records:
            return listener;
        case RecordedAudio::Linked:
            return listener->LinkedSource();
        case RecordedAudio::None:
            break;
    }
    return nullptr;
}

}  // namespace

TrackEmission::TrackEmission(DatOnePlayerTrack& track) : Track(track), id_(track.Id()) {
    PlayerTrackLookup::Instance().Register(id_, this);
    // The engine's Out modules find the tracks from before the first one can send.
    InstallPlayerTrackLookup(track.Player.Engine());
}

TrackEmission::~TrackEmission() {
    // Waits for a look-up that is asking this track now.
    PlayerTrackLookup::Instance().Unregister(id_);
    EndSoundingNotes();
}

void TrackEmission::RememberEnd(int32_t noteId, int32_t channel, int32_t key, int32_t start, int32_t end,
                                bool own) {
    // A note that has not ended yet keeps its place while another one has.
    const int32_t now = Track.Player.Engine().Now();
    for (size_t n = 0; n < ends_.size() && ends_[nextEnd_].noteId >= 0 && ends_[nextEnd_].end >= now; ++n)
        nextEnd_ = (nextEnd_ + 1) % ends_.size();
    NoteEnd& e = ends_[nextEnd_];
    const auto slot = static_cast<int>(nextEnd_);
    chains_.Unlink(slot);
    e.noteId = noteId;
    e.end = end;
    e.held = heldNote_.Load();
    e.channel = channel;
    e.key = key;
    e.start = start;
    e.own = own;
    nextEnd_ = (nextEnd_ + 1) % ends_.size();
    const int channelKey = ChannelKeyIndex(channel, key);
    if (noteId < 0 || channelKey < 0) return;
    chains_.Link(slot, channelKey);
    TracksByKey& marks = Track.Player.KeyedTracks();
    if (placeSerial_ == marks.Serial()) marks.Mark(place_, channelKey);
}

void TrackEmission::EndSoundingNotes(bool ownOnly) {
    // A held note would sound for a minute after the track is gone, and nothing could
    // release it any more.
    T2Fahrplan& schedule = Track.Player.Engine().OutputSchedule;
    const int32_t now = Track.Player.Engine().Now();
    for (size_t slot = 0; slot < ends_.size(); ++slot) {
        NoteEnd& e = ends_[slot];
        if (ownOnly && !e.own) continue;
        if (e.noteId >= 0 && e.end >= now) schedule.EndNote(e.noteId);
        e.noteId = -1;
        chains_.Unlink(static_cast<int>(slot));
    }
}

void TrackEmission::OpenNoteIds(std::vector<int32_t>& ids) const {
    const int32_t now = Track.Player.Engine().Now();
    for (const NoteEnd& e : ends_) {
        const int32_t id = e.noteId;
        if (id >= 0 && e.end >= now) ids.push_back(id);
    }
}

void TrackEmission::FollowMute() {
    const int32_t mute = Track.Mute.Load();
    if (mute != 0 && mutedBefore_ == 0) EndSoundingNotes(true);
    mutedBefore_ = mute;
}

bool TrackEmission::WeighEnd(size_t slot, int32_t start, int32_t& length) {
    NoteEnd& e = ends_[slot];
    // Apart in time. An earlier note may end where this one starts (the schedule sends a
    // tick's ends before its starts); this one must end before a later one.
    if (e.start < start ? e.end <= start : e.start > int64_t{start} + length) return true;
    T2Fahrplan& schedule = Track.Player.Engine().OutputSchedule;
    if (e.start < start) {
        schedule.EndNoteAt(e.noteId, start);
        e.end = start;
    } else if (e.start <= int64_t{start} + 1) {
        // Struck together: the note handed out last sounds.
        schedule.EndNote(e.noteId);
        e.noteId = -1;
        chains_.Unlink(static_cast<int>(slot));
        return false;
    } else {
        // A later note on the key is handed out already: this one ends a tick before it.
        length = IMin(length, e.start - start - 1);
    }
    return true;
}

bool TrackEmission::WeighChain(int channelKey, int32_t start, int32_t passed, int32_t& length) {
    for (int slot = chains_.First(channelKey); slot != KeyChains<kRememberedEnds>::kNone;) {
        const int next = chains_.Next(slot);
        const NoteEnd& e = ends_[static_cast<size_t>(slot)];
        // Ended and begun before every note still to come: apart from all of them.
        if (e.end <= passed && e.start < passed)
            chains_.Unlink(slot);
        else
            WeighEnd(static_cast<size_t>(slot), start, length);
        slot = next;
    }
    return chains_.First(channelKey) != KeyChains<kRememberedEnds>::kNone;
}

void TrackEmission::MarkTracks(std::span<DatOnePlayerTrack* const> tracks, uint64_t serial,
                               TracksByKey& marks) {
    marks.Reset(serial);
    for (size_t place = 0; place < tracks.size(); ++place) {
        DatOnePlayerTrack* track = tracks[place];
        if (track == nullptr || track->Emission == nullptr) continue;
        TrackEmission& emission = *track->Emission;
        emission.place_ = static_cast<int>(place);
        emission.placeSerial_ = serial;
        for (size_t slot = 0; slot < kRememberedEnds; ++slot) {
            if (emission.chains_.Linked(static_cast<int>(slot)))
                marks.Mark(emission.place_, emission.chains_.KeyOf(static_cast<int>(slot)));
        }
    }
}

int32_t TrackEmission::MakeRoomForKey(int32_t channel, int32_t key, int32_t start, int32_t length) {
    // A synthesizer releases one voice per Note-Off: a key struck again while it sounds
    // would hang or end early, and the port's Note-Ons and Note-Offs would not pair up.
    // The Player's tracks share the channels, so their notes are weighed together, in the
    // order of the track list and of each track's ring.
    DatPlayer& player = Track.Player;
    const DatPlayer::NumberedTrackList list = player.NumberedTickList();
    TracksByKey& marks = player.KeyedTracks();
    const int channelKey = ChannelKeyIndex(channel, key);
    if (channelKey < 0 || start < marks.Horizon() ||
        list.tracks.size() > static_cast<size_t>(kMaxPlayerTracks))
        return MakeRoomByScan(list.tracks, channel, key, start, length);
    if (marks.Serial() != list.serial) MarkTracks(list.tracks, list.serial, marks);
    const int32_t passed = IMin(player.Engine().Now(), start);
    marks.PassHorizon(passed);
    marks.ForEachPlace(channelKey, [&](int place) {
        const auto at = static_cast<size_t>(place);
        if (at >= list.tracks.size() ||
            !list.tracks[at]->Emission->WeighChain(channelKey, start, passed, length))
            marks.Unmark(place, channelKey);
    });
    if (placeSerial_ != list.serial) WeighChain(channelKey, start, passed, length);
    return IMax(1, length);
}

int32_t TrackEmission::MakeRoomByScan(std::span<DatOnePlayerTrack* const> tracks, int32_t channel,
                                      int32_t key, int32_t start, int32_t length) {
    const auto weigh = [&](TrackEmission& emission) {
        for (size_t slot = 0; slot < kRememberedEnds; ++slot) {
            const NoteEnd& e = emission.ends_[slot];
            if (e.noteId >= 0 && e.key == key && e.channel == channel) emission.WeighEnd(slot, start, length);
        }
    };
    bool listed = false;
    for (DatOnePlayerTrack* other : tracks) {
        if (other == nullptr || other->Emission == nullptr) continue;
        listed = listed || other == &Track;
        weigh(*other->Emission);
    }
    if (!listed) weigh(*this);
    return IMax(1, length);
}

int32_t TrackEmission::MidiDelayTicks(int32_t base) const {
    const Asio_IO_Info* stream = Track.Player.AudioStreamRecord();
    const int32_t duration = stream != nullptr ? stream->bufferDuration.load(std::memory_order_relaxed) : 0;
    return base + 2 * (duration / 5);
}

void TrackEmission::EmitTrackNote(PA_Note r, int32_t offset) {
    DatOnePlayerTrack& t = Track;
    ZelvoEngine& engine = t.Player.Engine();
    if (engine.Now() - r.time > kLateLimit) return;
    // Velocity 0 is no struck note (an empty memory slot reads so): nothing to play.
    if (r.velocity <= 0) return;
    t.CachedSample = {};
    t.StopDeadline = 0;

    int32_t percent = 100 - t.AudioPitchClean;
    if (t.WaitState == 1) {
        percent = 0;
        t.Holding = 1;
        t.WaitState = 0;
        heldEvent_ = r.eventNumber;
        heldOwner_ = t.EventCounter;
        heldNote_ = 1;
    } else if (r.eventNumber >= 0 && r.eventNumber == heldEvent_) {
        // The other notes of a held event (a chord) are held with it.
        heldNote_ = 1;
    } else {
        if (t.Holding != 0) ReleaseContButton();
        t.Holding = 0;
        heldNote_ = 0;
    }
    const int32_t keptPitch = r.pitch;
    const int32_t keptVelocity = r.velocity;
    PhraseSource* source = RecordingSource(t.Player.Phrases());
    const bool hasAudio = source != nullptr;

    if (t.Mute == 0) {
        const bool first = t.RecentPitches[0] == 0;
        const int32_t at = IClamp(0, kRecentPitches - 1, t.RecentPitchIndex);
        t.RecentPitches[static_cast<size_t>(at)] = r.pitch;
        t.RecentPitchIndex = at >= kRecentPitches - 1 ? 0 : at + 1;
        if (first) CorrectPitchRegister();
        r.pitch = EmissionPitch(int64_t{r.pitch} + t.RegisterShift + t.Transpose);
        r.velocity =
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.velocity} * t.VelocityPercent / 100, 0, 127));

        const int32_t hint = r.noChord != 0 ? 0 : static_cast<int32_t>(t.SampleIndex);
        AudioNoteRequest request = MakeRequest(r, t.AudioPanning, percent, hint, source);
        t.WaitState = 0;
        if (t.AudioOn != 0 && hasAudio)
            SendAudioRequest(request, {.individual = t.IndivAudio.on != 0, .number = t.IndivAudio.number},
                             -1);
        if (t.MidiOn != 0 || t.PbOn != 0) {
            t.LastNoteId = engine.OutputSchedule.TakeNoteId();
            SendMidiNote(r, percent, hasAudio);
        }
    }

    if (r.noChord != 0 || t.ChordsOn == 0 || t.Rules == nullptr) return;
    int32_t voiceCount = 0;
    VoiceSettings voices{};
    t.Rules->Inspect([&](const AkkordProduktionsRegeln& rules) {
        voiceCount = IClamp(0, kMaxChordVoices, rules.VoiceCount);
        const size_t n = std::min(static_cast<size_t>(voiceCount), rules.Voices.size());
        std::copy_n(rules.Voices.begin(), n, voices.begin());
    });
    if (voiceCount < 2) return;
    PrepareChord(r.pitch);
    r.pitch = keptPitch;
    for (int v = 0; v < voiceCount; ++v) {
        const int32_t pitch = t.ChordPitches[v];
        if (pitch == kRowEndMark) break;
        if (pitch == kRowMelodyMark) continue;
        PA_Note voiceNote = r;
        voiceNote.velocity = keptVelocity;
        voiceNote.pitch = EmissionPitch(int64_t{pitch} + offset);
        SendVoiceNote(voiceNote, voices[static_cast<size_t>(v)], v, hasAudio, source);
    }
}

void TrackEmission::CorrectPitchRegister() {
    DatOnePlayerTrack& t = Track;
    const int32_t target = t.PitchRegister;
    int64_t sum = 0;
    int32_t count = 0;
    for (const TrackWord& p : t.RecentPitches) {
        if (p == 0) break;
        sum += p;
        ++count;
    }
    if (target <= 0 || count == 0) {
        t.RegisterShift = 0;
        return;
    }
    const auto mean = static_cast<int32_t>(sum / count);
    int32_t best = 0;
    int32_t bestDistance = INT_MAX;
    for (int32_t x = mean % 12; x < 128; x += 12) {
        const int32_t distance = IAbs(x - target);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = x - mean;
        }
    }
    t.RegisterShift = best;
}

void TrackEmission::PrepareChord(int32_t melody) {
    DatOnePlayerTrack& t = Track;
    // Its note id stays -1: the rules keep no record of the chord for a release.
    t.ChordEvent.data1 = melody;
    t.ChordEvent.noteId = -1;
    t.ChordPitches = t.Rules->Harmonize(&t.ChordEvent);
}

AudioNoteRequest TrackEmission::MakeRequest(const PA_Note& r, int32_t pan, int32_t percent, int32_t hint,
                                            PhraseSource* source) const {
    AudioNoteRequest q;
    q.dueTick = r.time + kAudioLead;
    q.pitch = r.pitch;
    q.velocity = r.velocity;
    q.length = r.length;
    // Names the memory whose sound is asked for; a Listener that records these requests
    // links to it. Carried, never read through.
    q.sourceReference = source;
    q.pan = pan;
    q.fadeIn = 1;
    q.fadeOut = 1;
    q.pitchOffset = 0;
    q.percent = percent;
    q.sourceTrack = id_;
    q.memoryIndex = hint;
    q.owner = Track.EventCounter;
    return q;
}

void TrackEmission::QueuePanelMeter(int voice, TrackMeterKind kind, int32_t target, int32_t deadline,
                                    int32_t steps) {
    DatPlayer& player = Track.Player;
    if (player.EditorOpen.Load() == 0) return;
    player.QueueMeter(Track.MeterSlot(voice, kind), Track.PanelMeter(voice, kind), target, deadline, steps);
}

void TrackEmission::SendAudioRequest(AudioNoteRequest& request, const Route& route, int voice) {
    DatPlayer& player = Track.Player;
    const int32_t end = request.dueTick - kAudioLead + request.length;
    const int32_t steps = MeterSteps(request.length);
    player.QueueMeter(MeterSlotOf(route.individual, route.number, kMeterAudioOutput), request.velocity, end,
                      steps);
    QueuePanelMeter(voice, kTrackAudioMeter, request.velocity, end, steps);
    // An individual output without wires gets nothing, and nothing goes elsewhere instead.
    if (!route.individual)
        player.SendAudioNoteRequest(&request);
    else if (route.number >= 1)
        player.SendAudioNoteRequestToTrackOutput(&request, route.number - 1);
}

void TrackEmission::SendMidiNote(const PA_Note& r, int32_t percent, bool curves) {
    DatOnePlayerTrack& t = Track;
    NoteOutput out;
    out.delay = kMidiDelay;
    out.channel = IClamp(1, 16, t.MidiChannel);
    out.midi = t.MidiOn != 0;
    out.curves = t.PbOn != 0 && curves;
    out.controller = t.CurveController;
    out.sampleHint = t.SampleIndex;
    out.midiRoute = {.individual = t.IndivMidi.on != 0, .number = t.IndivMidi.number};
    out.curveRoute = {.individual = t.IndivPb.on != 0, .number = t.IndivPb.number};
    SendNote(r, percent, out);
}

void TrackEmission::SendNote(const PA_Note& note, int32_t percent, const NoteOutput& out) {
    DatPlayer& player = Track.Player;
    if (!out.midi && !out.curves) return;
    // A Note-On of velocity 0 is a Note-Off at the port: with its own end it would make a
    // pair of ends for a key no one struck.
    if (note.velocity <= 0) return;
    PA_Note r = note;
    const int32_t due = r.time + MidiDelayTicks(out.delay);
    if (out.midi) r.length = MakeRoomForKey(out.channel, r.pitch, due, r.length);
    MidiChannelMessage e(due, kNoteOn, out.channel, r.pitch, r.velocity, r.length);
    e.noteId = Track.LastNoteId;
    e.fromPlayerTrack = 1;
    e.sendAsMidi = 0;
    MidiChannelMessage midiPart = e;
    midiPart.sendAsMidi = 1;
    MidiChannelMessage curvePart = e;
    curvePart.markController = out.controller;
    curvePart.sourceTrack = id_;
    curvePart.markDepthPercent = percent;
    curvePart.memoryIndex = out.sampleHint;
    curvePart.replayPitchBendMarks = 1;
    curvePart.replayControllerMarks = 1;
    const int32_t steps = MeterSteps(r.length);
    if (out.midi) {
        player.QueueMeter(MeterSlotOf(out.midiRoute.individual, out.midiRoute.number, kMeterMainOutput),
                          r.velocity, due + r.length, steps);
        QueuePanelMeter(out.voice, kTrackMidiMeter, r.velocity, due + r.length, steps);
    }
    if (out.curves) {
        player.QueueMeter(MeterSlotOf(out.curveRoute.individual, out.curveRoute.number, kMeterMainOutput), 64,
                          due + r.length, steps);
        QueuePanelMeter(out.voice, kTrackPbMeter, 64, due + r.length, steps);
    }

    if (out.midi) RememberEnd(e.noteId, out.channel, r.pitch, due, due + r.length, out.voice < 0);
    const auto send = [&](MidiChannelMessage& event, const Route& route) {
        if (!route.individual)
            player.SendToOutput(&event);
        else if (route.number >= 1)
            player.SendToTrackOutput(&event, route.number - 1);
    };
    const bool together = out.midi && out.curves && out.midiRoute.individual == out.curveRoute.individual &&
                          (!out.midiRoute.individual || out.midiRoute.number == out.curveRoute.number);
    if (together) {
        MidiChannelMessage both = curvePart;
        both.sendAsMidi = 1;
        send(both, out.midiRoute);
        return;
    }
    if (out.midi) send(midiPart, out.midiRoute);
    if (out.curves) send(curvePart, out.curveRoute);
}

void TrackEmission::SendVoiceNote(PA_Note r, const DatenProStimme& voice, int v, bool hasAudio,
                                  PhraseSource* source) {
    DatOnePlayerTrack& t = Track;
    if (voice.Mute != 0) return;
    const int32_t percent = t.Holding != 0 ? 0 : 100 - voice.PitchCleanPercent;
    t.CachedSample = {};
    r.pitch = EmissionPitch(int64_t{r.pitch} + voice.Transpose);
    r.velocity =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.velocity} * voice.VolumePercent / 100, 1, 127));
    ZelvoEngine& engine = t.Player.Engine();
    if (hasAudio) {
        AudioNoteRequest request = MakeRequest(r, voice.AudioPanning, percent, -1, source);
        t.LastNoteId = engine.OutputSchedule.TakeNoteId();
        t.WaitState = 0;
        if (voice.AudioOn != 0) SendVoiceAudio(request, voice, v);
    }
    if (voice.MidiOn != 0 || voice.ControllersOn != 0) {
        t.LastNoteId = engine.OutputSchedule.TakeNoteId();
        SendVoiceMidi(r, voice, v, percent, hasAudio);
    }
}

void TrackEmission::SendVoiceMidi(const PA_Note& r, const DatenProStimme& voice, int v, int32_t percent,
                                  bool curves) {
    NoteOutput out;
    out.voice = v;
    out.delay = kVoiceMidiDelay;
    out.channel = IClamp(1, 16, voice.MidiChannel);
    out.midi = voice.MidiOn != 0;
    out.curves = voice.ControllersOn != 0 && curves;
    out.controller = voice.ControllerNumber;
    out.sampleHint = -1;
    out.midiRoute = {.individual = voice.IndividualMidiOutput != 0, .number = voice.IndividualMidiConnector};
    out.curveRoute = {.individual = voice.IndividualControllerOutput != 0,
                      .number = voice.IndividualControllerConnector};
    SendNote(r, percent, out);
}

void TrackEmission::SendVoiceAudio(AudioNoteRequest& request, const DatenProStimme& voice, int v) {
    SendAudioRequest(
        request, {.individual = voice.IndividualAudioOutput != 0, .number = voice.IndividualAudioConnector},
        v);
}

void TrackEmission::Release(int32_t event) {
    DatOnePlayerTrack& t = Track;
    ZelvoEngine& engine = t.Player.Engine();
    // Before any note was sent there is nothing to end; an id-less Note-Off could end an
    // unrelated note.
    const int32_t id = t.LastNoteId;
    // Ended by its id, and only while it is open: a Note-Off of its own would go out for
    // key 0 once the note had ended.
    if (id >= 0) engine.OutputSchedule.EndNoteAt(id, engine.Now());
    // The held event's other notes and chord voices end with it.
    const int32_t now = engine.Now();
    for (NoteEnd& e : ends_) {
        if (e.held != 0 && e.noteId >= 0 && e.noteId != id && e.end >= now)
            engine.OutputSchedule.EndNote(e.noteId);
        e.held = 0;
    }
    heldEvent_ = -1;
    heldOwner_ = -1;
    heldNote_ = 0;
    t.WaitState = 2;
    // The audio voices of that event end with it. The event counter has moved on past it
    // by now: its voices carry the number the event was emitted with.
    if (event < 0) return;
    if (AudioOutputLink* audio = engine.AudioOutput.load(std::memory_order_acquire))
        audio->ReleaseOwner(event);
}

void TrackEmission::ReleaseContButton() {
    DatOnePlayerTrack& t = Track;
    DatPlayer& player = t.Player;
    if (player.EditorOpen.Load() == 0 || t.WaitContinue.Load() == 0) return;
    // Down, it would ask for a hold no longer there: the next click would do nothing.
    t.WaitContinue = 0;
    // The editor's refresh shows the panels whose parameters are marked.
    const auto cont = static_cast<size_t>(kParamWaitContinue);
    if (cont < t.Parameters.size() && t.Parameters[cont] != nullptr) t.Parameters[cont]->Changed = 1;
    player.PostNotification(kPlayerRefreshEditor);
}

void TrackEmission::StopCheck(const PA_Note& current) {
    DatOnePlayerTrack& t = Track;
    const int32_t deadline = t.StopDeadline;
    if (deadline == 0 || t.Player.Engine().Now() <= deadline) return;
    Release(current.eventNumber);
    t.StopDeadline = 0;
}

void TrackEmission::SetHold(int32_t /*unused*/, bool hold) {
    DatOnePlayerTrack& t = Track;
    if (hold == (t.Holding != 0)) return;
    if (hold)
        t.WaitState = 1;
    else
        t.PendingRelease = 1;  // the notes go out from the slow thread, never from the GUI
}

void TrackEmission::AdoptPendingRelease() {
    if (Track.PendingRelease.Exchange(0) != 0) Release(heldOwner_.Load());
}

void TrackEmission::ApplyOneByOneMute(int32_t percent, int32_t order) {
    DatOnePlayerTrack& t = Track;
    if (t.Rules == nullptr) return;
    percent = IClamp(0, 100, percent);
    order = IClamp(0, 3, order);
    int32_t melodyMute = -1;
    t.Rules->Edit([&](AkkordProduktionsRegeln& rules) {
        const int32_t n = IMin(rules.VoiceCount, static_cast<int32_t>(rules.Voices.size()));
        if (n < 2) return;
        const int32_t step = 100 / (n - 1);
        const auto walk = DatPlayMidiChords::OneByOneWalk(n, order);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t v = walk[static_cast<size_t>(k)];
            const int32_t mute = k * step < percent || percent == 100 ? 1 : 0;
            rules.Voices[static_cast<size_t>(v)].Mute = mute;
            if (v == rules.MelodyVoice) melodyMute = mute;
        }
    });
    if (melodyMute >= 0) t.Mute = melodyMute;
}

int32_t TrackEmission::NextSlot(const PhraseRing& ring, int32_t i) {
    if (i < ring.capacity - 1) return i + 1;
    return ring.wrapped ? 0 : (ring.capacity > 1 ? 1 : -1);
}

bool TrackEmission::FindBestMemorySample(const AudioNoteRequest& request, RememberedNoteAudio& found) {
    DatOnePlayerTrack& t = Track;
    GracePeriod::ReadSection section;
    PhraseSource* listener = t.Player.Phrases();
    if (listener == nullptr || listener->Rebuilding()) return false;
    PhraseSource* source = RecordingSource(listener);
    // A Listener that only links searches the linked memory for the requests made for it.
    if (source != listener && static_cast<const void*>(source) != request.sourceReference) return false;
    if (source == nullptr || source->Rebuilding()) return false;
    const PhraseRing ring = source->Ring();
    if (ring.oldestAudioNote < 0 || ring.capacity <= 0 || ring.oldestAudioNote >= ring.capacity) return false;
    int32_t newest = ring.writeIndex - ring.heldNotes;
    if (newest < 0) newest += ring.capacity;
    const int32_t last = t.LastSampleIndex;
    // The last pick is passed over in four draws of five, unless it is all there is.
    const bool avoidLast = newest != ring.oldestAudioNote && Random::Below(100) < 80;

    int32_t chosen = -1;
    int64_t bestCost = INT64_MAX;
    int32_t i = ring.oldestAudioNote;
    for (int32_t steps = 0; i >= 0 && steps < ring.capacity; ++steps) {
        RememberedNoteWords note;
        const RememberedNoteRef ref = source->NoteRef(i);
        if (ref.generation != ring.generation) return false;  // replaced meanwhile
        if (source->ReadNote(ref, note) && note.hasAudio) {
            if (request.memoryIndex >= 0 && i == request.memoryIndex) {
                chosen = i;
                break;
            }
            if (!(avoidLast && i == last)) {
                const int64_t cost = int64_t{IAbs(note.pitch - request.pitch)} * 50 +
                                     IAbs(note.velocity - request.velocity) +
                                     std::max<int64_t>(0, int64_t{request.length} - note.length);
                if (cost < bestCost) {
                    bestCost = cost;
                    chosen = i;
                }
            }
        }
        if (i == ring.writeIndex) break;
        i = NextSlot(ring, i);
    }
    if (chosen < 0) return false;
    const RememberedNoteRef ref = source->NoteRef(chosen);
    if (!source->ReadNoteAudio(ref, copy_, found)) return false;
    t.LastSampleIndex = chosen;
    t.CachedSample = ref;
    return true;
}

int32_t TrackEmission::FindEventCandidate(PhraseSource& source, const PhraseRing& ring,
                                          const MidiChannelMessage& event) {
    int32_t chosen = -1;
    int32_t bestDistance = INT_MAX;
    int32_t i = ring.oldestAudioNote;
    for (int32_t steps = 0; i >= 0 && steps < ring.capacity; ++steps) {
        RememberedNoteWords note;
        const RememberedNoteRef ref = source.NoteRef(i);
        if (ref.generation != ring.generation) return -1;  // replaced meanwhile
        if (source.ReadNote(ref, note) && note.hasAudio) {
            if (event.memoryIndex >= 0 && i == event.memoryIndex) return i;
            const int32_t distance = note.length <= event.length ? event.length - note.length : 10000;
            if (distance < bestDistance) {
                bestDistance = distance;
                chosen = i;
            }
            // An exact length ends the search unless the hint may still come.
            if (distance == 0 && event.memoryIndex < 0) return chosen;
        }
        if (i == ring.writeIndex) break;
        i = NextSlot(ring, i);
    }
    return chosen;
}

bool TrackEmission::FindMemoryNoteForEvent(const MidiChannelMessage& event, RememberedNoteRef& found) {
    DatOnePlayerTrack& t = Track;
    GracePeriod::ReadSection section;
    PhraseSource* listener = t.Player.Phrases();
    if (listener == nullptr || listener->Rebuilding()) return false;
    PhraseSource* source = RecordingSource(listener);
    if (source == nullptr || source->Rebuilding()) return false;
    // The audio request of the same note came first: its sample's curves go with it.
    const RememberedNoteRef cached = t.CachedSample;
    if (cached.Names() && source->IsCurrent(cached)) {
        found = cached;
        return true;
    }
    const PhraseRing ring = source->Ring();
    if (ring.oldestAudioNote < 0 || ring.capacity <= 0 || ring.oldestAudioNote >= ring.capacity) return false;
    const int32_t chosen = FindEventCandidate(*source, ring, event);
    if (chosen < 0) return false;
    found = source->NoteRef(chosen);
    return true;
}

}  // namespace zelvo
