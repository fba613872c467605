#pragma once
// The Harmony module: it answers each incoming note with the next chord of a random
// progression in a wandering key (five notes on channel 1) and ends that chord when a note
// ends. The pitch of the incoming note plays no part.
//
// Threads: Receive runs on whichever engine thread delivers (MIDI-in, slow, timer), never
// the audio thread. Every Harmony module's progression and the shared `HarmonyScaleRoot`
// and `HarmonyScaleDegree` are guarded by the one HarmonyLock(), held over a note's
// choosing only: the chord leaves after it is released, so a chord wired back into a
// Harmony module never meets a held lock. The status line goes to the GUI as a copy.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "HarmonyView.h"
#include "MidiModul.h"
#include "PriorityInheritanceMutex.h"

namespace zelvo {

// The notification that hands the status line to the GUI thread.
inline constexpr int kHarmonyShowStatus = 1;
inline constexpr size_t kHarmonyStatusBytes = 200;
// Where the status line stands on the room window.
inline constexpr int32_t kHarmonyStatusX = 0;
inline constexpr int32_t kHarmonyStatusY = 290;
// The line as the room window shows it: the chord, "GR" (Grundton = key root) the key and
// "vorher" (= before) the previous chord.
inline constexpr const char* kHarmonyStatusFormat = "%10s       GR: %10s       vorher: %s            ";

// Shared by every Harmony module and read and written only under HarmonyLock(): the tonic
// pitch class of the scale the current chord is built from (R), and the chord's degree in
// that scale (G). Not stored in rooms.
inline int32_t HarmonyScaleRoot = 0;
inline int32_t HarmonyScaleDegree = 0;
// The one lock over a note's steps, shared by every Harmony module; never the audio thread.
PriorityInheritanceMutex& HarmonyLock();

// A copy of the status line for the GUI: the engine thread never writes what the GUI reads.
struct HarmonyStatusLine {
    std::array<char, kHarmonyStatusBytes> text{};  // zero-terminated
    int32_t x = 0;
    int32_t y = 0;
};

// The Harmony module's engine (Dat = the engine half of a module).
class DatHarmony : public MidiModul {
public:
    // The progression's scales: 0 major, 1 harmonic minor, 2 melodic minor; semitones above
    // the tonic for degrees 0..6, the rest -1.
    static constexpr std::array<std::array<int32_t, 12>, 3> kScales = {{
        {0, 2, 4, 5, 7, 9, 11, -1, -1, -1, -1, -1},
        {0, 2, 3, 5, 7, 8, 11, -1, -1, -1, -1, -1},
        {0, 2, 3, 5, 7, 9, 11, -1, -1, -1, -1, -1},
    }};
    static constexpr std::array<const char*, 12> kNoteNames = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                               "Gb", "G",  "Ab", "A",  "Bb", "B"};
    // Most draws one choice may take; an engine thread never loops without end on draws.
    static constexpr int kMaxDraws = 100;

    // GUI thread.
    explicit DatHarmony(ZelvoEngine& engine);
    ~DatHarmony() override;

    // The delivering thread: a Note-On with velocity above 0 starts the next chord; a
    // Note-Off (whatever its release velocity) or a Note-On with velocity 0 ends the last
    // open one. Anything else (pedal, controllers, bend, pressure) would start or end
    // chords no key stands for; Harmony has no Thru, so it stops here. A Note-On that
    // carries its length (a Player's) gets a chord of that length, which ends by itself.
    void Receive(MidiChannelMessage* event) override;
    // GUI thread: code kHarmonyShowStatus hands the latest status line to the panel.
    void HandleNotification(int code) override;

    // Formats the line (bounded by the status text's size) and posts it to the GUI. Engine
    // thread, under HarmonyLock().
    void ShowStatusText(int32_t x, int32_t y, const char* format, const char* chord, const char* key,
                        const char* previous);
    // The latest status line, copied. Any thread.
    HarmonyStatusLine StatusLine() const;

    // The panel, which draws the status line; set by it while it exists. GUI thread.
    HarmonyView* View = nullptr;
    // The random draw 0..n-1 (Random(0) = 0); the program's one generator unless a test
    // scripts the draws. Set before the module is reached; called under HarmonyLock().
    std::function<uint32_t(uint32_t n)> draw;

    // The progression; under HarmonyLock() (tests set it up before any thread runs).
    int32_t Degree = 0;              // D, the current chord's degree in the key, 0..6
    int32_t LastChordRoot = -1;      // L1, pitch class
    int32_t ChordRootBefore = -1;    // L2, the one before L1
    int32_t Bass = 48;               // B
    std::array<int32_t, 4> Upper{};  // U1 (fifth), U2 (third), U3 (root), U4 (seventh)
    int32_t MinorKey = 0;            // M
    int32_t Seventh = 1;             // the fourth upper voice sounds; nothing changes it
    int32_t KeyChangeChance = 10;    // percent, as all four chances
    int32_t SecondaryDominantChance = 10;
    int32_t SwitchChance = 10;  // major/minor switch
    // P: 0 none, 1 secondary dominant in major, 2 after a major/minor switch, 3 secondary
    // dominant in minor, 4 dominant of the relative major in minor.
    int32_t PendingResolution = 0;
    int32_t ModulationChance = 10;
    int32_t PendingModulation = 0;  // Q
    int32_t Scale = 0;              // S, the scale the current chord is built from, 0..2
    int32_t KeyRoot = 0;            // K, pitch class
    int32_t PreviousKeyRoot = -1;   // K1
    int32_t KeyRootBefore = -1;     // K2
    std::string PreviousChordName;

    // T(s, d): semitones of degree d in scale s.
    static int32_t T(int32_t s, int32_t d) { return kScales[static_cast<size_t>(s)][static_cast<size_t>(d)]; }

private:
    // The chord a note-on chose: the pitches in the order they are sent.
    struct Chord {
        std::array<int32_t, 5> pitches{};
        int count = 0;
    };
    // Steps 1 to 8 of a note-on; returns the chord to send. Under HarmonyLock().
    Chord NextChord();
    // The current chord's pitches in sending order. Under HarmonyLock().
    Chord CurrentChord() const;
    void Send(const Chord& chord, int32_t status, int32_t data2, int32_t length, int32_t noteId);
    // Random(n): a draw 0..n-1 through `draw`; 0 for n = 0.
    uint32_t DrawBelow(uint32_t n);
    // chance(p): a draw of Random(100) above 100 - p.
    bool Chance(int32_t percent);
    // Steps 1 to 6 of a note-on; keyChanged and newChordRoot as the steps leave them.
    bool ChangeKey();
    int32_t DrawMajorDegree();
    int32_t DrawMinorDegree();
    void SwitchMajorMinor(bool keyChanged);
    void SecondaryDominant(bool keyChanged);
    void Modulate(bool keyChanged, int32_t newChordRoot);
    void Voice();

    mutable PriorityInheritanceMutex statusMutex_;  // the status copy only; never the audio thread
    HarmonyStatusLine status_;
    // What a Note-Off ends: the last chord sent open. A chord that carries its length ends
    // by itself, so it is not kept here. Under HarmonyLock().
    Chord releaseChord_;
};

// The name of the sounding chord (B, U1..U3 and, with the seventh flag, U4): "C Maj",
// "Am", "G7", "B dim.", "C +", "C7sus4", with "/" and the bass for an inversion; the
// bass's name alone when no chord is recognised. Under HarmonyLock().
std::string HarmonyChordName(const DatHarmony& module, int32_t seventh);

}  // namespace zelvo
