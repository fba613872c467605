/*
 * Converts the Metronome's settings to and from a panel image of fixed size, and its master track
 * to and from the records behind that image. Write and Read walk the same fields in the same
 * order, so a change to one needs the same change in the other. Problem and ExtraBytes work on the
 * raw stored bytes at fixed offsets, without a full read. The entry count inside the image is the
 * only record of how many master-track records follow. ApplyTo moves a read image onto the engine,
 * but leaves the master track to its own reader.
 */
#include "MetronomeSaveImage.h"

#include <algorithm>

#include "DatTempo.h"
#include "GroupFieldsImage.h"
#include "InOutSaveImage.h"
#include "NumericHelpers.h"

namespace zelvo {

namespace {

// The count comes after top and left, 4 bytes each.
constexpr size_t kEntriesOffset = 8;
// Six numbers (24 bytes), eight flag bytes, the swing rate and the table count come first.
constexpr size_t kTablesOffset = 40;
constexpr size_t kTableImageBytes = kCStringTableBytes;                                    // 1236
constexpr size_t kGroupOffset = kTablesOffset + kMetronomeTableImages * kTableImageBytes;  // 24760
static_assert(kGroupOffset == 24760);
static_assert(kGroupOffset + kGroupFieldsBytes == kMetronomeImageBytes);

// Any nonzero byte becomes 1, so a flag that was read is written back in one form only.
uint8_t Flag(uint8_t b) {
    return b != 0 ? 1 : 0;
}

int32_t StoredEntries(std::span<const uint8_t> stored) {
    // Too short to hold the count at offset 8.
    if (stored.size() < kEntriesOffset + 4) return 1;  // the new panel's own
    ByteReader r(stored.subspan(kEntriesOffset, 4));
    return r.I32();
}

}  // namespace

std::vector<uint8_t> MetronomeSaveImage::Write() const {
    ByteWriter w;
    w.I32(top);
    w.I32(left);
    w.I32(entries);
    w.I32(pendingTempo);
    w.I32(pendingNumerator);
    w.I32(pendingDenominator);
    const uint8_t flags[8] = {audioClick, markOne, running, masterTrack, swing, 0, 0, 0};
    w.Bytes(flags, sizeof flags);
    w.I32(swingRate);
    const size_t used = std::min<size_t>(tables.size(), kMetronomeTableImages);
    w.I32(static_cast<int32_t>(used));
    // All 20 table images are written whatever the number in use, which keeps the group fields at
    // their fixed offset.
    for (size_t k = 0; k < kMetronomeTableImages; ++k) {
        C_String_Table t;
        if (k < used) {
            const MetronomeTableImage& in = tables[k];
            for (int i = 0; i < kTableSize; ++i) {
                t.SetTrueValue(i, in.trueValues[static_cast<size_t>(i)]);
                t.SetScaled(i, in.scaled[static_cast<size_t>(i)]);
            }
            // The last byte of the field stays out of the copy, so a long name cannot overwrite
            // its closing zero.
            const size_t n = std::min(in.name.size(), C_String_Table::kTextBytes - 1);
            std::copy_n(in.name.begin(), n, t.text.begin());
            t.number = in.slot;
        } else {
            for (int i = 0; i < kTableSize; ++i) {
                t.SetTrueValue(i, 0.0f);
                t.SetScaled(i, 0);
            }
        }
        WriteCStringTable(w, t);
    }
    WriteGroupFields(w, *this);
    return w.Data();
}

MetronomeSaveImage MetronomeSaveImage::Read(std::span<const uint8_t> image) {
    ByteReader r(image);
    MetronomeSaveImage s;
    s.top = r.I32();
    s.left = r.I32();
    s.entries = r.I32();
    s.pendingTempo = IClamp(1, 999, r.I32());
    s.pendingNumerator = IClamp(1, 999, r.I32());
    // Stepped from 4, so a stored 3 is read as 2 and a stored 0 as 1.
    s.pendingDenominator = StepDenominator(4, r.I32());
    uint8_t flags[8] = {};
    r.Bytes(flags, sizeof flags);
    s.audioClick = Flag(flags[0]);
    s.markOne = Flag(flags[1]);
    s.running = Flag(flags[2]);
    s.masterTrack = Flag(flags[3]);
    s.swing = Flag(flags[4]);
    s.swingRate = IClamp(0, 127, r.I32());
    const int32_t used = IClamp(0, kMetronomeTableImages, r.I32());
    for (int32_t k = 0; k < kMetronomeTableImages; ++k) {
        C_String_Table t;
        if (!ReadCStringTable(r, t)) break;
        // Unused images must still be consumed, or the group fields would be read from the middle
        // of a table.
        if (k >= used) continue;
        MetronomeTableImage out;
        for (int i = 0; i < kTableSize; ++i) {
            out.trueValues[static_cast<size_t>(i)] = t.TrueValue(i);
            out.scaled[static_cast<size_t>(i)] = t.Scaled(i);
        }
        // A name without its zero in the field is read as far as 199 characters.
        const auto end = std::find(t.text.begin(), t.text.begin() + (C_String_Table::kTextBytes - 1), '\0');
        out.name.assign(t.text.begin(), end);
        out.slot = t.number;
        s.tables.push_back(std::move(out));
    }
    ReadGroupFields(r, s);
    return s;
}

std::string MetronomeSaveImage::Problem(std::span<const uint8_t> stored) {
    // Positions as every panel stores them.
    static constexpr std::pair<const char*, size_t> kPositions[] = {
        {"top", 0},
        {"left", 4},
        {"left before its group", kGroupOffset},
        {"top before its group", kGroupOffset + 4}};
    for (const auto& [name, offset] : kPositions) {
        // A position wholly past the end of a short image is no problem, as the new panel's own
        // bytes fill it. One that is cut, such as left (offset 4) in an image of 6 bytes, is
        // refused.
        if (stored.size() <= offset) continue;
        if (stored.size() < offset + 4) return "has an image that ends inside a position";
        ByteReader r(stored.subspan(offset, 4));
        const int32_t v = r.I32();
        if (v < -kMaxPanelPosition || v > kMaxPanelPosition)
            return "is placed outside any room (" + std::string(name) + " " + std::to_string(v) + ")";
    }
    if (!ExtraBytes(stored))
        return "has a master track of " + std::to_string(StoredEntries(stored)) + " entries";
    return {};
}

std::optional<size_t> MetronomeSaveImage::ExtraBytes(std::span<const uint8_t> stored) {
    if (stored.size() > kEntriesOffset && stored.size() < kEntriesOffset + 4) return std::nullopt;
    const int32_t n = StoredEntries(stored);
    // The count is bounded before it is converted to size_t and multiplied. Three entries take 3 x
    // 16 + 4 = 52 bytes; 0 is allowed and leaves the 4 bytes of the loop length.
    if (n < 0 || n > kMaxMasterTrackEntries) return std::nullopt;
    return static_cast<size_t>(n) * kMetronomeEntryBytes + 4;
}

// No count is written here: the image's `entries` must equal the size of this list.
void WriteMasterTrackRecords(ByteWriter& out, const DAT_GUI_MasterTrack& track) {
    for (const DATEinMtEintrag& e : track.entries) {
        out.I32(e.bar);
        out.I32(e.numerator);
        out.I32(e.denominator);
        out.I32(e.tempo);
    }
    out.I32(track.loopLength);
}

DAT_GUI_MasterTrack ReadMasterTrackRecords(ByteReader& in, int32_t entries) {
    DAT_GUI_MasterTrack track;
    track.entries.clear();
    const int32_t n = IClamp(0, kMaxMasterTrackEntries, entries);
    // Only whole records are taken, so data that ends early gives a shorter list.
    for (int32_t k = 0; k < n && in.Remaining() >= kMetronomeEntryBytes; ++k) {
        DATEinMtEintrag e;
        e.bar = in.I32();
        e.numerator = in.I32();
        e.denominator = in.I32();
        e.tempo = in.I32();
        track.entries.push_back(SanitisedEntry(e));
    }
    track.loopLength = in.Remaining() >= 4 ? IClamp(0, 999, in.I32()) : 0;
    // Done after the loop length has been read, so its 4 bytes are consumed even with no entry;
    // Reset then sets the loop to 0.
    if (track.entries.empty()) track.Reset();
    return track;
}

void MetronomeSaveImage::ApplyTo(DatTempo& t) const {
    const MetronomeSaveImage& s = *this;
    t.PendingTempo = s.pendingTempo;
    t.PendingNumerator = s.pendingNumerator;
    t.PendingDenominator = s.pendingDenominator;
    t.AudioClick = s.audioClick;
    t.MarkOne = s.markOne;
    t.MasterTrackOn = s.masterTrack;
    t.SwingOn = s.swing;
    t.SwingRate = s.swingRate;
    // The room's table copies win over the store's; only slots that hold a table take one.
    for (const MetronomeTableImage& ti : s.tables) {
        // Read passes the slot number on as stored, so its range is checked here before it becomes
        // an index.
        if (ti.slot < 0 || ti.slot >= kMetronomeTableSlots) continue;
        Table* table = t.tables2[static_cast<size_t>(ti.slot)].get();
        if (table == nullptr) continue;
        // The values go into the existing Table instead of a new one, so a pointer already given
        // to a parameter stays valid.
        for (int i = 0; i < kTableSize; ++i) {
            table->SetTrueValue(i, ti.trueValues[static_cast<size_t>(i)]);
            table->SetScaled(i, ti.scaled[static_cast<size_t>(i)]);
        }
        table->name = ti.name;
    }
    // The running state comes last, when the settings and tables are in place.
    if (s.running != 0)
        t.RunFromNow();
    else
        t.Stop();
}

}  // namespace zelvo
