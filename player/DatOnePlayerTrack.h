#pragma once
// One track of a Player: the settings that shape what it plays, its LINES algorithm, its
// chord rules, its 59 real-time parameters with a value table each (from its first use on),
// three Mode presets and its links (the track it follows, its individual outputs).
//
// Threads: the GUI thread builds, copies, edits and destroys a track; the slow thread
// ticks it (LINES, emission); the thread that delivers a controller (MIDI-in) writes remote
// values. Every word more than one thread touches is a relaxed atomic (`Relaxed`); the
// compound assignments are for the slow thread's own state words (TrackSlowState) only.
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "MeterFahrplan.h"
#include "MidiChannelMessage.h"
#include "MidiModul.h"
#include "Relaxed.h"
#include "StableId.h"
#include "TrackParameters.h"

namespace zelvo {

// The upper bound of a stored track word that any non-negative value may take.
inline constexpr int32_t kAnyInt = std::numeric_limits<int32_t>::max();

class DatPlayer;
class DatLines;
class TrackEmission;
class TrackPhrasing;
class AReceiveParameter;
class PlayerReceiveParameter;
class Table;
class TrackPanelView;

inline constexpr int kTrackParameterTables = 70;
inline constexpr int kModePresets = 3;
inline constexpr int kModePresetWords = 61;
inline constexpr int kModeRemoteSlots = 200;
inline constexpr int kRecentPitches = 30;

// The three level meters of a track's or chord voice's panel row, in the panel's order.
enum TrackMeterKind : uint32_t { kTrackMidiMeter = 0, kTrackPbMeter = 1, kTrackAudioMeter = 2 };
// The track's own three meters, then three per chord voice.
inline constexpr size_t kTrackMeters = 3 * (1 + kMaxChordVoices);
static_assert(kTrackMeters <= kTrackMeterBlock, "a track's meters fit its block of meter slots");

// {uses an individual output, its number (1-based)}.
struct IndivOutput {
    TrackWord on;
    TrackWord number;
};

// {on, channel, controller, value} of one LINES info send.
struct AlgorithmInfoRecord {
    TrackWord on{0};
    TrackWord channel{1};
    TrackWord controller{1};
    TrackWord value{64};
};

// One preset parameter value and whether it was under real-time control.
struct ModeRemoteValue {
    TrackWord value;
    TrackWord remote;
};

// The settings of a track: the GUI thread and controllers (their delivering thread) write
// them, presets and save records keep them, the engine threads read them. Each is a word of
// its own, applied one by one; the parameter table says which word a parameter drives.
struct TrackSettings {
    TrackWord PitchRegister{0};
    TrackWord QuickComment{0};
    TrackWord MaxPhraseLength{0}, MinPhraseLength{0};  // ms
    TrackWord Resting{1};
    TrackWord MinRest{1000}, MaxRest{3000};  // ms
    TrackWord PlaySpeed{100};
    std::array<TrackWord, 2> UnreadWords{100, 100};  // presets and save records keep them
    TrackWord MoreLess{100};
    TrackWord KeepOrnamentVelocity{1}, KeepOrnamentPitch{0}, EvenOrnaments{0};
    TrackWord MoveNotes{0};
    TrackWord Legato{100};
    TrackWord Transpose{0};
    TrackWord VelocityPercent{100};
    TrackWord UnreadWord{0};  // save records keep it
    TrackWord StartStop{1};
    TrackWord WaitContinue{0};
    TrackWord Freeze{0};
    std::array<TrackWord, 3> ModeButtons{};
    TrackWord MidiOn{1}, MidiChannel{1};
    TrackWord PbOn{0}, CurveController{2};
    TrackWord AudioOn{1};
    TrackWord AudioPanning{0}, AudioPitchClean{0};
    TrackWord SampleIndex{-1};
    TrackWord UseOriginalSample{0};
    TrackWord Mute{0};
    TrackWord ChordsOn{0};
    TrackWord OneByOneMuteOrder{0}, OneByOneMute{0};
    TrackWord HeldPriority{-1};
    std::array<TrackWord, 5> ChordPriorities{64, 64, 64, 64, 64};
    TrackWord ParallelRests{1}, CutoffPhrase{0}, FollowStop{0};
    TrackWord PanelExpanded{1}, ChordAreaShown{0}, AlgorithmEditorOpen{1};
    IndivOutput IndivMidi, IndivPb, IndivAudio;
    TrackWord PlayMelodyNotes{1}, PlayChordTop{1}, PlayChordMiddle{1}, PlayChordBass{1};
    TrackWord NumberOfUsedPhrases{3}, PhraseRepeatChance{30};
    TrackWord MaxPhraseNotes{50}, MaxPhraseTime{10000}, MinPhraseTime{500};
    TrackWord PhraseChords{1};  // 0 "must not", 1 "may", 2 "must"
    std::array<AlgorithmInfoRecord, 3> AlgorithmInfo;
    std::array<std::array<TrackWord, kModePresetWords>, kModePresets> ModePresets{};
    std::array<std::array<ModeRemoteValue, kModeRemoteSlots>, kModePresets> ModeRemoteValues{};
    TrackWord CurrentMode{0};
    // The followed track of each preset, so a recall finds it moved (not in the saved words).
    // A controller's recall reads them while the editor stores a preset.
    std::array<Relaxed<StableId>, kModePresets> ModeFollowedIds{};
};

// The state of a track's walk and emission: only the slow thread writes it while the track
// is in the tick list (the GUI thread before it is listed); other threads at most read it.
struct TrackSlowState {
    RememberedNoteRef CachedSample;
    TrackWord SkipEmission{0};
    TrackWord PhraseStartTick{0};
    std::array<TrackWord, kRecentPitches> RecentPitches{};
    TrackWord RegisterShift{0};
    TrackWord LastNoteId{-1};  // -1 until a note was sent
    TrackWord EventCounter{0};
    TrackWord Holding{0};  // a hold request reads it
    TrackWord LegatoLength{0};
    CandidateRow ChordPitches;
    MidiChannelMessage ChordEvent;
};

// A Player's track (Dat = engine object, One Player Track).
class DatOnePlayerTrack : public VoiceCountKeeper, public TrackSettings, public TrackSlowState {
public:
    // GUI thread. `source`: the track to copy, or null for a new one.
    DatOnePlayerTrack(DatPlayer& player, const DatOnePlayerTrack* source);
    ~DatOnePlayerTrack() override;
    DatOnePlayerTrack(const DatOnePlayerTrack&) = delete;
    DatOnePlayerTrack& operator=(const DatOnePlayerTrack&) = delete;

