#pragma once
// A track's note emission: MIDI notes with their recorded curves, audio-note requests and
// chord voices, on the Player's main or the track's individual outputs; and the look-ups
// the Out module makes into the track's Listener memory. Slow thread (the look-ups run on
// the thread that delivers the Player's events, which is the slow thread too).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "DatOnePlayerTrack.h"
#include "EineAudioNote.h"
#include "MidiChannelMessage.h"
#include "NotesByKey.h"
#include "PA_Note.h"
#include "PhraseSource.h"
#include "Relaxed.h"
#include "RememberedNoteLookup.h"
#include "StableId.h"

namespace zelvo {

// Turns a track's scheduled notes into output.
class TrackEmission {
public:
    // GUI thread, from the track's constructor: the track becomes known to the Out
    // modules' look-ups until this is destroyed, and the engine's Out modules are made to
    // ask the tracks (InstallPlayerTrackLookup) unless something else answers them.
    explicit TrackEmission(DatOnePlayerTrack& track);
    // Once no tick can reach the track (its track or Player deleted): its MIDI notes that
    // still wait or sound end now, a held one among them.
    ~TrackEmission();
    TrackEmission(const TrackEmission&) = delete;
    TrackEmission& operator=(const TrackEmission&) = delete;

    // Slow thread (or once no tick can reach the track): every MIDI note the track sent
    // that still waits or sounds ends now; `ownOnly`: the track's own notes, not its chord
    // voices'. When the Player is muted, its Listener forgets, the track is muted or goes.
    void EndSoundingNotes(bool ownOnly = false);
    // Slow thread, before each pass: once "Mute" is set, the track's own notes end (its
    // chord voices play on).
    void FollowMute();

    // Ticks between a note's time and its MIDI Note-On (audio requests go 25 ahead; the
    // MIDI waits for them to pass two audio buffers).
    static constexpr int32_t kMidiDelay = 26;
    static constexpr int32_t kVoiceMidiDelay = 27;
    static constexpr int32_t kAudioLead = 25;
    static constexpr int32_t kLateLimit = 10;
    // The latest MIDI notes whose end is remembered, to end them when the track goes and
    // to keep a key from being struck twice; a replay hands out dozens at once.
    static constexpr size_t kRememberedEnds = 256;

    // Emits one note of an event; `offset` is the note's pitch offset within its event.
    void EmitTrackNote(PA_Note r, int32_t offset);
    // The register shift that brings the mean of the recent pitches nearest "Pitch
    // Register". At every phrase start and for the first note after the ring was empty.
    void CorrectPitchRegister();
    // First step of every algorithm pass: a pending release falls due.
    void StopCheck(const PA_Note& current);
    // The panel's "Cont."/"Wait" button. GUI thread: a release is only asked for here; the
    // slow tick ends the held notes.
    void SetHold(int32_t unused, bool hold);
    // Slow thread, at the start of its tick: a release asked for meanwhile ends the hold.
    void AdoptPendingRelease();
    // Appends the ids of its MIDI notes that may still wait or sound. Any thread: what a
    // pass adds meanwhile may be missed.
    void OpenNoteIds(std::vector<int32_t>& ids) const;
    // Mutes the chord voices one by one. The thread that applies the value.
    void ApplyOneByOneMute(int32_t percent, int32_t order);
    // The Out module's look-ups, on the thread that delivers the Player's events, through
    // PlayerTrackLookup (one look-up at a time). `found` points into this track's copy of
    // the sample: valid until its next look-up, the track itself until the caller's read
    // section ends.
    bool FindBestMemorySample(const AudioNoteRequest& request, RememberedNoteAudio& found);
    bool FindMemoryNoteForEvent(const MidiChannelMessage& event, RememberedNoteRef& found);

    DatOnePlayerTrack& Track;

private:
    // Where an individual output of a track or voice stands: {used, its number from 1}.
    struct Route {
        bool individual = false;
        int32_t number = 0;
    };
    // What the MIDI note of the track or of one voice is sent with.
    struct NoteOutput {
        int voice = -1;  // -1: the track's own note
        int32_t delay = kMidiDelay;
        int32_t channel = 1;
        bool midi = false;
        bool curves = false;
        int32_t controller = 2;
        int32_t sampleHint = -1;
        Route midiRoute, curveRoute;
    };
    // One voice's settings, copied under the chord rules' lock.
    using VoiceSettings = std::array<DatenProStimme, kMaxChordVoices>;

