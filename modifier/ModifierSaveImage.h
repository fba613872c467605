#pragma once
// The save image of a Modifier panel in room files and on the clipboard: 204104 bytes,
// little-endian, written and read field by field. Reading validates every stored value
// that is used as an index or as a factor: a bad one is reset to its default. Qt-free, so
// the room image reader and its fuzz target check images with it. Pure functions of their
// bytes; ApplyTo and TakeFrom run on the GUI thread.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Modifier.h"
#include "Table.h"

namespace zelvo {

// One table entry of the image: a table copy, its name and the slot it belongs to.
struct ModifierTableEntry {
    std::unique_ptr<Table> table;  // null: an entry never written (zeros)
    int32_t index = 0;
};

// The whole image, as the panel and its engine hold it.
struct ModifierSaveImage {
    static constexpr size_t kSize = 204104;
    static constexpr size_t kSlotRecords = 20;
    static constexpr size_t kSlotRecordBytes = 84;
    static constexpr size_t kFilterRecords = 20;
    static constexpr size_t kFilterRecordBytes = 204;
    static constexpr size_t kParameterEntries = 20;
    static constexpr size_t kRemoteEntries = 130;
    static constexpr size_t kActiveMuteEntries = 2;
    static constexpr size_t kEntryBytes = 1236;
    static constexpr size_t kTextBytes = 200;
    // Offsets of the parts the golden test checks.
    static constexpr size_t kFiltersAt = 1688;
    static constexpr size_t kGeneralAt = 5768;
    static constexpr size_t kCountsAt = 5792;
    static constexpr size_t kParameterEntriesAt = 5804;
    static constexpr size_t kRemoteEntriesAt = 30524;
    static constexpr size_t kActiveMuteEntriesAt = 191204;
    static constexpr size_t kFlagsAt = 193676;
    static constexpr size_t kNameAt = 193684;
    static constexpr size_t kVarsAt = 193884;
    static constexpr size_t kDoublesAt = 201968;
    static constexpr size_t kGroupAt = 203888;

    ModifierSaveImage();

    int32_t top = 0;
    int32_t left = 0;
    std::array<EinModifierParameter, kSlotRecords> slotRecords{};
    std::array<EinFilterParameter, kFilterRecords> filters{};
    int32_t pitchRangePercent = 100;
    int32_t restThreshold = 100;
    int32_t filterGrid = 2;
    int32_t softQuantizeGrid = 2;
    int32_t filterStatusItem = 0;
    int32_t reserved = 0;
    int32_t parameterCount = 0;   // 20 once written from an engine
    int32_t activeMuteCount = 0;  // 2
    int32_t remoteCount = 0;      // 130
    std::array<ModifierTableEntry, kParameterEntries> parameterTables;
    std::array<ModifierTableEntry, kRemoteEntries> remoteTables;
    std::array<ModifierTableEntry, kActiveMuteEntries> activeMuteTables;
    int32_t active = 1;
    int32_t mute = 0;
    std::string name;  // at most 199 characters
    std::array<ReserveVarsFuerEinModifierParameter, kSlotRecords> vars{};
    int32_t spare = 0;
    std::array<ReserveDoublesFuerEinModifierParameter, kSlotRecords> doubles{};
    int32_t leftBeforeGroup = -1;
    int32_t topBeforeGroup = -1;
    int32_t groupState = 0;
    std::string groupName;
    int32_t groupLabelWanted = 0;

    std::vector<uint8_t> Write() const;
    // Reads over a fresh image: a shorter image leaves the rest as constructed, a longer
    // one is cut. Bad stored values come back as their defaults.
    static ModifierSaveImage Read(std::span<const uint8_t> stored);
    // What is wrong with a stored image before anything is built, empty when nothing.
    static std::string Problem(std::span<const uint8_t> stored);

    // Settings, flags and bound tables of an engine (words 9 and 10 as 1.0, owners 0).
    void TakeFrom(const Modifier& m);
    // Settings and flags onto an engine; a legacy word 9 or 10 other than 1.0 becomes its
    // factor or divisor. The tables are applied by ApplyTablesTo, once they are bound.
    void ApplyTo(Modifier& m) const;
    void ApplyTablesTo(Modifier& m) const;
};

}  // namespace zelvo
