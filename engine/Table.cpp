/*
 * Keeps pairs of numbers, a float true value and an integer scaled value under one index, and
 * moves them between memory, byte streams and .tbl files. Both columns are arrays of atomics, so
 * one thread may read entries while another edits them; setting one column leaves the other as it
 * was. Loading runs from ReadTblFile through ParseTbl into ReadTableBody, saving from WriteTblFile
 * through TblImage into WriteTableBody, and these two body functions must agree on the layout. The
 * searches go from a value back to the nearest index.
 */
#include "Table.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "NumericHelpers.h"
#include "Random.h"

namespace zelvo {

namespace {
// Relaxed order keeps each load or store whole but orders nothing between entries, so a reader
// during an edit may see a new true value beside an old scaled one.
constexpr auto kRelaxed = std::memory_order_relaxed;
// Distances start here, so a value farther than this from every entry gives index 0.
constexpr float kFarTrue = 10000000.0f;
constexpr int64_t kFarScaled = 10000000;

// Index of a plateau member: `best` plus a random step over the `n` equal entries after it.
int PickOnPlateau(int best, int n) {
    if (n == 0) return best;
    // The bound is n + 1 because best itself can be picked: best 5 with n 2 gives 5, 6 or 7.
    return best + static_cast<int>(Random::Below(static_cast<uint32_t>(n) + 1u));
}
}  // namespace

// A new table is the identity: entry i holds i in both columns.
Table::Table() {
    for (int i = 0; i < kTableSize; ++i) {
        trueValues_[static_cast<size_t>(i)].store(static_cast<float>(i), kRelaxed);
        scaled_[static_cast<size_t>(i)].store(i, kRelaxed);
    }
}

Table::~Table() = default;

Table::Table(const Table& other) : name(other.name) {
    CopyValuesFrom(other);
}

Table& Table::operator=(const Table& other) {
    if (this != &other) {
        name = other.name;
        CopyValuesFrom(other);
    }
    return *this;
}

// Atomics cannot be copied as a whole array, so this goes entry by entry; an edit to the source
// meanwhile can leave a mix of old and new values.
void Table::CopyValuesFrom(const Table& other) {
    for (size_t i = 0; i < kTableSize; ++i) {
        trueValues_[i].store(other.trueValues_[i].load(kRelaxed), kRelaxed);
        scaled_[i].store(other.scaled_[i].load(kRelaxed), kRelaxed);
    }
}

// An index outside the table reads the nearest end entry, whereas the setters ignore such an
// index, so a stray write cannot change an end entry.
int32_t Table::Scaled(int index) const {
    return scaled_[static_cast<size_t>(IClamp(0, kTableSize - 1, index))].load(kRelaxed);
}

float Table::TrueValue(int index) const {
    return trueValues_[static_cast<size_t>(IClamp(0, kTableSize - 1, index))].load(kRelaxed);
}

void Table::SetTrueValue(int index, float value) {
    if (index >= 0 && index < kTableSize) trueValues_[static_cast<size_t>(index)].store(value, kRelaxed);
}

void Table::SetScaled(int index, int32_t value) {
    if (index >= 0 && index < kTableSize) scaled_[static_cast<size_t>(index)].store(value, kRelaxed);
}

namespace {

// The first index whose distance is least (starting from `far`, so the first of equal
// distances wins), then a random index among it and the entries right after it that hold
// the same value.
template <class T, class Distance, class Far>
int NearestOnPlateau(const std::array<T, kTableSize>& v, Distance distance, Far far) {
    int best = 0;
    Far bestDistance = far;
    for (int i = 0; i < kTableSize; ++i) {
        const Far d = distance(v[static_cast<size_t>(i)]);
        // A NaN distance never compares less, so a NaN entry is passed over and a NaN search value
        // leaves best at 0.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    // Looking to the right is enough, since an equal entry just before best would have won
    // already. With entries 1, 4, 4, 4, 9 and value 5, best is 1 and n becomes 2, so the result is
    // 1, 2 or 3.
    int n = 0;
    while (best + n + 1 < kTableSize &&
           v[static_cast<size_t>(best) + static_cast<size_t>(n) + 1] == v[static_cast<size_t>(best)])
        ++n;
    return PickOnPlateau(best, n);
}

}  // namespace

int Table::IndexOfTrueValue(float value) const {
    // One snapshot, so an edit in between cannot split the plateau count.
    std::array<float, kTableSize> v{};
    for (size_t i = 0; i < kTableSize; ++i) v[i] = trueValues_[i].load(kRelaxed);
    return NearestOnPlateau(
        v, [value](float t) { return FAbs(value - t); }, kFarTrue);
}

int Table::IndexOfScaled(int value) const {
    std::array<int32_t, kTableSize> v{};
    for (size_t i = 0; i < kTableSize; ++i) v[i] = scaled_[i].load(kRelaxed);
    // 64-bit, so values from a damaged file cannot overflow the distance.
    return NearestOnPlateau(
        v,
        [value](int32_t s) {
            const int64_t d = static_cast<int64_t>(value) - s;
            return d < 0 ? -d : d;
        },
        kFarScaled);
}

// NaN must be caught first, as it fails both range tests. The upper test uses >= because
// 2147483648 is one above the largest int32_t, while the lower limit itself still fits. Halves
// round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t ScaledFromTrue(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value < -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::lround(value));
}

C_String_Table::C_String_Table() = default;
C_String_Table::~C_String_Table() = default;

void WriteTableBody(ByteWriter& w, const Table& table) {
    w.I32(0);
    for (int i = 0; i < kTableSize; ++i) w.F32(table.TrueValue(i));
    for (int i = 0; i < kTableSize; ++i) w.I32(table.Scaled(i));
    w.I32(0);
}

size_t ReadTableBody(ByteReader& r, Table& table) {
    // Taken before the first read, because reading uses up what remains.
    const size_t present = std::min(r.Remaining(), kTableBodyBytes);
    r.Skip(4);
    for (int i = 0; i < kTableSize; ++i) {
        const float f = r.F32();
        // Checked before storing, so entries past the end of the data keep their old values: after
        // the leading word and 40 more bytes, only true values 0 to 9 have changed.
        if (!r.Ok()) return present;
        table.SetTrueValue(i, f);
    }
    for (int i = 0; i < kTableSize; ++i) {
        const int32_t v = r.I32();
        if (!r.Ok()) return present;
        table.SetScaled(i, v);
    }
    r.Skip(4);  // the writer's editor word; a table read back has no editor
    return present;
}

void WriteCStringTable(ByteWriter& w, const C_String_Table& table) {
    WriteTableBody(w, table);
    w.Bytes(table.text.data(), table.text.size());
    w.I32(table.number);
}

// False does not mean an unchanged table: values read before the data ran out are already stored,
// and so is the text when only the number is missing.
bool ReadCStringTable(ByteReader& r, C_String_Table& table) {
    ReadTableBody(r, table);
    std::array<char, C_String_Table::kTextBytes> text{};
    r.Bytes(text.data(), text.size());
    if (!r.Ok()) return false;
    table.text = text;
    const int32_t number = r.I32();
    if (!r.Ok()) return false;
    table.number = number;
    return true;
}

TblReadResult ParseTbl(std::span<const uint8_t> data, Table& table) {
    TblReadResult result;
    result.oversized = data.size() > kTblFileBytes;
    // Bytes past the full size are cut off here, so an oversized file still counts as Complete and
    // only the flag tells.
    result.bytes = std::min(data.size(), kTblFileBytes);
    ByteReader r(data.first(result.bytes));
    ReadTableBody(r, table);
    // The text block is skipped: the name comes from the file name.
    result.status = result.bytes == kTblFileBytes ? TblReadStatus::Complete : TblReadStatus::Short;
    return result;
}

std::optional<std::vector<uint8_t>> ReadTblHead(const std::filesystem::path& path) {
    // One byte more than a file holds tells an oversized file from a full one.
    return ReadFileHead(path, kTblFileBytes + 1);
}

TblReadResult ReadTblFile(const std::filesystem::path& path, Table& table) {
    const std::optional<std::vector<uint8_t>> data = ReadTblHead(path);
    if (!data) return {};
    return ParseTbl(*data, table);
}

// An empty result means there is nothing to report: the file was complete and not oversized.
std::string DescribeTblProblem(const std::filesystem::path& path, const TblReadResult& result) {
    const std::string file = path.filename().string();
    switch (result.status) {
        case TblReadStatus::Unreadable:
            return file + ": cannot be read";
        case TblReadStatus::Short:
            return file + ": only " + std::to_string(result.bytes) + " of " + std::to_string(kTblFileBytes) +
                   " bytes; the values it lacks stay as in a new table";
        case TblReadStatus::Complete:
            if (result.oversized)
                return file + ": larger than " + std::to_string(kTblFileBytes) + " bytes; only the first " +
                       std::to_string(kTblFileBytes) + " were read";
            return {};
    }
    return {};
}

std::vector<uint8_t> TblImage(const Table& table, const std::string& text) {
    ByteWriter w;
    WriteTableBody(w, table);
    w.FixedString(text, kTblTextBytes);
    return std::move(w.Data());
}

bool WriteTblFile(const std::filesystem::path& path, const Table& table, const std::string& text) {
    const std::vector<uint8_t> image = TblImage(table, text);
    return SaveFileAtomically(path, image);
}

// Cuts at the first ".tbl" wherever it stands: "bass.tbl" gives "bass" and "a.tbl.bak" gives "a".
std::string TableNameFromFileName(const std::string& fileName) {
    const size_t cut = fileName.find(".tbl");
    return cut == std::string::npos ? fileName : fileName.substr(0, cut);
}

}  // namespace zelvo
