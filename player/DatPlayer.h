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
#include <memory>
#include <span>
#include <string>

#include "MidiModul.h"
#include "Relaxed.h"

namespace zelvo {

class DatOnePlayerTrack;
class PhraseSource;
class PlayerView;
class PlayerReceiveParameter;
class Table;

inline constexpr int kMaxPlayerTracks = 200;
inline constexpr int kMaxPlayerOutputs = 300;

// The Player engine object (Dat = engine object of a module).
class DatPlayer : public MidiModul {
public:
    // GUI thread: one track, "Track 1".
    explicit DatPlayer(ZelvoEngine& engine);
    ~DatPlayer() override;

    bool ServesOnSlowThread() const override { return true; }
    // The linked Listener's phrases; null while none is linked. Engine threads, inside
    // their read section (a Listener is freed only after a grace period).
    PhraseSource* Phrases() const;

    // The tracks as the slow thread sees them now, in list order. The slow thread, inside
    // its read section; a track it finds here stays alive until the section ends.
    std::span<DatOnePlayerTrack* const> TickList() const;

    // The panel while it exists. GUI thread.
    PlayerView* View = nullptr;
    // Individual outputs (GUI thread): each makes one output of a track, or of chord voice
    // `voice` of a track, and writes its number (from 1) to `number`.
    void CreateTrackOutputs(const std::string& trackName, int32_t channel, int32_t controller,
                            int32_t* number);
    void CreateVoiceOutputs(const std::string& trackName, int32_t channel, int32_t controller, int32_t voice,
                            int32_t* number);
    void SetOutputHint(int32_t number, const std::string& text, int32_t first);

    std::string NoteText;  // GUI thread
    std::string RoomHint;  // GUI thread
    Relaxed<int32_t> NextReplayTick{0};
    // GUI thread: the tracks in display order, TrackCount of them.
    std::array<DatOnePlayerTrack*, kMaxPlayerTracks> Tracks{};
    std::array<std::array<int32_t, 21>, kMaxPlayerTracks> SoloSavedMutes{};  // GUI thread
    Relaxed<int32_t> TrackCount{0};
    Relaxed<int32_t> TracksEnabled{0};
    PlayerReceiveParameter* GlobalActive = nullptr;
    Table* GlobalActiveTable = nullptr;
    // Slow thread: the Quick Comment scheduler's state.
    int32_t ReplayGroupStart = 0;
    int32_t ReplayArmed = 0;
    int32_t ReplayPhase = 0;
    std::array<int32_t, kMaxPlayerTracks> ReplayBasis{};
    std::array<int32_t, kMaxPlayerTracks> ReplayCredit{};
    int32_t ReplayGroupCount = 0;
    int32_t OutputNumberCounter = 0;  // GUI thread
};

}  // namespace zelvo
