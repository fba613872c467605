#pragma once
// A value table maps the 128 controller values onto a parameter's range and back.
// Threads: engine threads read values (Scaled, TrueValue, the inverse lookups) while the
// table editor on the GUI thread writes them; every value is a relaxed atomic of its own.
// The name belongs to the GUI thread.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "StableId.h"

namespace zelvo {

inline constexpr int kTableSize = 128;
inline constexpr char kDefaultTableName[] = "Default Table";

class Table {
public:
    Table();  // the identity, named "Default Table"
    virtual ~Table();
    // Copies name and values; the copy is a table of its own, with a new id.
    Table(const Table& other);
    Table& operator=(const Table& other);  // name and values; keeps its own id

    // Any thread. The index is clamped to 0..127.
    int32_t Scaled(int index) const;
    float TrueValue(int index) const;
    // Any thread. The controller value whose value lies nearest; on a plateau of equal
    // values right after the nearest one, a random index of the plateau.
    int IndexOfTrueValue(float value) const;
    int IndexOfScaled(int value) const;

    // GUI thread (the editor, readers). Indexes outside 0..127 are ignored.
    void SetTrueValue(int index, float value);
    void SetScaled(int index, int32_t value);
    void CopyValuesFrom(const Table& other);

    std::string name = kDefaultTableName;
    // Names the table to the desktop, which keeps the editor open on it. Any thread.
    StableId Id() const { return id_; }

private:
    const StableId id_ = NewStableId();
    std::array<std::atomic<float>, kTableSize> trueValues_;
    std::array<std::atomic<int32_t>, kTableSize> scaled_;
};

// A true value becomes its scaled value by rounding half away from zero, saturated to
// the int32 range (NaN gives 0).
int32_t ScaledFromTrue(float value);

// The variant that raw save records carry (C_String = with a fixed text field): a table
// followed by a 200-byte text field and one int32. Threads as `Table`; the text and
// number belong to the GUI thread.
class C_String_Table : public Table {
public:
    static constexpr size_t kTextBytes = 200;
    C_String_Table();
    ~C_String_Table() override;
    C_String_Table(const C_String_Table&) = default;
    C_String_Table& operator=(const C_String_Table&) = default;

    std::array<char, kTextBytes> text{};
    int32_t number = 0;
};

// --- the byte layout shared by ".tbl" files and save records ---
// GUI thread (table files, room images); a read writes each value atomically, as the editor does.

inline constexpr size_t kTableBodyBytes = 1032;  // unused word, 128 floats, 128 ints, unused word
inline constexpr size_t kTblTextBytes = 1000;
inline constexpr size_t kTblFileBytes = kTableBodyBytes + kTblTextBytes;  // 2032
inline constexpr size_t kCStringTableBytes = kTableBodyBytes + C_String_Table::kTextBytes + 4;

// Writes the 1032-byte body; the two unused words are written as 0.
void WriteTableBody(ByteWriter& w, const Table& table);
// Reads the body value by value into `table`; values the data does not reach keep what
// the table held. Returns how many of the 1032 bytes were present.
size_t ReadTableBody(ByteReader& r, Table& table);

void WriteCStringTable(ByteWriter& w, const C_String_Table& table);
// False when the record is short; what was present has been read.
bool ReadCStringTable(ByteReader& r, C_String_Table& table);

// --- ".tbl" files ---
// GUI thread: the table store and the table editor use them.

// How far a ".tbl" value-table file was read (Tbl = table).
enum class TblReadStatus {
    Complete,    // 2032 bytes or more; only the first 2032 were read
    Short,       // read as far as it went; the rest keeps the table's values
    Unreadable,  // could not be opened or read; the table is unchanged
};

// What reading a ".tbl" file gave: how far it went and how many bytes it looked at.
struct TblReadResult {
    TblReadStatus status = TblReadStatus::Unreadable;
    size_t bytes = 0;        // bytes of the file that were looked at (at most 2032)
    bool oversized = false;  // the file holds more than 2032 bytes
};

// Reads the values of a ".tbl" image; the text block is skipped. The name is never taken
// from the contents.
TblReadResult ParseTbl(std::span<const uint8_t> data, Table& table);
// The first bytes of the file at `path`: a whole image and one byte more at most, so an
// oversized file shows as such without being read whole. nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadTblHead(const std::filesystem::path& path);
// Reads at most the first 2032 bytes of the file at `path` into `table`.
TblReadResult ReadTblFile(const std::filesystem::path& path, Table& table);
// A one-line description of a result for messages and logs ("" when complete).
std::string DescribeTblProblem(const std::filesystem::path& path, const TblReadResult& result);

// The 2032-byte image: body and `text` (cut to 999 bytes and zero-terminated).
std::vector<uint8_t> TblImage(const Table& table, const std::string& text);
// Writes the image atomically; false when it could not be written.
bool WriteTblFile(const std::filesystem::path& path, const Table& table, const std::string& text);

// The table name a file name gives: cut at the first ".tbl" (case-sensitive), else whole.
std::string TableNameFromFileName(const std::string& fileName);

}  // namespace zelvo
