/*
 * Converts a Listener's settings, window state and tables to and from a flat byte image with
 * fields at fixed offsets. WriteListenerImage first grows the image and then overlays fields
 * through unchecked setters, so bytes that no setter touches keep their earlier content.
 * ReadListenerImage takes the same fields back through readers that tolerate a short image, bounds
 * the numbers, applies them to the Listener and its Evaluation, and returns the panel's own
 * fields. Writer and reader are paired helper by helper (rows, parameters, switches, table
 * records), so an offset or order changed in one must change in the other.
 */
#include "ListenerSaveImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ByteIO.h"
#include "DatListener.h"
#include "Evaluation.h"
#include "InOutSaveImage.h"
#include "Memory.h"
#include "ParameterCatalogue.h"
#include "Table.h"

namespace zelvo {

namespace li = listener_image;

namespace {

// The settings fields' limits, which a stored value is held to as a typed one is.
constexpr int32_t kMinNotes = 10;
constexpr int32_t kMaxNotes = 100000;
constexpr int32_t kMinSamples = 1000;
constexpr int32_t kMaxSamples = 100000000;
// Window lengths are clamped at both ends, unlike the memory sizes, which are refused above their
// maximum.
constexpr int32_t kMinWindowMs = 1000;
constexpr int32_t kMaxWindowMs = 100000;
// Upper limit, with 0 as the lower one, for every setting read through the rule lambda in
// ReadListenerImage.
constexpr int32_t kMaxRuleValue = 10000;
constexpr int32_t kMaxThreshold = 50;
constexpr int32_t kMaxDiscardPitchAfter = 999;

// The offset is held to the image's size because subspan with an offset beyond the end is
// undefined; a field past the end gives the reader an empty span instead.
int32_t Word(std::span<const uint8_t> image, size_t offset) {
    ByteReader r(image.subspan(std::min(offset, image.size())));
    return r.I32();
}

// Stores the word little-endian whatever the host's byte order: 1000 (0x03E8) becomes E8 03 00 00.
// There is no bounds check, so the image must already reach offset + 4.
void SetWord(std::vector<uint8_t>& image, size_t offset, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (size_t i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

// The bit pattern is copied, not the value converted, so a float comes back exactly as it was.
void SetFloat(std::vector<uint8_t>& image, size_t offset, float v) {
    uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    SetWord(image, offset, static_cast<int32_t>(u));
}

// The low half goes first, which makes the two words one little-endian 64-bit value.
void SetDouble(std::vector<uint8_t>& image, size_t offset, double v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    SetWord(image, offset, static_cast<int32_t>(static_cast<uint32_t>(u)));
    SetWord(image, offset + 4, static_cast<int32_t>(static_cast<uint32_t>(u >> 32)));
}

// Cut to 199 characters and terminated; the rest of the field is zero.
void SetText(std::vector<uint8_t>& image, size_t offset, size_t bytes, const std::string& text) {
    const size_t n = std::min(text.size(), bytes - 1);
    // The whole field is zeroed before the copy, so a shorter name leaves no tail of a longer
    // earlier one, and the last byte stays zero as the terminator.
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(offset), bytes, 0);
    std::copy_n(text.begin(), n, image.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Up to the terminator, or the whole field when it has none: never past it.
std::string Text(std::span<const uint8_t> image, size_t offset, size_t bytes) {
    ByteReader r(image.subspan(std::min(offset, image.size())));
    std::string s(bytes, '\0');
    r.Bytes(s.data(), bytes);
    // A std::string has a zero behind its last character, so strlen stops there even when the
    // field has no terminator. A field of 200 nonzero bytes gives 199 characters, the most SetText
    // stores.
    s.resize(std::min(std::strlen(s.c_str()), bytes - 1));
    return s;
}

// Any positive word counts as on and any negative one as off: 7 gives 1, -1 gives 0.
int32_t Switch(int32_t v) {
    return std::clamp(v, 0, 1);
}
// Channels are counted from 1, so a stored 0 becomes channel 1.
int32_t Channel(int32_t v) {
    return std::clamp(v, 1, 16);
}
int32_t Controller(int32_t v) {
    return std::clamp(v, 0, 127);
}

// Slot 0 starts at 8, slot 1 at 128. Between kParameters and kListening there is room for (12968 -
// 8) / 120 = 108 records; a further slot would overwrite the listening flag and the words behind
// it.
size_t RecordOffset(int slot) {
    return li::kParameters + static_cast<size_t>(slot) * li::kParameterRecordBytes;
}

bool ThreeRows(int kind) {
    return kind == kDisplayAverageMaxMin || kind == kDisplayMilliseconds;
}
// The range test depends on the numeric order of the display kinds: a kind inserted between these
// two gets the group fields as well.
bool HasGroupFields(int kind) {
    return kind >= kDisplayAverageMaxMin && kind <= kDisplayMilliseconds;
}

// Six words, 24 bytes, which is why the three rows of a record start at 0, 24 and 48. ReadRows
// must keep the same order.
void WriteRows(std::vector<uint8_t>& image, size_t at, const EvalRowSends& r) {
    SetWord(image, at, r.RealSend);
    SetWord(image, at + 4, r.RealChannel);
    SetWord(image, at + 8, r.RealController);
    SetWord(image, at + 12, r.ScaledSend);
    SetWord(image, at + 16, r.ScaledChannel);
    SetWord(image, at + 20, r.ScaledController);
}

EvalRowSends ReadRows(std::span<const uint8_t> image, size_t at) {
    EvalRowSends r;
    r.RealSend = Switch(Word(image, at));
    r.RealChannel = Channel(Word(image, at + 4));
    r.RealController = Controller(Word(image, at + 8));
    r.ScaledSend = Switch(Word(image, at + 12));
    r.ScaledChannel = Channel(Word(image, at + 16));
    r.ScaledController = Controller(Word(image, at + 20));
    return r;
}

// The display kind decides which part of a 120-byte record is filled: rows in bytes 0 to 71,
// surprise, diffusion and comparison settings from 72 to 107, scale settings from 108 to 115. The
// rest of the record stays as the image had it. The Listener must have an Evaluation, since it is
// dereferenced unchecked.
void WriteParameters(std::vector<uint8_t>& image, DatListener& l) {
    const auto& catalogue = ParameterCatalogue();
    Evaluation& e = *l.Analysis();
    for (int slot = 0; slot < kEvalParameterSlots; ++slot) {
        const int kind = catalogue[static_cast<size_t>(slot)].DisplayKind;
        const EvalParameterImage& p = l.Window.Parameters[static_cast<size_t>(slot)];
        const size_t at = RecordOffset(slot);
        if (HasGroupFields(kind)) {
            WriteRows(image, at, p.Rows[kMinRow]);
            if (ThreeRows(kind)) {
                WriteRows(image, at + 24, p.Rows[kMaxRow]);
                WriteRows(image, at + 48, p.Rows[kAverageRow]);
            }
            SetWord(image, at + 72, p.CanSurprise);
            // The word at 76 is skipped, so the double starts on a multiple of eight, in the
            // record and in the image.
            SetDouble(image, at + 80, p.SurpriseFactor);
            SetWord(image, at + 88, p.DiffusionSend);
            SetWord(image, at + 92, p.DiffusionChannel);
            SetWord(image, at + 96, p.DiffusionController);
            SetWord(image, at + 100, p.CompareWithAux);
            SetWord(image, at + 104, p.CompareWithLast);
        } else if (kind == kDisplayScale) {
            // These two belong to the Evaluation as a whole, not to the slot. Should the catalogue
            // have several scale slots, each record holds the same pair and the last one read
            // wins.
            SetWord(image, at + 108, e.AvoidChromatics);
            SetWord(image, at + 112, e.DiscardPitchAfter);
        }
    }
}

// Must choose fields by the same kind tests as WriteParameters, otherwise it would take in bytes
// that were never written for that slot.
void ReadParameters(std::span<const uint8_t> image, DatListener& l) {
    const auto& catalogue = ParameterCatalogue();
    Evaluation& e = *l.Analysis();
    for (int slot = 0; slot < kEvalParameterSlots; ++slot) {
        const int kind = catalogue[static_cast<size_t>(slot)].DisplayKind;
        EvalParameterImage& p = l.Window.Parameters[static_cast<size_t>(slot)];
        const size_t at = RecordOffset(slot);
        if (HasGroupFields(kind)) {
            p.Rows[kMinRow] = ReadRows(image, at);
            if (ThreeRows(kind)) {
                p.Rows[kMaxRow] = ReadRows(image, at + 24);
                p.Rows[kAverageRow] = ReadRows(image, at + 48);
            }
            p.CanSurprise = Switch(Word(image, at + 72));
            // Read with its own reader, not through Word, so Ok can tell a factor cut off by the
            // image's end. A range test is used because std::clamp would pass a NaN on.
            ByteReader r(image.subspan(std::min(at + 80, image.size())));
            const double factor = r.F64();
            // A NaN or a factor out of range is refused: the current one stays.
            if (r.Ok() && factor >= 0.0 && factor <= 127.0) p.SurpriseFactor = factor;
            p.DiffusionSend = Switch(Word(image, at + 88));
            p.DiffusionChannel = Channel(Word(image, at + 92));
            p.DiffusionController = Controller(Word(image, at + 96));
            p.CompareWithAux = Switch(Word(image, at + 100));
            p.CompareWithLast = Switch(Word(image, at + 104));
        } else if (kind == kDisplayScale) {
            e.AvoidChromatics = Switch(Word(image, at + 108));
            e.DiscardPitchAfter = std::clamp(Word(image, at + 112), 0, kMaxDiscardPitchAfter);
        }
    }
}

// The array's order is the stored order of the words from kSwitches, shared by writing and
// reading. Reordering it would exchange switches in rooms already saved. The pointers are valid
// only as long as the Evaluation.
std::array<Relaxed<int32_t>*, 7> SwitchesOf(Evaluation& e) {
    return {&e.PulseCanSwitchOn,           &e.PitchLoopCanSwitchOn, &e.RhythmLoopCanSwitchOn,
            &e.PulseCanSwitchOff,          &e.LoopCanSwitchOff,     &e.PitchLoopSetsTimeSignature,
            &e.RhythmLoopSetsTimeSignature};
}

// The two value arrays take 512 bytes each, room for 128 four-byte values, at 4 and 516. The
// second reference word follows at 1028, then the name at 1032 and the slot at 1232, which ends
// the record at 1236.
void WriteTableRecord(std::vector<uint8_t>& image, size_t at, const Table& t, int32_t slot) {
    SetWord(image, at, 0);  // name reference
    for (int i = 0; i < kTableSize; ++i) {
        SetFloat(image, at + li::kTrueValues + 4 * static_cast<size_t>(i), t.TrueValue(i));
        SetWord(image, at + li::kScaledValues + 4 * static_cast<size_t>(i), t.Scaled(i));
    }
    SetWord(image, at + li::kRecordName - 4, 0);  // table-editor reference
    SetText(image, at + li::kRecordName, li::kNameBytes, t.name);
    SetWord(image, at + li::kRecordSlot, slot);
}

// All values are read into local arrays first, so a record cut off among its values leaves the
// table as it was instead of half replaced.
void ReadTableRecord(std::span<const uint8_t> image, size_t at, Table& t) {
    ByteReader r(image.subspan(std::min(at + li::kTrueValues, image.size())));
    std::array<float, kTableSize> trueValues{};
    std::array<int32_t, kTableSize> scaled{};
    for (float& v : trueValues) v = r.F32();
    // The same reader simply runs on, which works because the scaled values start right behind the
    // true ones: 4 + 4 * 128 = 516.
    for (int32_t& v : scaled) v = r.I32();
    if (!r.Ok()) return;
    for (int i = 0; i < kTableSize; ++i) {
        t.SetTrueValue(i, trueValues[static_cast<size_t>(i)]);
        t.SetScaled(i, scaled[static_cast<size_t>(i)]);
    }
    t.name = Text(image, at + li::kRecordName, li::kNameBytes);
}

// Compacted: the tables of the used slots one after the other, each with its slot.
void WriteTables(std::vector<uint8_t>& image, DatListener& l) {
    int32_t used = 0;
    for (int s = 0; s < li::kCountedTableSlots; ++s)
        used += l.tables1[static_cast<size_t>(s)] != nullptr ? 1 : 0;
    SetWord(image, li::kTableCount, used);
    SetWord(image, li::kControlTableCount, li::kControlRecordCount);
    // Counts the records written, while s runs over the slots. Tables in slots 0 and 5 go to
    // records 0 and 1, whose slot words hold 0 and 5. As next never exceeds s, the records stay
    // within their area.
    size_t next = 0;
    for (int s = 0; s < li::kTableRecordCount; ++s) {
        const size_t at = li::kTableRecords + static_cast<size_t>(s) * li::kTableRecordBytes;
        // The two reference words are zeroed in each record, used or not.
        SetWord(image, at, 0);
        SetWord(image, at + li::kRecordName - 4, 0);
        if (const Table* t = l.tables1[static_cast<size_t>(s)].get()) {
            WriteTableRecord(image, li::kTableRecords + next * li::kTableRecordBytes, *t, s);
            ++next;
        }
    }
    next = 0;
    for (int s = 0; s < li::kControlRecordCount; ++s) {
        const size_t at = li::kControlRecords + static_cast<size_t>(s) * li::kTableRecordBytes;
        SetWord(image, at, 0);
        SetWord(image, at + li::kRecordName - 4, 0);
        if (const Table* t = l.tables3[static_cast<size_t>(s)].get()) {
            WriteTableRecord(image, li::kControlRecords + next * li::kTableRecordBytes, *t, s);
            ++next;
        }
    }
}

// The room's copies replace the tables in the slots the records name; a record whose slot
// is out of range or holds no table is skipped.
void ReadTables(std::span<const uint8_t> image, DatListener& l) {
    // The stored count is bounded before it drives the loop, so a negative one reads no records
    // and a huge one does not run into the control records behind.
    const int32_t count = std::clamp(Word(image, li::kTableCount), 0, li::kTableRecordCount);
    for (int i = 0; i < count; ++i) {
        const size_t at = li::kTableRecords + static_cast<size_t>(i) * li::kTableRecordBytes;
        const int32_t slot = Word(image, at + li::kRecordSlot);
        // Tested while the slot is still signed: cast to size_t, a negative one would become a
        // huge index. When two records name the same slot, the later one replaces the earlier.
        if (slot < 0 || slot >= li::kTableRecordCount) continue;
        if (Table* t = l.tables1[static_cast<size_t>(slot)].get()) ReadTableRecord(image, at, *t);
    }
    const int32_t controls = std::clamp(Word(image, li::kControlTableCount), 0, li::kControlRecordCount);
    for (int i = 0; i < controls; ++i) {
        const size_t at = li::kControlRecords + static_cast<size_t>(i) * li::kTableRecordBytes;
        const int32_t slot = Word(image, at + li::kRecordSlot);
        if (slot < 0 || slot >= li::kControlRecordCount) continue;
        if (Table* t = l.tables3[static_cast<size_t>(slot)].get()) ReadTableRecord(image, at, *t);
    }
}

}  // namespace

int32_t AcceptedMemoryNotes(int64_t notes) {
    // Compared in 64 bits before the narrowing cast, so a huge typed number cannot wrap into the
    // valid range. 100000 is accepted, 100001 gives -1, and 5 gives 10.
    if (notes > kMaxNotes) return -1;
    return static_cast<int32_t>(std::max<int64_t>(notes, kMinNotes));
}

// Works as AcceptedMemoryNotes does: 500 gives 1000, 100000001 gives -1.
int32_t AcceptedMemorySamples(int64_t samples) {
    if (samples > kMaxSamples) return -1;
    return static_cast<int32_t>(std::max<int64_t>(samples, kMinSamples));
}

void WriteListenerImage(std::vector<uint8_t>& image, DatListener& l, const ListenerPanelImage& panel) {
    // Has to come before any setter, as they index without checking. Growing keeps the bytes
    // already there, and a longer image is not cut.
    if (image.size() < li::kSize) image.resize(li::kSize, 0);
    SetWord(image, li::kTop, StoredPanelPosition(panel.top));
    SetWord(image, li::kLeft, StoredPanelPosition(panel.left));
    SetText(image, li::kModuleName, li::kNameBytes, panel.name);
    WriteParameters(image, l);

    Evaluation& e = *l.Analysis();
    // There may be no memory yet; both sizes are then stored as 0.
    const Memory* memory = l.CurrentMemory();
    SetWord(image, li::kListening, l.Listening() ? 1 : 0);
    SetWord(image, li::kMemoryNotes, memory != nullptr ? memory->RequestedCapacity : 0);
    SetWord(image, li::kMemorySamples, memory != nullptr ? memory->Audio->Capacity() : 0);
    // Only the milliseconds are stored; the length in ticks is derived again on reading.
    SetWord(image, li::kMainWindow, (*e.Main)[EvalWord::WindowLengthMs]);
    SetWord(image, li::kAuxWindow, (*e.Aux)[EvalWord::WindowLengthMs]);
    SetWord(image, li::kMaxIntervalRest, e.MaxIntervalRest);
    SetWord(image, li::kChordDeltaTime, l.ChordDeltaTime());
    SetWord(image, li::kMinGroupRest, e.MinGroupRest);
    SetWord(image, li::kMinGroupNoteLength, e.MinGroupNoteLength);
    SetWord(image, li::kIgnoreRestsBelow, e.IgnoreRestsBelow);
    SetWord(image, li::kOnThreshold, e.OnThreshold);
    SetWord(image, li::kOffThreshold, e.OffThreshold);
    SetWord(image, li::kLongTEval, e.LongTEval);
    SetWord(image, li::kShortTEval, e.ShortTEval);
    SetWord(image, li::kSurpriseAttack, l.Window.SurpriseAttack);
    SetWord(image, li::kSurpriseDecay, l.Window.SurpriseDecay);
    SetWord(image, li::kMaxLoopLength, e.MaxLoopLength);
    const auto switches = SwitchesOf(e);
    for (size_t i = 0; i < switches.size(); ++i) SetWord(image, li::kSwitches + 4 * i, *switches[i]);
    SetWord(image, li::kScrollPosition, l.Window.ScrollPosition);
    SetWord(image, li::kSortOrder, l.Window.SortOrder);
    SetWord(image, li::kGotoEntry, l.Window.GotoEntry);
    SetWord(image, li::kShowAux, l.Window.ShowAux);
    SetWord(image, li::kShowMelodyChords, l.Window.ShowMelodyChords);

    SetWord(image, li::kLeftBeforeGroup, panel.leftBeforeGroup);
    SetWord(image, li::kTopBeforeGroup, panel.topBeforeGroup);
    SetWord(image, li::kGroupState, panel.groupState);
    SetText(image, li::kGroupName, li::kNameBytes, panel.groupName);
    SetWord(image, li::kGroupLabelWanted, panel.groupLabelWanted);
    WriteTables(image, l);
}

// Changes the Listener as it goes rather than collecting everything first, so a caller that wants
// to reject an image must do so beforehand, with ListenerImageProblem.
ListenerPanelImage ReadListenerImage(std::span<const uint8_t> image, DatListener& l) {
    ListenerPanelImage panel;
    panel.top = StoredPanelPosition(Word(image, li::kTop));
    panel.left = StoredPanelPosition(Word(image, li::kLeft));
    panel.name = Text(image, li::kModuleName, li::kNameBytes);
    ReadParameters(image, l);

    // The memory sizes as the settings fields take them, notes first; one rebuild for both.
    const Memory* memory = l.CurrentMemory();
    // The requested capacity is compared because that is what the writer stores, so reopening an
    // unchanged room does not rebuild the memory.
    const int32_t currentNotes = memory != nullptr ? memory->RequestedCapacity : kDefaultMemoryNotes;
    const int32_t currentSamples = memory != nullptr ? memory->Audio->Capacity() : kDefaultAudioSamples;
    int32_t notes = AcceptedMemoryNotes(Word(image, li::kMemoryNotes));
    int32_t samples = AcceptedMemorySamples(Word(image, li::kMemorySamples));
    // A refused size falls back to the current one by itself, and the other size can still take
    // effect.
    if (notes < 0) notes = currentNotes;
    if (samples < 0) samples = currentSamples;
    // The accepted values are compared, not the stored words: a stored 5 becomes 10 notes and
    // causes no rebuild when the memory already has 10.
    if (notes != currentNotes || samples != currentSamples) l.ResizeMemory(notes, samples);

    // Fetched after ResizeMemory, so the settings below go to the evaluation the Listener holds
    // from then on.
    Evaluation& e = *l.Analysis();
    const auto window = [&image](size_t offset) {
        return std::clamp(Word(image, offset), kMinWindowMs, kMaxWindowMs);
    };
    // A tick is 5 ms, and both units are set together so that they agree. The clamped range gives
    // 200 to 20000 ticks, and the division rounds down: 1003 ms gives 200.
    const int32_t mainMs = window(li::kMainWindow);
    const int32_t auxMs = window(li::kAuxWindow);
    (*e.Main)[EvalWord::WindowLengthMs] = mainMs;
    (*e.Main)[EvalWord::WindowLengthTicks] = mainMs / 5;
    (*e.Aux)[EvalWord::WindowLengthMs] = auxMs;
    (*e.Aux)[EvalWord::WindowLengthTicks] = auxMs / 5;
    const auto rule = [&image](size_t offset) { return std::clamp(Word(image, offset), 0, kMaxRuleValue); };
    e.MaxIntervalRest = rule(li::kMaxIntervalRest);
    l.SetChordDeltaTime(rule(li::kChordDeltaTime));
    e.MinGroupRest = rule(li::kMinGroupRest);
    e.MinGroupNoteLength = rule(li::kMinGroupNoteLength);
    e.IgnoreRestsBelow = rule(li::kIgnoreRestsBelow);
    e.OnThreshold = std::clamp(Word(image, li::kOnThreshold), 0, kMaxThreshold);
    e.OffThreshold = std::clamp(Word(image, li::kOffThreshold), 0, kMaxThreshold);
    e.LongTEval = rule(li::kLongTEval);
    e.ShortTEval = rule(li::kShortTEval);
    l.Window.SurpriseAttack = std::clamp(Word(image, li::kSurpriseAttack), 1, 20);
    l.Window.SurpriseDecay = std::clamp(Word(image, li::kSurpriseDecay), 1, 20);
    e.MaxLoopLength = rule(li::kMaxLoopLength);
    const auto switches = SwitchesOf(e);
    for (size_t i = 0; i < switches.size(); ++i) *switches[i] = Switch(Word(image, li::kSwitches + 4 * i));
    // Applied after the parameter records, memory sizes and evaluation settings, so the Listener
    // is switched with those already in place.
    l.SetActive(Switch(Word(image, li::kListening)) != 0);

    // Only negative positions are ruled out here; no upper end is applied.
    l.Window.ScrollPosition = std::max(0, Word(image, li::kScrollPosition));
    // Orders 1..3; any other word is taken modulo 3, never negative (0 is order 3).
    const int32_t order = ((Word(image, li::kSortOrder) % 3) + 3) % 3;
    // The remainder in C++ takes the dividend's sign, hence the added 3 and the second remainder:
    // -1 gives 2, 4 gives 1, and 3 gives 0, which is turned back into 3.
    l.Window.SortOrder = order == 0 ? 3 : order;
    l.Window.GotoEntry = std::max(0, Word(image, li::kGotoEntry));
    l.Window.ShowAux = Switch(Word(image, li::kShowAux));
    l.Window.ShowMelodyChords = Switch(Word(image, li::kShowMelodyChords));

    panel.leftBeforeGroup = StoredPanelPosition(Word(image, li::kLeftBeforeGroup));
    panel.topBeforeGroup = StoredPanelPosition(Word(image, li::kTopBeforeGroup));
    const int32_t group = Word(image, li::kGroupState);
    // An unknown state falls back to 0, not to the nearest valid one: 7 gives 0, not 2.
    panel.groupState = group >= 0 && group <= 2 ? group : 0;
    panel.groupName = Text(image, li::kGroupName, li::kNameBytes);
    panel.groupLabelWanted = Switch(Word(image, li::kGroupLabelWanted));
    ReadTables(image, l);
    return panel;
}

// Needs no Listener and changes nothing; an empty string means no problem. An image that ends
// exactly at a field's edge passes the size test: 12972 or 12976 bytes are accepted there, 12973
// to 12975 end inside the note count and 12977 to 12979 inside the sample count.
std::string ListenerImageProblem(std::span<const uint8_t> stored) {
    std::string problem = ThruSaveImage::Problem(stored);
    // The check shared through ThruSaveImage comes first, so its message is the one reported when
    // both would find something.
    if (!problem.empty()) return problem;
    // A size out of range is held to the settings fields' range as it is read; only a size
    // cut off by the image's end cannot be read.
    for (const size_t at : {li::kMemoryNotes, li::kMemorySamples})
        if (stored.size() > at && stored.size() < at + 4)
            return "has an image that ends inside its memory size";
    return {};
}

}  // namespace zelvo
