#pragma once
// The kinds of wire, in one table: for each kind the output list it joins, the inputs it
// may reach, the input number the list keeps, what it carries, whether it links the target
// or counts as one of the target's audio sources, why it may be refused, and how room files
// store it. Making, removing, storing, reading and drawing wires all ask this table.
#include <array>
#include <cstdint>

namespace zelvo {

// Output kinds carried by output connectors.
enum OutputKindCode : int32_t {
    kKindNotes = 0,
    kKindControl = 1,
    kKindMetronomeSync = 2,
    kKindListenerSync = 3,
    kKindListenerToPlayer = 7,
    kKindHarmony = 8,
    kKindAudio = 10,
    kKindAudioFromPlayer = 11,
    kKindAudioFromIn = 12,
    kKindTrackFirst = 21,
    kKindTrackLast = 23,
    kKindIndexedBase = 1000,
    kKindByOutputNumberBase = 2000,
};

enum InputNumber : int32_t {
    kInputSignal = 0,
    kInputControl = 1,
    kInputListenerSync = 3,
    kInputListener = 7,
    kInputAudio = 10,
};
// Every input number a wire may end at.
inline constexpr std::array<int32_t, 5> kInputNumbers = {kInputSignal, kInputControl, kInputListenerSync,
                                                         kInputListener, kInputAudio};

inline constexpr int kIndexedLists = 300;
inline constexpr int kIndividualLists = 300;

// A module's output lists (the fields of OutputLists).
enum class WireListId : uint8_t { None, Main, Data, Sync, ListenerToPlayer, Audio, Indexed, Individual };

// The order room files store a module's lists in, and the order they are walked in unless
// a walk needs its own.
inline constexpr std::array kStoredListOrder = {
    WireListId::Main,  WireListId::Data,    WireListId::Sync,      WireListId::ListenerToPlayer,
    WireListId::Audio, WireListId::Indexed, WireListId::Individual};

// Which of the indexed or individual lists a wire of the kind joins.
enum class WireSlot : uint8_t {
    None,              // a single list
    FromKind,          // kind - first code: a Listener parameter output
    FromIndex,         // the index argument: a player track's individual output
    FromOutputNumber,  // every indexed list whose output shows the number kind - first code
};

enum class WireCarries : uint8_t { Nothing, Events, Sync, ListenerToPlayer, Audio, AudioNotes };

// The target's field a wire of the kind sets while it exists.
enum class WireLink : uint8_t { None, Metronome, Listener };

// Whether a wire counts among the target's audio sources, whose blocks it mixes.
enum class AudioSourceCount : uint8_t { No, Yes, IntoAudioInputOnly };

// How room files store the kind's wires.
enum class RoomStore : uint8_t {
    NotStored,       // a room file holding it is refused
    OwnKind,         // under its own code
    AsAudio,         // under kind 10, whatever audio kind made the wire
    AsOutputNumber,  // under 2000 + the number the parameter output shows
};

// What making or removing one wire came to. The three refusals are said to the user by
// the desktop; any other wire that is not made or not there is passed over in silence.
enum class WireResult : uint8_t {
    Done,
    NoWire,
    MetronomeTaken,       // the sync input has its metronome
    PlayerListenerTaken,  // the Player has its Listener
    SyncListenerTaken,    // the metronome-sync input has its Listener
};

inline constexpr int32_t kAnyInput = -1;
inline constexpr int32_t kInputAsMade = -1;

// One row of the table: the kinds first..last.
struct WireKind {
    int32_t first = 0;
    int32_t last = 0;
    WireListId list = WireListId::None;
    WireSlot slot = WireSlot::None;
    std::array<int32_t, 2> inputs{kAnyInput, kAnyInput};  // the inputs it may reach
    int32_t keptInput = kInputAsMade;                     // the input number its list keeps
    WireCarries carries = WireCarries::Events;
    WireLink link = WireLink::None;
    WireResult refusal = WireResult::Done;  // when the target's link is taken already
    AudioSourceCount audioSource = AudioSourceCount::No;
    RoomStore store = RoomStore::OwnKind;