    // Names the track to events and look-ups; a deleted track's id resolves to none.
    StableId Id() const { return id_; }

    // One pass of the track's algorithm (limit -1). Slow thread.
    void Tick();

    // Parameters, copying, presets and chord priorities. GUI thread, except AskMode, which
    // a controller also runs on the thread that delivers it, RecallMode (the slow thread) and
    // SetChordPriority (also a controller's).
    void CreateRemoteParameters();
    // Builds the value tables of the track's and its chord voices' parameters, once: a track
    // holds them from its first use on (its panel shown, its record read, a copy of a track
    // that has them, a parameter switched to real-time control), so a track never used, such
    // as one a damaged count filled with defaults, costs none. Until then a parameter's table
    // is null and the table it starts with is the store's (StartingTable). GUI thread.
    void UseParameterTables();
    bool HasParameterTables() const { return tablesBuilt_; }
    // The table parameter i of chord voice `voice` (-1: of the track) starts with: the
    // store's of its name; null for the identity. GUI thread.
    const Table* StartingTable(int voice, size_t i) const;
    // Whether p is one of the track's or its chord voices' parameters. GUI thread.
    bool HoldsParameter(const AReceiveParameter* p) const;
    void CopySettings(const DatOnePlayerTrack& source);
    void CopyRemoteParameters(const DatOnePlayerTrack& source);
    void StoreMode(int32_t n);
    // A Mode button or controller only asks for preset n: the Player's next slow tick
    // recalls it (AdoptPendingMode), so no other thread writes the words a recall writes.
    void AskMode(int32_t n);
    // The Mode shown chosen: the one asked for until it is recalled, else the current one.
    int32_t ChosenMode() const;
    // Slow thread, first in its tick: the Mode asked for is recalled and becomes current,
    // and its parameter is marked changed for the refresh. True when one was.
    bool AdoptPendingMode();
    // The track panel's follow choice and chords switch only ask too: the Player's next slow
    // tick adopts them (AdoptPanelRequests), so the words the walk and the emission read
    // change between passes, never during one. GUI thread. A follow choice goes through
    // DatPlayer::AskFollow; `leader` none asks for an independent track.
    void AskFollow(const DatOnePlayerTrack* leader);
    void AskChords(bool on);
    // What the panel shows until the tick adopts it: the leader and the chords switch asked
    // for, else those in effect. GUI thread.
    DatOnePlayerTrack* ChosenLeader() const;
    bool ChordsChosen() const;
    // Slow thread, first in its tick: the chords switch asked for becomes ChordsOn; the
    // leader asked for is followed when it is still listed and closes no ring of followers;
    // an independent track restarts its timing from the engine's tick.
    void AdoptPanelRequests();
    // The values and assignments of preset n (registrations made on an engine thread are
    // posted). The slow thread, or the GUI thread while no tick runs.
    void RecallMode(int32_t n);
    void ApplyModeFully(int32_t n);
    static void RestoreModesFromMirror(DatOnePlayerTrack& track, int32_t unused, int32_t n);
    void SetChordPriority(int32_t k, int32_t value);
    // After "Play Speed" became `speed`, from the editor or a controller: below 20 % either
    // way the walk all but stops, so the sounding note ends one second later unless the track
    // emits another first. Any thread.
    void PlaySpeedChanged(int32_t speed);
    // A new chord voice count (1..20); the voices carried over keep their parameters. GUI
    // thread. The player editor's rule also deletes the individual outputs that no voice
    // keeps and captions the kept ones anew for their voices' letters.
    void SetVoiceCount(int32_t count, VoiceCarryRule rule = kCarryKeepWindows) override;
    // Each individual output of a chord voice captioned with the voice's letter, "-", the
    // track's name and what it carries. GUI thread.
    void RecaptionVoiceOutputs();
    // Clamps the words of preset n to their fields' ranges (a preset read from a file). GUI thread.
    void ClampModePreset(int32_t n);
    // The chord rules' five weights from the five priorities.
    void ApplyPriorityWeights();
    // True when following `leader` would close a ring of followers.
    bool WouldFollowInCycle(const DatOnePlayerTrack* leader) const;
    // The level meters of the track's panel (voice -1) and of its chord voices' rows: the
    // emission queues them under their slots of the Player while its editor is open, and the
    // editor's meters attach to those slots. The request: engine threads; the slot: any thread.
    MeterRequest& PanelMeter(int voice, TrackMeterKind kind);
    uint32_t MeterSlot(int voice, TrackMeterKind kind) const;
    // Names the track's block of meter slots; the Player gives it to no other track until
    // kTrackMeterKeys more tracks were made.
    const uint32_t MeterKey;