    void PrepareChord(int32_t melody);
    void SendMidiNote(const PA_Note& r, int32_t percent, bool curves);
    void SendAudioRequest(AudioNoteRequest& request, const Route& route, int voice);
    void SendVoiceNote(PA_Note r, const DatenProStimme& voice, int v, bool hasAudio, PhraseSource* source);
    void SendVoiceMidi(const PA_Note& r, const DatenProStimme& voice, int v, int32_t percent, bool curves);
    void SendVoiceAudio(AudioNoteRequest& request, const DatenProStimme& voice, int v);
    // The level on the editor's meter of the track (voice -1) or of chord voice `voice`;
    // nothing while the editor is closed.
    void QueuePanelMeter(int voice, TrackMeterKind kind, int32_t target, int32_t deadline, int32_t steps);
    void SendNote(const PA_Note& r, int32_t percent, const NoteOutput& out);
    AudioNoteRequest MakeRequest(const PA_Note& r, int32_t pan, int32_t percent, int32_t hint,
                                 PhraseSource* source) const;
    // The held note ended with the next event: an open editor's "Cont." comes up (the GUI
    // thread shows it). Slow thread.
    void ReleaseContButton();
    // Ends the sounding note and the held event's notes; the audio voices of `event` (the
    // number its notes were emitted with; -1: none) fade out.
    void Release(int32_t event);
    int32_t MidiDelayTicks(int32_t base) const;
    // The slot the memory walk visits after `i`; -1 past the last slot of a ring that
    // never wrapped and had nowhere to go.
    static int32_t NextSlot(const PhraseRing& ring, int32_t i);
    // The slot of the candidate with audio that fits the event, or -1.
    int32_t FindEventCandidate(PhraseSource& source, const PhraseRing& ring, const MidiChannelMessage& event);

    // Slow thread: a MIDI note went out with this id on `channel` and `key`, due at
    // `start`, ending at `end`; `own`: the track's own note, not a chord voice's.
    void RememberEnd(int32_t noteId, int32_t channel, int32_t key, int32_t start, int32_t end, bool own);
    // Before a new note on `channel` and `key` due at `start`: a note of this Player's
    // tracks on that key that began earlier ends there; one due at the same tick or the
    // next ends now (the new one sounds). Returns the ticks the new note may last before a
    // later one on its key starts (`length` when none does).
    int32_t MakeRoomForKey(int32_t channel, int32_t key, int32_t start, int32_t length);
    // The same over every remembered note of the listed tracks (and this one's when it is
    // not listed): for a note the chains cannot serve.
    int32_t MakeRoomByScan(std::span<DatOnePlayerTrack* const> tracks, int32_t channel, int32_t key,
                           int32_t start, int32_t length);
    // One remembered note weighed against a new note on its key; `length` may shrink.
    // False: the note is no longer remembered.
    bool WeighEnd(size_t slot, int32_t start, int32_t& length);
    // Weighs this track's notes chained under `channelKey`, after letting go those that
    // ended and began before `passed`. False: none is left chained there.
    bool WeighChain(int channelKey, int32_t start, int32_t passed, int32_t& length);
    // The Player's marks made anew for the tick list published under `serial`.
    static void MarkTracks(std::span<DatOnePlayerTrack* const> tracks, uint64_t serial, TracksByKey& marks);

    // The slow thread writes them; "Cont." on the GUI thread reads them too.
    struct NoteEnd {
        Relaxed<int32_t> noteId{-1};
        Relaxed<int32_t> end{0};
        Relaxed<int32_t> held{0};  // a note of the held event: "Cont." ends it
        // Slow thread only.
        int32_t channel = 0;
        int32_t key = -1;
        int32_t start = 0;
        bool own = false;
    };
    std::array<NoteEnd, kRememberedEnds> ends_{};  // a ring
    size_t nextEnd_ = 0;                           // slow thread
    // Slow thread: the remembered notes by channel and key (a note that has ended may be
    // let go), and this track's place in the tick list the Player's marks are for.
    KeyChains<kRememberedEnds> chains_;
    int place_ = -1;
    uint64_t placeSerial_ = UINT64_MAX;
    // The event number of the held event (-1: none) and whether the note being emitted
    // belongs to it.
    int32_t mutedBefore_ = 0;  // slow thread: "Mute" at the last pass
    Relaxed<int32_t> heldEvent_{-1};
    Relaxed<int32_t> heldOwner_{-1};  // the owner its audio requests carried
    Relaxed<int32_t> heldNote_{0};
    const StableId id_;
    RecordedNoteCopy copy_;  // the last sample found; its samples stay until the next search
};

}  // namespace zelvo
