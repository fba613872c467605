/*
 * Clamps controller values and delivers them to module parameters, and keeps the per-channel lists
 * that decide who receives them. Add and Remove edit the working lists, then Publish copies them
 * into a fresh snapshot and swaps it in atomically, so Dispatch can walk its lists without a lock.
 * The replaced snapshot goes to GracePeriod, which is why Dispatch holds a read section while it
 * uses one. The MidiModul methods wrap the table and announce a change only once the table has
 * accepted it. The record functions at the end convert a parameter to and from its fixed-layout
 * stored form.
 */
#include "ReceiveParameter.h"

#include <atomic>
#include <utility>

#include "GracePeriod.h"
#include "MidiModul.h"
#include "NumericHelpers.h"
#include "Table.h"

namespace zelvo {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;

bool ValidList(int channel) {
    return channel >= 0 && channel < kReceiverLists;
}
}  // namespace

// --- AReceiveParameter ---

AReceiveParameter::AReceiveParameter() = default;

AReceiveParameter::AReceiveParameter(int* intTarget_, ReceiveParameterSettings s)
    : name(std::move(s.name)),
      intTarget(intTarget_),
      ownIndex(s.ownIndex),
      parameterId(s.parameterId),
      owner(s.owner),
      channel(s.channel),
      controller(s.controller),
      minimum(s.minimum),
      maximum(s.maximum) {
    if (!s.label.empty()) label = std::move(s.label);
}

AReceiveParameter::AReceiveParameter(float* floatTarget_, ReceiveParameterSettings s)
    : name(std::move(s.name)),
      floatTarget(floatTarget_),
      ownIndex(s.ownIndex),
      parameterId(s.parameterId),
      owner(s.owner),
      channel(s.channel),
      controller(s.controller),
      minimum(s.minimum),
      maximum(s.maximum) {}

AReceiveParameter::~AReceiveParameter() = default;

// A raw of -1 means that no raw value came along, so the owner's plain setter is used; otherwise
// the by-table setter also gets the raw value and this parameter. An owner takes precedence:
// intTarget is then not written here.
void AReceiveParameter::ReceiveInt(int raw, int value, int minimum_, int maximum_) {
    const int v = IClamp(minimum_, maximum_, value);
    if (owner != nullptr) {
        if (raw != -1)
            owner->SetRemoteParameterByTable(v, parameterId, raw, this);
        else
            owner->SetRemoteParameter(parameterId, v);
    } else if (intTarget != nullptr) {
        // The target is a plain int shared between threads, so concurrent access elsewhere must be
        // atomic too. Relaxed order publishes this one value and nothing written before it.
        std::atomic_ref<int>(*intTarget).store(v, kRelaxed);
    }
}

void AReceiveParameter::ReceiveFloat(int raw, float value, int minimum_, int maximum_) {
    const float v = FClamp(static_cast<float>(minimum_), static_cast<float>(maximum_), value);
    if (owner != nullptr) {
        if (raw != -1)
            owner->SetRemoteFloatParameterByTable(v, parameterId, raw, this);
        else
            owner->SetRemoteFloatParameter(parameterId, v);
    } else if (floatTarget != nullptr) {
        std::atomic_ref<float>(*floatTarget).store(v, kRelaxed);
    }
}

// --- RemoteReceiverTable ---

RemoteReceiverTable::RemoteReceiverTable() : published_(new Snapshot{}) {}

RemoteReceiverTable::~RemoteReceiverTable() {
    delete published_.load(std::memory_order_acquire);
}

// Copies all the lists, so the cost grows with the number of registered parameters. The release
// half of the exchange makes the copied lists visible to Dispatch's acquire load, and deletion is
// deferred because a Dispatch may still be walking the old snapshot.
void RemoteReceiverTable::Publish() {
    const Snapshot* fresh = new Snapshot{lists_};
    const Snapshot* old = published_.exchange(fresh, std::memory_order_acq_rel);
    GracePeriod::Instance().Retire([old] { delete old; });
}

bool RemoteReceiverTable::Add(AReceiveParameter* p) {
    if (p == nullptr || p->registeredList_ >= 0) return false;
    // Read once, so that the channel checked is also the one used as index and remembered in
    // registeredList_.
    const int c = p->channel.load(kRelaxed);
    if (!ValidList(c)) return false;
    List& list = lists_[static_cast<size_t>(c)];
    list.push_back(p);
    p->listIndex = static_cast<int32_t>(list.size()) - 1;
    p->registeredList_ = c;
    Publish();
    return true;
}

