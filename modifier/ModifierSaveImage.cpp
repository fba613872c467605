/*
 * Carries a Modifier's settings, flags and tables between the engine and a fixed-size byte image.
 * On saving, TakeFrom fills the image from the engine and Write lays it out; on loading, Read
 * rebuilds it with bad indexes replaced, ApplyTo hands over the settings and ApplyTablesTo the
 * table values, once the engine's tables are bound. TakeFrom and both apply steps leave the panel
 * position, name and group fields alone, so the caller moves those itself. Write and Read hold no
 * layout table: they agree only because they visit the same parts in the same order with the same
 * sizes, so a change to one needs the matching change to the other.
 */
#include "ModifierSaveImage.h"

#include <algorithm>
#include <cmath>

#include "ByteIO.h"
#include "GroupFieldsImage.h"
#include "InOutSaveImage.h"

namespace zelvo {

namespace {

// Guards each use of a stored index on tables1: Read drops parameter entries that fail it, and
// ApplyTablesTo asks again before indexing.
bool IsTableSlot(int32_t n) {
    return std::find(Modifier::TableSlots.begin(), Modifier::TableSlots.end(), n) !=
           Modifier::TableSlots.end();
}

// Replaces NaN and the infinities. For the legacy words the fallback 1.0 also means "not set" to
// ApplyTo, whereas a NaN would compare unequal to 1.0 and be stored as the slot's factor or
// divisor.
float FiniteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Nine ints, two floats and ten ints make 21 words, the 84 bytes of kSlotRecordBytes. Counted from
// 0, the floats are words 9 and 10, at bytes 36 and 40 of the record. ReadSlot lists the fields in
// the same order.
void WriteSlot(ByteWriter& w, const EinModifierParameter& p) {
    for (const int32_t v : {p.Min, p.Max, p.SlotIndex, p.Operation, p.StatusItem, p.SpareNoteStatus,
                            p.SetValue, p.PlusValue, p.MinusValue})
        w.I32(v);
    w.F32(p.LegacyFactor);
    w.F32(p.LegacyDivisor);
    for (const int32_t v :
         {p.RandomMin, p.RandomMax, p.OffsetMin, p.OffsetMax, p.ReverseCenter, p.SpareAfterReverseCenter,
          p.UseSource, p.SpareAfterUseSource, p.ControllerChannel, p.Owner})
        w.I32(v);
}

EinModifierParameter ReadSlot(ByteReader& r, int slot) {
    EinModifierParameter p;
    for (int32_t* v : {&p.Min, &p.Max, &p.SlotIndex, &p.Operation, &p.StatusItem, &p.SpareNoteStatus,
                       &p.SetValue, &p.PlusValue, &p.MinusValue})
        *v = r.I32();
    p.LegacyFactor = FiniteOr(r.F32(), 1.0f);
    p.LegacyDivisor = FiniteOr(r.F32(), 1.0f);
    for (int32_t* v :
         {&p.RandomMin, &p.RandomMax, &p.OffsetMin, &p.OffsetMax, &p.ReverseCenter,
          &p.SpareAfterReverseCenter, &p.UseSource, &p.SpareAfterUseSource, &p.ControllerChannel})
        *v = r.I32();
    r.I32();  // the owner: an address in the writer's memory
    p.Owner = 0;
    // Values used as indexes: a bad one becomes its default.
    if (p.Operation < kOpKeep || p.Operation > kOpToControllerOut) p.Operation = kOpKeep;
    // The upper limit is the size of StatusList, so shortening that list turns stored items past
    // its new end into 0.
    if (p.StatusItem < 0 || p.StatusItem >= static_cast<int32_t>(Modifier::StatusList.size()))
        p.StatusItem = 0;
    if (p.UseSource < 0 || p.UseSource > 12) p.UseSource = 1;
    // A bad index falls back to the record's own position: -7 stored in record 4 becomes 4, the
    // value the constructor gives that record.
    if (p.SlotIndex < 0 || p.SlotIndex >= kModifierSlots) p.SlotIndex = slot;
    return p;
}

void WriteEntry(ByteWriter& w, const ModifierTableEntry& e) {
    // An absent table still takes its full 1236 bytes, so the entries after it keep their offsets.
    // It reads back with index 0 and no name, which Read uses to drop it again.
    if (e.table == nullptr) {
        w.Data().insert(w.Data().end(), ModifierSaveImage::kEntryBytes, 0);
        return;
    }
    WriteTableBody(w, *e.table);  // the name and open-editor references as 0
    w.FixedString(e.table->name, ModifierSaveImage::kTextBytes);
    w.I32(e.index);
}

// Always returns a table, even for an entry of zeros; Read decides from the index and the name
// whether it counts. The name and index come after the body, as WriteEntry puts them.
ModifierTableEntry ReadEntry(ByteReader& r) {
    ModifierTableEntry e;
    auto t = std::make_unique<Table>();
    ReadTableBody(r, *t);
    t->name = r.FixedString(ModifierSaveImage::kTextBytes);
    // A field filled to all 200 bytes is cut to 199 characters, the longest name the image keeps.
    if (t->name.size() >= ModifierSaveImage::kTextBytes) t->name.resize(ModifierSaveImage::kTextBytes - 1);
    e.index = r.I32();
    e.table = std::move(t);
    return e;
}

}  // namespace

// This state is also what Read falls back on for whatever a short image does not reach, so
// changing a default here or in the struct changes how short images load.
ModifierSaveImage::ModifierSaveImage() {
    for (size_t i = 0; i < kSlotRecords; ++i) {
        slotRecords[i] = EinModifierParameter{};
        slotRecords[i].SlotIndex = static_cast<int32_t>(i);
    }
}

// Every part has a fixed size whatever it holds, with zeros in place of spare records and absent
// tables. That keeps the offsets in the header true: 8 bytes of position and 20 slot records of 84
// put the filters at 1688.
std::vector<uint8_t> ModifierSaveImage::Write() const {
    ByteWriter w;
    w.Data().reserve(kSize);
    w.I32(top);
    w.I32(left);
    for (size_t i = 0; i < kSlotRecords; ++i) {
        if (i < static_cast<size_t>(kModifierSlots)) {
            // Works on a copy, as the image is const. The legacy words go out as 1.0, so a later
            // ApplyTo takes the factor and divisor from the doubles, and the owner goes out as 0.
            EinModifierParameter p = slotRecords[i];
            p.LegacyFactor = 1.0f;
            p.LegacyDivisor = 1.0f;
            p.Owner = 0;
            WriteSlot(w, p);
        } else {
            w.Data().insert(w.Data().end(), kSlotRecordBytes, 0);  // spare
        }
    }
    for (size_t i = 0; i < kFilterRecords; ++i) {
        if (i < static_cast<size_t>(kModifierFilters)) {
            const EinFilterParameter& f = filters[i];
            w.I32(f.Comparison);
            w.I32(f.Left);
            w.I32(f.Right);
            for (const int32_t v : f.unused) w.I32(v);
        } else {
            w.Data().insert(w.Data().end(), kFilterRecordBytes, 0);
        }
    }
    // The closing 0 is the reserved word: six words from 5768 bring the counts to 5792.
    for (const int32_t v :
         {pitchRangePercent, restThreshold, filterGrid, softQuantizeGrid, filterStatusItem, 0})
        w.I32(v);
    // The counts stand in the order parameter, active/mute, remote, but the entries below in the
    // order parameter, remote, active/mute. Read follows both orders.
    w.I32(parameterCount);
    w.I32(activeMuteCount);
    w.I32(remoteCount);
    for (const auto& e : parameterTables) WriteEntry(w, e);
    for (const auto& e : remoteTables) WriteEntry(w, e);
    for (const auto& e : activeMuteTables) WriteEntry(w, e);
    w.I32(active);
    w.I32(mute);
    w.FixedString(name, kTextBytes);
    for (size_t i = 0; i < kSlotRecords; ++i)
        for (const int32_t v : vars[i].ints) w.I32(i < static_cast<size_t>(kModifierSlots) ? v : 0);
    // This word is written as 0 whatever spare holds. It moves the doubles from 201964 to 201968.
    w.I32(0);
    for (size_t i = 0; i < kSlotRecords; ++i)
        for (const double v : doubles[i].doubles) w.F64(i < static_cast<size_t>(kModifierSlots) ? v : 0.0);
    WriteGroupFields(w, *this);
    return w.Data();
}

// Never rejects an image: short, long or damaged, it gives a usable one. Records that are not kept
// are still read or skipped at full size, otherwise every later field would be taken from the
// wrong place.
ModifierSaveImage ModifierSaveImage::Read(std::span<const uint8_t> stored) {
    // The stored bytes over a fresh image, as the room reader copies the smaller size.
    static const std::vector<uint8_t> fresh = ModifierSaveImage().Write();
    std::vector<uint8_t> bytes = fresh;
    // An image of 5768 bytes, for example, brings its position, slots and filters, while
    // everything from pitchRangePercent (100) on keeps its fresh value.
    std::copy_n(stored.begin(), std::min(stored.size(), bytes.size()), bytes.begin());
    ByteReader r(bytes);
    ModifierSaveImage s;
    s.top = r.I32();
    s.left = r.I32();
    for (size_t i = 0; i < kSlotRecords; ++i) {
        if (i < static_cast<size_t>(kModifierSlots)) {
            s.slotRecords[i] = ReadSlot(r, static_cast<int>(i));
        } else {
            r.Skip(kSlotRecordBytes);
        }
    }
    for (size_t i = 0; i < kFilterRecords; ++i) {
        if (i >= static_cast<size_t>(kModifierFilters)) {
            r.Skip(kFilterRecordBytes);
            continue;
        }
        EinFilterParameter& f = s.filters[i];
        f.Comparison = r.I32();
        if (f.Comparison < kCmpIgnore || f.Comparison > kCmpOutside) f.Comparison = kCmpIgnore;
        f.Left = r.I32();
        f.Right = r.I32();
        for (int32_t& v : f.unused) v = r.I32();
    }
    s.pitchRangePercent = r.I32();
    s.restThreshold = r.I32();
    s.filterGrid = r.I32();
    s.softQuantizeGrid = r.I32();
    s.filterStatusItem = r.I32();
    r.I32();  // reserved
    if (s.filterGrid < 0 || s.filterGrid >= kModifierGrids) s.filterGrid = 2;
    if (s.softQuantizeGrid < 0 || s.softQuantizeGrid >= kModifierGrids) s.softQuantizeGrid = 2;
    if (s.filterStatusItem < 0 || s.filterStatusItem > 6) s.filterStatusItem = 0;
    s.parameterCount = r.I32();
    s.activeMuteCount = r.I32();
    s.remoteCount = r.I32();
    // A count out of range becomes 0 rather than the nearest limit, so a remoteCount of 131 drops
    // every remote table. parameterCount is only kept: the parameter entries end at their first
    // index 0 instead.
    if (s.parameterCount < 0 || s.parameterCount > static_cast<int32_t>(kParameterEntries))
        s.parameterCount = 0;
    if (s.activeMuteCount < 0 || s.activeMuteCount > static_cast<int32_t>(kActiveMuteEntries))
        s.activeMuteCount = 0;
    if (s.remoteCount < 0 || s.remoteCount > static_cast<int32_t>(kRemoteEntries)) s.remoteCount = 0;
    // Parameter entries follow one another up to the first index 0. One whose index names
    // no table slot is skipped; a later one for the same slot replaces the earlier, as
    // applying them in order would. What is kept is packed, so writing it back writes the
    // same entries and reading that again keeps them all.
    bool more = true;
    size_t kept = 0;
    for (size_t i = 0; i < kParameterEntries; ++i) {
        // Read before any test, so that the reader moves on 1236 bytes even for an entry that is
        // dropped.
        ModifierTableEntry read = ReadEntry(r);
        more = more && read.index != 0;
        if (!more || !IsTableSlot(read.index)) continue;
        // Only the entries kept so far are searched. With 3 and 5 as table slots, stored indexes
        // 3, 5, 3, 0, 7 leave the second 3 in place 0 and the 5 in place 1; the 0 ends the list,
        // so the 7 is dropped.
        const auto end = s.parameterTables.begin() + static_cast<std::ptrdiff_t>(kept);
        const auto same = std::find_if(s.parameterTables.begin(), end, [&read](const ModifierTableEntry& e) {
            return e.index == read.index;
        });
        if (same != end)
            *same = std::move(read);
        else
            s.parameterTables[kept++] = std::move(read);
    }
    for (size_t i = 0; i < kRemoteEntries; ++i) {
        ModifierTableEntry read = ReadEntry(r);
        // A remote table belongs to the slot of its position, not to its stored index. The name
        // test turns entries of zeros back into null ones, which the index cannot do because 0 is
        // a valid slot here.
        if (static_cast<int32_t>(i) < s.remoteCount && i < static_cast<size_t>(kModifierRemoteTables) &&
            !read.table->name.empty())
            s.remoteTables[i] = std::move(read);
    }
    for (size_t k = 0; k < kActiveMuteEntries; ++k) {
        ModifierTableEntry read = ReadEntry(r);
        // The index must be 0 or 1 because ApplyTablesTo uses it directly on tables3.
        if (static_cast<int32_t>(k) < s.activeMuteCount && (read.index == 0 || read.index == 1) &&
            !read.table->name.empty())
            s.activeMuteTables[k] = std::move(read);
    }
    s.active = r.I32() != 0 ? 1 : 0;
    s.mute = r.I32() != 0 ? 1 : 0;
    s.name = r.FixedString(kTextBytes);
    if (s.name.size() >= kTextBytes) s.name.resize(kTextBytes - 1);
    // All 20 records are read, the spare ones too, and the ints are taken as stored without a
    // range check. In the doubles below, any value that is not finite becomes 1.0, not just a
    // factor or divisor.
    for (size_t i = 0; i < kSlotRecords; ++i)
        for (int32_t& v : s.vars[i].ints) v = r.I32();
    s.spare = r.I32();
    for (size_t i = 0; i < kSlotRecords; ++i)
        for (double& v : s.doubles[i].doubles) {
            v = r.F64();
            if (!std::isfinite(v)) v = 1.0;
        }
    ReadGroupFields(r, s);
    return s;
}

// Names the four position words by offset for PositionProblem. The panel's own position is stored
// top first, at 0 and 4; the one before grouping left first, at 203888 and 203892.
std::string ModifierSaveImage::Problem(std::span<const uint8_t> stored) {
    return PositionProblem(stored, {{"top", 0},
                                    {"left", 4},
                                    {"left before its group", kGroupAt},
                                    {"top before its group", kGroupAt + 4}});
}

// Tables are copied, so the image owns its own and later changes in the engine do not reach it.
// Slot records past kModifierSlots keep what they held, and Write puts zeros for them.
void ModifierSaveImage::TakeFrom(const Modifier& m) {
    for (size_t i = 0; i < static_cast<size_t>(kModifierSlots); ++i) {
        const EinModifierParameter& from = m.Slots[i];
        EinModifierParameter& p = slotRecords[i];
        p.Min = Modifier::Get(from.Min);
        p.Max = Modifier::Get(from.Max);
        p.SlotIndex = Modifier::Get(from.SlotIndex);
        p.Operation = Modifier::Get(from.Operation);
        p.StatusItem = Modifier::Get(from.StatusItem);
        p.SpareNoteStatus = Modifier::Get(from.SpareNoteStatus);
        p.SetValue = Modifier::Get(from.SetValue);
        p.PlusValue = Modifier::Get(from.PlusValue);
        p.MinusValue = Modifier::Get(from.MinusValue);
        p.LegacyFactor = 1.0f;
        p.LegacyDivisor = 1.0f;
        p.RandomMin = Modifier::Get(from.RandomMin);
        p.RandomMax = Modifier::Get(from.RandomMax);
        p.OffsetMin = Modifier::Get(from.OffsetMin);
        p.OffsetMax = Modifier::Get(from.OffsetMax);
        p.ReverseCenter = Modifier::Get(from.ReverseCenter);
        p.SpareAfterReverseCenter = Modifier::Get(from.SpareAfterReverseCenter);
        p.UseSource = Modifier::Get(from.UseSource);
        p.SpareAfterUseSource = Modifier::Get(from.SpareAfterUseSource);
        p.ControllerChannel = Modifier::Get(from.ControllerChannel);
        p.Owner = 0;
        for (size_t k = 0; k < vars[i].ints.size(); ++k)
            vars[i].ints[k] = Modifier::Get(m.SlotVars[i].ints[k]);
        for (size_t k = 0; k < doubles[i].doubles.size(); ++k)
            doubles[i].doubles[k] = Modifier::GetD(m.SlotDoubles[i].doubles[k]);
    }
    for (size_t i = 0; i < static_cast<size_t>(kModifierFilters); ++i) {
        filters[i].Comparison = Modifier::Get(m.Filters[i].Comparison);
        filters[i].Left = Modifier::Get(m.Filters[i].Left);
        filters[i].Right = Modifier::Get(m.Filters[i].Right);
        filters[i].unused = m.Filters[i].unused;
    }
    pitchRangePercent = Modifier::Get(m.PitchRangePercentStored);
    restThreshold = Modifier::Get(m.RestThreshold);
    filterGrid = Modifier::Get(m.FilterGrid);
    softQuantizeGrid = Modifier::Get(m.SoftQuantizeGrid);
    filterStatusItem = Modifier::Get(m.FilterStatusItem);
    active = m.active.load(std::memory_order_relaxed) != 0 ? 1 : 0;
    mute = m.mute.load(std::memory_order_relaxed) != 0 ? 1 : 0;
    // The counts are the full capacities, not the number of tables found; entries without a table
    // are told apart by their content when read.
    parameterCount = static_cast<int32_t>(kParameterEntries);
    activeMuteCount = static_cast<int32_t>(kActiveMuteEntries);
    remoteCount = static_cast<int32_t>(kRemoteEntries);
    // Clears what an earlier TakeFrom or Read left, so a table the engine no longer has does not
    // stay in the image.
    for (auto& e : parameterTables) e = ModifierTableEntry{};
    for (auto& e : remoteTables) e = ModifierTableEntry{};
    for (auto& e : activeMuteTables) e = ModifierTableEntry{};
    // Entries are packed rather than placed by slot, because Read stops at the first index 0 and a
    // gap would hide the ones behind it.
    size_t next = 0;
    for (const int n : Modifier::TableSlots)
        if (const Table* t = m.tables1[static_cast<size_t>(n)].get())
            parameterTables[next++] = ModifierTableEntry{std::make_unique<Table>(*t), n};
    for (size_t i = 0; i < static_cast<size_t>(kModifierRemoteTables); ++i)
        if (const Table* t = m.tables2[i].get())
            remoteTables[i] = ModifierTableEntry{std::make_unique<Table>(*t), static_cast<int32_t>(i)};
    for (size_t k = 0; k < kActiveMuteEntries; ++k)
        if (const Table* t = m.tables3[k].get())
            activeMuteTables[k] = ModifierTableEntry{std::make_unique<Table>(*t), static_cast<int32_t>(k)};
}

void ModifierSaveImage::ApplyTo(Modifier& m) const {
    m.active.store(active, std::memory_order_relaxed);
    m.mute.store(mute, std::memory_order_relaxed);
    for (size_t i = 0; i < static_cast<size_t>(kModifierSlots); ++i) {
        const EinModifierParameter& p = slotRecords[i];
        EinModifierParameter& to = m.Slots[i];
        // Owner and the two legacy words are missing from this list on purpose of the format: the
        // engine keeps its own Owner, and the legacy words are handled after the doubles.
        for (auto [field, value] : {std::pair{&to.Min, p.Min},
                                    {&to.Max, p.Max},
                                    {&to.SlotIndex, p.SlotIndex},
                                    {&to.Operation, p.Operation},
                                    {&to.StatusItem, p.StatusItem},
                                    {&to.SpareNoteStatus, p.SpareNoteStatus},
                                    {&to.SetValue, p.SetValue},
                                    {&to.PlusValue, p.PlusValue},
                                    {&to.MinusValue, p.MinusValue},
                                    {&to.RandomMin, p.RandomMin},
                                    {&to.RandomMax, p.RandomMax},
                                    {&to.OffsetMin, p.OffsetMin},
                                    {&to.OffsetMax, p.OffsetMax},
                                    {&to.ReverseCenter, p.ReverseCenter},
                                    {&to.SpareAfterReverseCenter, p.SpareAfterReverseCenter},
                                    {&to.UseSource, p.UseSource},
                                    {&to.SpareAfterUseSource, p.SpareAfterUseSource},
                                    {&to.ControllerChannel, p.ControllerChannel}})
            Modifier::Put(*field, value);
        for (size_t k = 0; k < vars[i].ints.size(); ++k)
            Modifier::Put(m.SlotVars[i].ints[k], vars[i].ints[k]);
        // The doubles go first so that a legacy value wins: with word 9 at 2.5, doubles[0] ends as
        // 2.5 whatever the image's doubles held.
        for (size_t k = 0; k < doubles[i].doubles.size(); ++k)
            Modifier::PutD(m.SlotDoubles[i].doubles[k], doubles[i].doubles[k]);
        // An older image kept the factor and divisor in words 9 and 10.
        if (p.LegacyFactor != 1.0f) Modifier::PutD(m.SlotDoubles[i].doubles[0], p.LegacyFactor);
        if (p.LegacyDivisor != 1.0f) Modifier::PutD(m.SlotDoubles[i].doubles[1], p.LegacyDivisor);
    }
    for (size_t i = 0; i < static_cast<size_t>(kModifierFilters); ++i) {
        Modifier::Put(m.Filters[i].Comparison, filters[i].Comparison);
        Modifier::Put(m.Filters[i].Left, filters[i].Left);
        Modifier::Put(m.Filters[i].Right, filters[i].Right);
        m.Filters[i].unused = filters[i].unused;
    }
    Modifier::Put(m.PitchRangePercentStored, pitchRangePercent);
    Modifier::Put(m.RestThreshold, restThreshold);
    Modifier::Put(m.FilterGrid, filterGrid);
    Modifier::Put(m.SoftQuantizeGrid, softQuantizeGrid);
    Modifier::Put(m.FilterStatusItem, filterStatusItem);
}

void ModifierSaveImage::ApplyTablesTo(Modifier& m) const {
    // Values are copied into the bound tables, which engine threads may be reading.
    const auto copy = [](const ModifierTableEntry& e, Table* into) {
        // An entry without a table, or a slot with none bound, is passed over, so the engine's
        // table keeps its values. Calling this before the tables are bound would therefore load
        // nothing, without a sign.
        if (e.table == nullptr || into == nullptr) return;
        into->name = e.table->name;
        into->CopyValuesFrom(*e.table);
    };
    for (const auto& e : parameterTables)
        if (e.table != nullptr && IsTableSlot(e.index))
            copy(e, m.tables1[static_cast<size_t>(e.index)].get());
    for (size_t i = 0; i < static_cast<size_t>(kModifierRemoteTables); ++i)
        copy(remoteTables[i], m.tables2[i].get());
    // The stored index picks the table, not the position: an entry in place 0 with index 1 goes to
    // tables3[1]. If both entries carry the same index, the second one's values remain.
    for (size_t k = 0; k < kActiveMuteEntries; ++k)
        if (activeMuteTables[k].table != nullptr)
            copy(activeMuteTables[k], m.tables3[static_cast<size_t>(activeMuteTables[k].index)].get());
}

}  // namespace zelvo
