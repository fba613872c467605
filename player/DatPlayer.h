#pragma once
// The Player module's engine: an ordered list of tracks (up to 200) that, on the slow
// thread, schedule notes taken from the linked Listener's phrases, and the Quick Comment
// scheduler, which replays the phrase just heard into the musician's rests.
//
// Threads: the GUI thread builds the Player and changes its track list; the slow thread
// ticks the tracks; the thread that delivers a controller (MIDI-in) applies remote values.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "MidiModul.h"
#include "PA_Note.h"
#include "Relaxed.h"
#include "StableId.h"

namespace zelvo {

class DatOnePlayerTrack;
class PhraseSource;
class PlayerView;
class PlayerEditorView;
class PlayerReceiveParameter;
class Table;
class TracksByKey;

inline constexpr int kMaxPlayerTracks = 200;
inline constexpr int kMaxPlayerOutputs = 300;
static_assert(kMeterIndividualFirst + kMaxPlayerOutputs <= kMeterTrackFirst, "every output has a meter id");
// Track meter keys come round again after this many tracks, within the slots they have.
inline constexpr uint32_t kTrackMeterKeys = (0xFFFF'FFFFu - kMeterTrackFirst + 1u) / kTrackMeterBlock;

// What a Player posts to the GUI thread (HandleNotification).
enum PlayerNotification : int {
    kPlayerDeleteTrack = 0,           // delete MarkedTrack
    kPlayerCloseAlgorithmEditor = 1,  // the editor's business
    kPlayerSaveTrack = 2,             // the track files' business
    kPlayerRefreshEditor = 3,         // controls follow remote changes (the editor's business)
    kPlayerApplyRegistrations = 4,    // real-time assignments a controller switched
};

// The voice letter of chord voice v (from 0): "ABCDEFGHIKLMNOPQRSTUVWXYZ" (no J); empty
// from the 26th voice on.
std::string VoiceLetter(int v);

// The text a follower's link list shows once the track it followed was deleted.
inline constexpr char kFollowedTrackDeleted[] = "alte masterspur gelöscht";
// The link list's item of a track that follows none.
inline constexpr char kIndependentTrack[] = "     Independent Track";

// The Player engine object (Dat = engine object of a module).
class DatPlayer : public MidiModul {
public:
    // GUI thread: one track, "Track 1".
    explicit DatPlayer(ZelvoEngine& engine);
    ~DatPlayer() override;

    bool ServesOnSlowThread() const override { return true; }
    // Controllers reach the Player's parameters with their raw value.
    bool TakesRawControllerValues() const override { return true; }
    // The tracks' audio requests leave on the "Audio" output as requests, not blocks.
    int32_t AudioOutputKind() const override { return kKindAudioFromPlayer; }
    // The slow thread: ticks the tracks (TickTracks); the tick argument is not used.
    void SlowTick(int32_t tick) override;
    // The delivering thread (MIDI-in): a controller value for one of the Player's parameters.
    void SetRemoteParameterByTable(int value, int id, int raw, AReceiveParameter* p) override;
    // GUI thread: a value typed into an editor's field of `p`, kept by the same pair rule.
    void TypeParameterValue(PlayerReceiveParameter& p, int32_t value);
    // A min/max pair after `p` took `value`: locked, the partner takes it too; else the
    // partner moves so that the minimum stays <= the maximum. Any thread that sets `p`.
    static void KeepPairRule(const PlayerReceiveParameter& p, int32_t value);
    // GUI thread: a code the Player posted (PlayerNotification).
    void HandleNotification(int code) override;
    // GUI thread: the panel's Active button changed the active flag; an open editor follows.
    void ShowActiveState(bool down) override;
    // GUI thread: the module leaves the engine; an open editor closes first, and its notes
    // still waiting in the output schedule are withdrawn.
    void Unpublishing() override;
    // GUI thread, after the Mute button stored the flag: muted, its waiting notes are
    // withdrawn and its sounding ones end.
    void ShowMuteState(bool down) override;
    // GUI thread: the linked Listener forgets; the notes taken from its memory are withdrawn.
    void LinkedMemoryReplaced() override;
    MeterRequest* IndividualMeter(uint32_t index) override {
        return index < outputMeters_.size() ? &outputMeters_[index] : nullptr;
    }
    // The meter of a track in the list now: a deleted track's queued meter finds nothing.
    MeterRequest* TrackMeter(uint32_t index) override;
    // A new track's DatOnePlayerTrack::MeterKey. GUI thread.
    uint32_t TakeTrackMeterKey();

    // Slow thread: every track's pass and, once a second, the Quick Comment scheduler;
    // nothing while inactive, without a Listener or while the Listener's memory is replaced.
    virtual void TickTracks();
    // Quick Comment: arms replays in the musician's rests and replays the phrase just heard
    // into the track with the most credit. Slow thread.
    void ScheduleMemoryReplay();
    // Replays the melody notes first..last into track `track` (snapshot index) from
    // `startTick` on, transposed and with a drifting tempo, while the track has credit.
    // The notes wait with the Player and are handed to the track as they fall due.
    void ReplayFromMemory(int32_t startTick, int32_t first, int32_t last, PhraseSource& source,
                          int32_t track);
    // The lowest-indexed track with Quick Comment above 0 and the most credit; -1: none.
    int32_t TrackWithMostCredit() const;
    // GUI thread: the "Global Active" parameter and its "PT_Player Global Active" table.
    void CreateGlobalActiveParameter();

    // --- the track list (GUI thread; the editor and the panel call these) ---
    // True when one more track fits; else tells the user the limit.
    bool CanAddTrack();
    // A new track ("Track n") appended; null when the list is full (the user was told).
    DatOnePlayerTrack* AddTrack();
    // A copy of `source` appended; null when the list is full.
    DatOnePlayerTrack* CopyTrack(const DatOnePlayerTrack& source);
    // Appends a track built elsewhere for this Player (a track file); null when full (the
    // track is then freed).
    DatOnePlayerTrack* AppendTrack(std::unique_ptr<DatOnePlayerTrack> track);
    // Deletes a track: its followers lose the link, later tracks move down one place and
    // number; it is freed once the slow thread can no longer hold it.
    void DeleteTrack(DatOnePlayerTrack* track);
    // Moves the track at index `from` to index `to`; the others keep their order.
    void MoveTrack(int32_t from, int32_t to);
    // Index of a track in the list; -1 when it is not there.
    int32_t IndexOfTrack(const DatOnePlayerTrack* track) const;
    // A track panel's follow choice: `track` asks to follow `leader` (none: to be
    // independent) from the next slow tick on (DatOnePlayerTrack::AdoptPanelRequests).
    void AskFollow(DatOnePlayerTrack& track, const DatOnePlayerTrack* leader);
    // The activity-link text a track's panel shows: the link chosen, or that the track it
    // followed was deleted.
    std::string FollowLinkText(const DatOnePlayerTrack& track);
    // The track that notifications 0..2 concern (TZelvoDesktop::MarkedObject); the editor
    // sets it just before it posts.
    DatOnePlayerTrack* MarkedTrack = nullptr;

    // Real-time assignments: registers or unregisters a parameter. Inside a controller's
    // dispatch or a Mode recall the slow tick adopts, the change is posted to the GUI
    // thread, as engine threads walk the lists it would change; elsewhere (GUI thread) it
    // happens at once.
    void SetRemoteRegistration(AReceiveParameter* p, bool on);
    // Marks the calling engine thread as applying values (a controller's, an adopted
    // recall) while it lives: the registrations it asks for are posted.
    class ApplyingRemote {
    public:
        ApplyingRemote();
        ~ApplyingRemote();
        ApplyingRemote(const ApplyingRemote&) = delete;
        ApplyingRemote& operator=(const ApplyingRemote&) = delete;
    };
    // 1 while the player editor is open (the editor sets it): remote changes are then
    // posted for it to show. Any thread reads.
    Relaxed<int32_t> EditorOpen{0};
    // Real-time control editors open on this Player's parameters (GUI thread counts, any
    // thread reads): remote changes are then posted even while the player editor is closed,
    // and the panel has them shown there (notification 3, PlayerView::RemoteValuesChanged).
    Relaxed<int32_t> RemoteEditorsOpen{0};

    // Individual outputs made on the panel so far (the next output's number - 1); GUI thread.
    int32_t IndividualOutputCount = 0;
    // The two hint lines of individual output `number` (from 1); empty past the last.
    std::pair<std::string, std::string> OutputHints(int32_t number) const;
    // Sets OutputNumberCounter from a file, capped at the number of outputs a panel holds.
    void SetOutputNumberCounter(int32_t n);
    // The linked Listener's phrases; null while none is linked. Engine threads, inside
    // their read section (a Listener is freed only after a grace period).
    PhraseSource* Phrases() const;

    // The tracks as the slow thread sees them now, in list order. The slow thread, inside
    // its read section; a track it finds here stays alive until the section ends.
    std::span<DatOnePlayerTrack* const> TickList() const;
    // The same list with the serial it was published under: another list, another serial.
    struct NumberedTrackList {
        std::span<DatOnePlayerTrack* const> tracks;
        uint64_t serial = 0;  // 0: none published
    };
    NumberedTrackList NumberedTickList() const;
    // Slow thread: the places of the tick list whose tracks remember notes on a channel and
    // key (the tracks' note emission keeps it).
    TracksByKey& KeyedTracks() { return *keyedTracks_; }

    // The panel while it exists. GUI thread.
    PlayerView* View = nullptr;
    // The player editor while it is open. GUI thread.
    PlayerEditorView* Editor = nullptr;
    // Individual outputs (GUI thread): each makes one output of a track, or of chord voice
    // `voice` of a track, and writes its number (from 1) to `number`.
    void CreateTrackOutputs(const std::string& trackName, int32_t channel, int32_t controller,
                            int32_t* number);
    void CreateVoiceOutputs(const std::string& trackName, int32_t channel, int32_t controller, int32_t voice,
                            int32_t* number);
    void SetOutputHint(int32_t number, const std::string& text, int32_t first);
    // Individual output `number` (from 1) shows `caption` on the panel.
    void SetOutputCaption(int32_t number, const std::string& caption);
    // Removes individual output `number` (from 1); the track or voice that kept it keeps 0.
    // Every later output moves down one number with its wires, hint and meter, and so does
    // the number its track or chord voice keeps, so the numbers stay without gaps; the
    // panel is told (PlayerView::OutputDeleted). GUI thread.
    void DeleteIndividualOutput(int32_t number);
    // Makes the individual outputs numbered first + 1 .. last, in the order of those numbers
    // (each track in list order: its MIDI, controller and audio outputs, then its voices'),
    // so that numbers with gaps close up; never beyond kMaxPlayerOutputs. Remembers each
    // old number's new one for the wires a room image brings. GUI thread.
    void RemakeIndividualOutputs(int32_t last, int32_t first);
    // The number output `number` of the image last read has now; 0 when it was not remade.
    int32_t RenumberedOutput(int32_t number) const;
    // An individual output's wires follow the output to its new number; the wires of an
    // output that was not remade have no slot (-1).
    int32_t RoomSlotOf(WireListId id, int32_t slot) const override;

    std::string NoteText;  // GUI thread
    // Where ".track" files are saved and opened; the panel sets it. GUI thread.
    std::filesystem::path TrackFilesFolder = "RoomsAndTracks";
    std::string RoomHint;  // GUI thread
    Relaxed<int32_t> NextReplayTick{0};
    static constexpr int32_t kReplayPeriod = 200;  // ticks: the scheduler runs once a second
    // GUI thread: the tracks in display order, TrackCount of them.
    std::array<DatOnePlayerTrack*, kMaxPlayerTracks> Tracks{};
    std::array<std::array<int32_t, 21>, kMaxPlayerTracks> SoloSavedMutes{};  // GUI thread
    // GUI thread: the Solo of a track (voice -1) or of one of its chord voices. On mutes every
    // other track and voice after saving the mutes it found; one solo is on at a time, so one
    // already on is released first and gives its mutes back. Off gives them back.
    void Solo(DatOnePlayerTrack& track, int32_t voice, bool on);
    Relaxed<int32_t> TrackCount{0};
    Relaxed<int32_t> TracksEnabled{0};
    PlayerReceiveParameter* GlobalActive = nullptr;
    Table* GlobalActiveTable = nullptr;
    // Slow thread: the Quick Comment scheduler's state. Basis and credit are indexed by a
    // track's place in TickList() and follow their tracks when the list changes.
    int32_t ReplayGroupStart = 0;
    int32_t ReplayArmed = 0;
    int32_t ReplayPhase = 0;
    std::array<int32_t, kMaxPlayerTracks> ReplayBasis{};
    std::array<int32_t, kMaxPlayerTracks> ReplayCredit{};
    int32_t ReplayGroupCount = 0;
    int32_t OutputNumberCounter = 0;  // GUI thread

protected:
    // Queues a replayed note for its track; a test watches here. Slow thread.
    virtual void EmitReplayedNote(DatOnePlayerTrack& track, const PA_Note& note);

private:
    // The published track list: what the slow thread and the delivering threads walk.
    struct TrackSnapshot {
        std::vector<DatOnePlayerTrack*> tracks;
        uint64_t serial = 0;
    };
    void PublishTracks();  // GUI thread
    // The track's parameters take its number. GUI thread.
    static void NumberParameters(DatOnePlayerTrack& track);
    // Slow thread: moves each track's replay credit and basis to its index in the list now.
    void RekeyReplayArrays(const TrackSnapshot& list);
    bool QuickCommentRemote(const DatOnePlayerTrack& track) const;
    void ApplyRegistrations();  // GUI thread
    void AppendOutput(const std::string& caption, int32_t kind, int32_t* number);

    // Slow thread: hands the track the replayed notes that fall due before the next pass.
    void HandOutReplays(const TrackSnapshot& list, int32_t now);
    // Ends every note of the tracks still waiting in the output schedule or sounding.
    // The GUI thread or the slow thread.
    void WithdrawNotes(std::span<DatOnePlayerTrack* const> tracks);
    // Slow thread: the waiting replays go unplayed (muted, unlinked, memory replaced).
    void DropReplays();

    // How many replayed notes may wait for their tracks (slow thread).
    static constexpr size_t kWaitingReplaysSize = 2000;
    // One replayed note, kept until it falls due, with the track it goes to.
    struct WaitingReplay {
        StableId track = 0;
        PA_Note note;
    };
    std::array<WaitingReplay, kWaitingReplaysSize> waiting_{};
    size_t waitingCount_ = 0;
    // Slow thread: the memory generation the waiting notes come from.
    uint64_t seenGeneration_ = 0;
    // Set on the GUI thread when the Player is muted or its Listener forgets: the slow
    // thread drops the waiting replays at its next pass.
    std::atomic<bool> dropReplays_{false};

    std::atomic<const TrackSnapshot*> published_{nullptr};
    std::unique_ptr<TracksByKey> keyedTracks_;                    // see KeyedTracks
    std::array<MeterRequest, kMaxPlayerOutputs> outputMeters_{};  // see IndividualMeter
    uint32_t nextMeterKey_ = 0;                                   // GUI thread
    uint64_t nextSerial_ = 1;                                     // GUI thread
    // Slow thread: the list the replay arrays are keyed to.
    uint64_t keyedSerial_ = 0;
    std::array<StableId, kMaxPlayerTracks> replayKeys_{};
    int32_t keyedCount_ = 0;
    // Followers whose followed track was deleted (GUI thread).
    std::vector<StableId> lostFollowers_;
    // Registration changes posted from a dispatch: {parameter id, on}.
    std::mutex registrationMutex_;
    std::vector<std::pair<StableId, bool>> pendingRegistrations_;
    std::vector<std::pair<std::string, std::string>> outputHints_;  // GUI thread
    // Old number -> new number of the outputs the last RemakeIndividualOutputs made.
    std::map<int32_t, int32_t> renumbered_;  // GUI thread
    // Slow thread, first in its tick: what the GUI or a controller asked for since (a
    // released hold, a track panel's follow choice or chords switch, a Mode recall).
    void AdoptRequests();
    // Slow thread, before the tracks' passes: once the Player is switched off, muted or its
    // Listener unlinked, the notes its tracks sent end; a track muted since the last pass
    // ends its own.
    void EndNotesOnStop();
    bool sounding_ = false;  // slow thread: the tracks may have notes sounding
    // Slow thread: the list the current pass walks (KeyedList).
    const TrackSnapshot* ticking_ = nullptr;
    const TrackSnapshot* KeyedList();
    // The list a pass walks: the tick's own, or, for a call outside a tick, the published
    // one, taken for the call and let go when it returns. Slow thread.
    class PassList {
    public:
        explicit PassList(DatPlayer& player)
            : player_(player),
              own_(player.ticking_ == nullptr),
              list_(own_ ? player.KeyedList() : player.ticking_) {}
        ~PassList() {
            if (own_) player_.ticking_ = nullptr;
        }
        PassList(const PassList&) = delete;
        PassList& operator=(const PassList&) = delete;
        const TrackSnapshot* get() const { return list_; }

    private:
        DatPlayer& player_;
        const bool own_;
        const TrackSnapshot* const list_;
    };
};

}  // namespace zelvo
