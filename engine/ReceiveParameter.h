#pragma once
// Real-time control parameters: a module parameter that follows a MIDI controller, and
// the per-module table of registered parameters by channel.
// Threads: parameters are built, edited, registered and unregistered on the GUI thread;
// Dispatch runs on whatever engine thread delivers the controller (MIDI-in, timer, slow),
// possibly on two at once, and sees the receiver lists only through a published snapshot.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "Relaxed.h"
#include "StableId.h"

namespace zelvo {

class MidiModul;
class Table;

inline constexpr int kReceiverLists = 17;  // 0 = any channel, 1..16 one per channel

// How a real-time parameter is made, each field named where it is made
// ({.name = ..., .channel = ...}); every field has its default, so any may be left out.
struct ReceiveParameterSettings {
    std::string name{};
    std::string label{};  // integer parameters only
    int ownIndex = 0;
    int channel = 0;     // 1..16, 0 = any channel
    int controller = 0;  // 1..127, 0 or less = any controller
    int minimum = 0;
    int maximum = 0;
    int parameterId = 0;
    MidiModul* owner = nullptr;
};

// How a parameter's two controls (on the panel and in its editor) show it. The number is
// stored in the room file's receiver records.
enum class ControlKind : int32_t {
    None = 0,
    NumberField = 1,
    Toggle = 2,  // a state button
    LongNumberField = 3,
    PriorityBar = 4,   // a bar; its controller value arrives reversed (127 - value)
    ActiveToggle = 5,  // the module's active (or mute) switch
    FloatField = 6,
    FilterValueField = 7,  // a limit of a Modifier's filter
};

// Which end of a min/max pair a parameter is.
enum class PairRole : int32_t { Maximum = 0, Minimum = 1 };

// A min/max pair: the partner's word, the pair's lock word and this one's role. No partner,
// no pair. The words move when their records are replaced, so they are read atomically.
struct ParameterPair {
    std::atomic<Relaxed<int32_t>*> partner{nullptr};
    std::atomic<Relaxed<int32_t>*> lock{nullptr};  // while it holds 1 the pair moves together
    PairRole role = PairRole::Maximum;
};

// A module parameter that a MIDI controller drives in real time, through a value table.
class AReceiveParameter {
public:
    AReceiveParameter();
    // An integer parameter.
    AReceiveParameter(int* intTarget, ReceiveParameterSettings settings);
    // A float parameter; its label stays empty.
    AReceiveParameter(float* floatTarget, ReceiveParameterSettings settings);
    virtual ~AReceiveParameter();
    AReceiveParameter(const AReceiveParameter&) = delete;
    AReceiveParameter& operator=(const AReceiveParameter&) = delete;

    // The dispatching thread. Clamp, then hand the value to the owner's setter, or write
    // the bound variable (atomically, as other threads read it).
    void ReceiveInt(int raw, int value, int minimum, int maximum);
    void ReceiveFloat(int raw, float value, int minimum, int maximum);

    // Fixed after construction (read by the dispatching thread).
    std::string name;          // GUI thread
    int* intTarget = nullptr;  // for owner-applied integer parameters any non-null marker
    float* floatTarget = nullptr;
    int32_t ownIndex = 0;
    int32_t parameterId = 0;
    MidiModul* owner = nullptr;

    // Edited on the GUI thread while the parameter may be dispatched.
    std::atomic<int32_t> channel{0};     // 1..16, 0 = any channel
    std::atomic<int32_t> controller{0};  // 1..127, 0 or less = any controller
    std::atomic<int32_t> minimum{0};
    std::atomic<int32_t> maximum{0};
    // Null = none. A table replaced here is freed only after a grace period.
    std::atomic<Table*> table{nullptr};
    std::atomic<int32_t> on{0};  // 1 while registered for real-time control
    ParameterPair pair;

    // GUI thread only.
    std::string label;
    int32_t listIndex = 0;  // position in the receiver list of its channel while registered
    std::string text1;
    std::string text2;
    ControlKind controlKind = ControlKind::None;

    // Names the parameter to the desktop, which keeps the controls that show it. Any thread.
    StableId Id() const { return id_; }

private:
    friend class RemoteReceiverTable;
    const StableId id_ = NewStableId();
    int registeredList_ = -1;  // the list it is really in, whatever `channel` says now
};

class RemoteReceiverTable {
public:
    using List = std::vector<AReceiveParameter*>;

    RemoteReceiverTable();  // 17 empty lists
    // Only once no engine thread can reach the owning module any more.
    ~RemoteReceiverTable();
    RemoteReceiverTable(const RemoteReceiverTable&) = delete;
    RemoteReceiverTable& operator=(const RemoteReceiverTable&) = delete;

    // GUI thread. Add appends p to the list of its channel and sets its list index;
    // false (nothing changes) when p is already registered or its channel is not 0..16.
    bool Add(AReceiveParameter* p);
    // GUI thread. Takes p out of the list it was added to and renumbers the entries after
    // it; false when p is not registered.
    bool Remove(AReceiveParameter* p);
    // GUI thread: the edited lists.
    const List& ListOf(int channel) const;
    bool HasReceivers(int channel) const;

    // Engine threads. Hands a controller to the any-channel receivers, then to those of
    // `channel`, each list in order.
    void Dispatch(bool rawValues, int channel, int controller, int value) const;

private:
    struct Snapshot {
        std::array<List, kReceiverLists> lists;
    };
    void Publish();

    std::array<List, kReceiverLists> lists_;  // GUI thread
    std::atomic<const Snapshot*> published_;  // engine threads
};

// --- stored records of the room file ---
// Pure: any thread (the room reader and writer call them on the GUI thread).

inline constexpr size_t kReceiverRecordBytes = 136;    // 34 fields of 32 bits
inline constexpr size_t kOldReceiverRecordBytes = 64;  // the older 16-field record

// The three fields a reader takes from a stored record.
struct StoredReceiverRecord {
    int32_t channel = 0;     // 0..16
    int32_t controller = 0;  // <= 127
    int32_t on = 0;          // 1 = the assignment is switched on
};

// Reads one record of `recordBytes` (136 or 64). nullopt when the data is short (then
// `r` has failed) or when channel or controller are out of range (then `r` stands after
// the record, so the next one can still be read).
std::optional<StoredReceiverRecord> ReadReceiverRecord(ByteReader& r,
                                                       size_t recordBytes = kReceiverRecordBytes);
// Writes the 136-byte record: strings and references as 0, the numbers as they are.
void WriteReceiverRecord(ByteWriter& w, const AReceiveParameter& p);

}  // namespace zelvo