    // --- the rest of the record: its name and place, its links and parts, and the words the
    // slow thread shares with requests (defaults as the constructor writes them) ---
    TrackPanelView* Panel = nullptr;  // the editor's track panel; GUI thread
    std::string Name;                 // GUI thread
    TrackWord Number;                 // 1-based
    TrackWord Index;                  // position in the player's list
    std::string InfoText;             // GUI thread
    TrackWord Solo{0};                // the Player's solo rule
    TrackWord NextEventTick{0};       // the walk's, and a restart's
    // The emission's; presets and save records keep them too.
    TrackWord RecentPitchIndex{0};
    TrackWord LastSampleIndex{-1};
    TrackWord WaitState{0};       // the walk's, and a hold request's
    TrackWord StopDeadline{0};    // the emission's, and a slow play speed's (any thread)
    TrackWord PendingRelease{0};  // "Cont." released: the slow tick ends the hold
    std::unique_ptr<AkkordProduktionsRegeln> Rules;
    std::atomic<DatOnePlayerTrack*> Followed{nullptr};
    // GUI thread builds them; engine threads reach them through the receiver table. The
    // tables stay null until UseParameterTables.
    std::vector<std::unique_ptr<PlayerReceiveParameter>> Parameters;
    std::array<std::unique_ptr<Table>, kTrackParameterTables> ParameterTables;
    DatPlayer& Player;
    std::unique_ptr<DatLines> Algorithm;
    std::unique_ptr<TrackPhrasing> Phrasing;  // the phrasing and variation rules
    std::unique_ptr<TrackEmission> Emission;  // note emission and the sample look-ups
    TrackWord PendingMode{-1};                // a Mode asked for: the slow tick recalls it
    // The leader asked for by id (kAskedIndependent: none), 0 when nothing is asked.
    Relaxed<StableId> PendingFollow{0};
    static constexpr StableId kAskedIndependent = ~StableId{0};
    TrackWord PendingChords{-1};  // the chords switch asked for (0 or 1); -1 when nothing is
    // One block per chord voice, in voice order. GUI thread.
    std::vector<std::unique_ptr<TrackVoiceParameters>> VoiceParameters;

private:
    Relaxed<int32_t>* BoundWord(int i);
    // The preset word w's field and range; null for the words without a field.
    TrackWord* PresetField(int w, int32_t& lo, int32_t& hi);
    void RecallValues(int32_t n);
    void RestoreFollowing(int32_t n);
    // Slow thread: follows `leader` when it is another track of the list the slow thread
    // sees and closes no ring; a leader deleted meanwhile is let go again.
    void FollowIfListed(DatOnePlayerTrack* leader);
    void SetRemoteOn(PlayerReceiveParameter& p, bool on);
    std::unique_ptr<TrackVoiceParameters> MakeVoiceParameters(size_t v);
    void BindVoiceWords();
    void BindParameterTables();
    void BindVoiceTables(TrackVoiceParameters& block);
    void LeaveRemote(PlayerReceiveParameter* p);
    // Out of real-time control, then freed after a grace period.
    void FreeParameter(std::unique_ptr<PlayerReceiveParameter> p, std::unique_ptr<Table> t);
    const StableId id_ = NewStableId();
    bool tablesBuilt_ = false;                         // see UseParameterTables
    std::array<MeterRequest, kTrackMeters> meters_{};  // see PanelMeter
};

}  // namespace zelvo