    constexpr bool Accepts(int32_t input) const {
        return inputs[0] == kAnyInput || input == inputs[0] || input == inputs[1];
    }
    constexpr int32_t KeptInput(int32_t input) const { return keptInput == kInputAsMade ? input : keptInput; }
    // A plain audio wire counts only into the audio input: made into the signal input it
    // never counted, and a red wire that ends at the control input did not count it either.
    constexpr bool CountsAudioSource(int32_t input) const {
        return audioSource == AudioSourceCount::Yes ||
               (audioSource == AudioSourceCount::IntoAudioInputOnly && input == kInputAudio);
    }
};

inline constexpr std::array kWireKinds = {
    WireKind{.first = kKindNotes, .last = kKindNotes, .list = WireListId::Main},
    WireKind{.first = kKindControl, .last = kKindControl, .list = WireListId::Data},
    WireKind{.first = kKindMetronomeSync,
             .last = kKindMetronomeSync,
             .list = WireListId::Sync,
             .inputs = {kInputControl, kInputControl},
             .keptInput = kInputControl,
             .carries = WireCarries::Sync,
             .link = WireLink::Metronome,
             .refusal = WireResult::MetronomeTaken},
    // Made into input 3 or 1, kept as input 1.
    WireKind{.first = kKindListenerSync,
             .last = kKindListenerSync,
             .list = WireListId::Sync,
             .inputs = {kInputListenerSync, kInputControl},
             .keptInput = kInputControl,
             .carries = WireCarries::Sync,
             .link = WireLink::Listener,
             .refusal = WireResult::SyncListenerTaken},
    WireKind{.first = kKindListenerToPlayer,
             .last = kKindListenerToPlayer,
             .list = WireListId::ListenerToPlayer,
             .inputs = {kInputListener, kInputListener},
             .keptInput = kInputListener,
             .carries = WireCarries::ListenerToPlayer,
             .link = WireLink::Listener,
             .refusal = WireResult::PlayerListenerTaken},
    // A Listener's harmony output makes no wire.
    WireKind{.first = kKindHarmony,
             .last = kKindHarmony,
             .carries = WireCarries::Nothing,
             .store = RoomStore::NotStored},
    WireKind{.first = kKindAudio,
             .last = kKindAudio,
             .list = WireListId::Audio,
             .inputs = {kInputSignal, kInputAudio},
             .keptInput = kInputSignal,
             .carries = WireCarries::Audio,
             .audioSource = AudioSourceCount::IntoAudioInputOnly,
             .store = RoomStore::AsAudio},
    // From a Player, and from an In module or Audio to Midi.
    WireKind{.first = kKindAudioFromPlayer,
             .last = kKindAudioFromIn,
             .list = WireListId::Audio,
             .inputs = {kInputSignal, kInputAudio},
             .keptInput = kInputSignal,
             .carries = WireCarries::Audio,
             .audioSource = AudioSourceCount::Yes,
             .store = RoomStore::AsAudio},
    // A player track's individual outputs: MIDI notes, pitch bend and controllers, audio.
    WireKind{.first = kKindTrackFirst,
             .last = kKindTrackFirst + 1,
             .list = WireListId::Individual,
             .slot = WireSlot::FromIndex},
    WireKind{.first = kKindTrackLast,
             .last = kKindTrackLast,
             .list = WireListId::Individual,
             .slot = WireSlot::FromIndex,
             .carries = WireCarries::AudioNotes},
    // A Listener's parameter output n; room files store it under the number it shows.
    WireKind{.first = kKindIndexedBase,
             .last = kKindIndexedBase + kIndexedLists - 1,
             .list = WireListId::Indexed,
             .slot = WireSlot::FromKind,
             .store = RoomStore::AsOutputNumber},
    // Every parameter output that shows number n: how room files name them.
    WireKind{.first = kKindByOutputNumberBase,
             .last = kKindByOutputNumberBase + kIndexedLists - 1,
             .list = WireListId::Indexed,
             .slot = WireSlot::FromOutputNumber},
};

// The row of a kind; null for a code no connector carries.
constexpr const WireKind* FindWireKind(int32_t kind) {
    for (const WireKind& k : kWireKinds)
        if (kind >= k.first && kind <= k.last) return &k;
    return nullptr;
}

}  // namespace zelvo