// Searches the list noted in registeredList_, not the one of the current channel, which may have
// been edited since Add. A Dispatch already running can still reach p through the previous
// snapshot after this returns, so p must outlive such readers.
bool RemoteReceiverTable::Remove(AReceiveParameter* p) {
    if (p == nullptr || p->registeredList_ < 0) return false;
    List& list = lists_[static_cast<size_t>(p->registeredList_)];
    size_t at = static_cast<size_t>(p->listIndex);
    // The list index is trusted only when it still names p.
    if (p->listIndex < 0 || at >= list.size() || list[at] != p) {
        at = 0;
        while (at < list.size() && list[at] != p) ++at;
        if (at == list.size()) return false;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    // Closes the gap in the numbering: with four entries and number 1 removed, the former 2 and 3
    // become 1 and 2.
    for (size_t i = at; i < list.size(); ++i) list[i]->listIndex = static_cast<int32_t>(i);
    list.shrink_to_fit();
    p->registeredList_ = -1;
    Publish();
    return true;
}

const RemoteReceiverTable::List& RemoteReceiverTable::ListOf(int channel) const {
    // A shared empty list lets an out-of-range channel yield a valid reference, so HasReceivers
    // needs no check of its own.
    static const List empty;
    return ValidList(channel) ? lists_[static_cast<size_t>(channel)] : empty;
}

bool RemoteReceiverTable::HasReceivers(int channel) const {
    return !ListOf(channel).empty();
}

void RemoteReceiverTable::Dispatch(bool rawValues, int channel, int controller, int value) const {
    // Must be opened before the snapshot is loaded and last until both lists are done; otherwise
    // the snapshot or a replaced table could be freed while in use.
    GracePeriod::ReadSection section;
    const Snapshot& s = *published_.load(std::memory_order_acquire);
    const int raw = rawValues ? value : -1;
    auto deliver = [&](const List& list) {
        for (AReceiveParameter* p : list) {
            const int wanted = p->controller.load(kRelaxed);
            // A wanted controller of 0 or less matches whatever arrives; 7 lets only controller 7
            // through.
            if (wanted > 0 && wanted != controller) continue;
            const Table* t = p->table.load(std::memory_order_acquire);
            const int lo = p->minimum.load(kRelaxed);
            const int hi = p->maximum.load(kRelaxed);
            // intTarget is tested first, even for parameters with an owner, so it also selects the
            // integer path; a parameter with neither target is passed over.
            if (p->intTarget != nullptr)
                p->ReceiveInt(raw, t != nullptr ? t->Scaled(value) : value, lo, hi);
            else if (p->floatTarget != nullptr)
                p->ReceiveFloat(raw, t != nullptr ? t->TrueValue(value) : static_cast<float>(value), lo, hi);
        }
    };
    deliver(s.lists[0]);
    // The lower bound keeps channel 0 from delivering list 0 twice. Channel 3 serves list 0 and
    // then list 3, while 17 serves only list 0.
    if (channel >= 1 && channel < kReceiverLists) deliver(s.lists[static_cast<size_t>(channel)]);
}

// --- MidiModul: registering ---

void MidiModul::AddReceiver(AReceiveParameter* p) {
    if (!receivers_->Add(p)) return;
    RemoteAssignmentChanged(-1, true, p);
}

void MidiModul::AddReceiverAt(int index) {
    if (index < 0 || static_cast<size_t>(index) >= parameters_.size()) return;
    if (!receivers_->Add(parameters_[static_cast<size_t>(index)].get())) return;
    RemoteAssignmentChanged(index, true, nullptr);
}

void MidiModul::RemoveReceiver(AReceiveParameter* p) {
    if (!receivers_->Remove(p)) return;
    // A removal by pointer is announced with index -1 and a null pointer.
    RemoteAssignmentChanged(-1, false, nullptr);
}

void MidiModul::RemoveReceiverAt(int index) {
    if (index < 0 || static_cast<size_t>(index) >= parameters_.size()) return;
    if (!receivers_->Remove(parameters_[static_cast<size_t>(index)].get())) return;
    RemoteAssignmentChanged(index, false, nullptr);
}

bool MidiModul::ChannelHasReceivers(const AReceiveParameter* p) const {
    // Asks about the channel set now, which need not be the list p is registered in.
    return p != nullptr && receivers_->HasReceivers(p->channel.load(kRelaxed));
}

bool MidiModul::ChannelHasReceiversAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= parameters_.size()) return false;
    return ChannelHasReceivers(parameters_[static_cast<size_t>(index)].get());
}

// --- stored records ---

std::optional<StoredReceiverRecord> ReadReceiverRecord(ByteReader& r, size_t recordBytes) {
    if (recordBytes < kOldReceiverRecordBytes) {
        r.Fail();
        return std::nullopt;
    }
    // The whole record is taken from r before its fields are judged, so a range error leaves r at
    // the next record.
    std::vector<uint8_t> record(recordBytes);
    if (!r.Bytes(record.data(), record.size())) return std::nullopt;
    ByteReader fields(record);
    StoredReceiverRecord out;
    // Channel lies at byte 16, controller at 20 and the switch at 60. That last field ends at 64,
    // so the same reads fit both record sizes.
    fields.Skip(16);
    out.channel = fields.I32();
    out.controller = fields.I32();
    fields.Skip(60 - 24);
    out.on = fields.I32();
    // Controller has no lower bound, since 0 or less stands for any controller: -1 passes, 128
    // does not.
    if (out.channel < 0 || out.channel > 16 || out.controller > 127) return std::nullopt;
    return out;
}

void WriteReceiverRecord(ByteWriter& w, const AReceiveParameter& p) {
    // The position in this array is the file offset divided by 4: channel is entry 4 at byte 16,
    // on is entry 15 at byte 60. ReadReceiverRecord relies on these places, so entries must not be
    // moved, inserted or dropped.
    const int32_t fields[34] = {
        0,  // name
        0,  // int target
        0,  // float target
        p.ownIndex,
        p.channel.load(kRelaxed),
        p.controller.load(kRelaxed),
        0,  // label
        0,
        0,  // table
        0,
        p.listIndex,
        p.minimum.load(kRelaxed),
        p.maximum.load(kRelaxed),
        p.parameterId,
        0,  // owner
        p.on.load(kRelaxed),
        0,  // text 1
        0,
        0,  // text 2
        0,
        0,
        0,
        0,
        0,  // owner (second copy)
        0,
        0,  // hint control
        static_cast<int32_t>(p.controlKind),
        0,  // panel control
        0,  // editor control
        0,
        0,
        0,
        0,
        0,
    };
    for (const int32_t f : fields) w.I32(f);
}

}  // namespace zelvo
