/*
 * Checks 128-entry tables that pair a float true value with an integer scaled value, from index
 * lookups through the 2032-byte file image to the store that loads a folder of such files and
 * restores missing ones. Most cases lean on two known contents: the identity table, where entry i
 * holds i, and the marked table, which shares no value with it, so a single comparison tells
 * whether an entry was read or left at its default. The folder tests work in a temporary
 * directory. Answers and chosen files are queued in the scripted dialogs before the store is
 * called, and the recorded messages and requests are compared afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "Random.h"
#include "Table.h"
#include "TableStore.h"
#include "TempBaseFolder.h"
#include "UserDialogs.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// A table whose values differ from the identity everywhere.
Table MarkedTable() {
    Table t;
    for (int i = 0; i < kTableSize; ++i) {
        // Entry 0 gets 1000.5 and -1, entry 127 gets 1127.5 and -382. These floats are exactly
        // representable, so the tests can compare them with EXPECT_EQ instead of a tolerance.
        t.SetTrueValue(i, 1000.5f + static_cast<float>(i));
        t.SetScaled(i, -3 * i - 1);
    }
    return t;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& data) {
    // Binary mode keeps the bytes as given; text mode may translate newlines on some platforms and
    // shift the offsets.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A file that cannot be opened yields an empty vector, so callers check the size before they parse
// the content.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TempDirTest : public ::testing::Test {
protected:
    // The protected folder lies inside Tables, so this one call creates both levels.
    void SetUp() override { fs::create_directories(dir_ / "Tables" / "OriginalTablesProtected"); }

    fs::path Tables() const { return dir_ / "Tables"; }
    fs::path Protected() const { return dir_ / "Tables" / "OriginalTablesProtected"; }

    // Must stay declared before dir_: members are initialised in declaration order, and dir_ takes
    // its value from base_.Path().
    test::TempBaseFolder base_{"zelvo-tables"};
    const fs::path dir_ = base_.Path();
};

TEST(TableTest, NewTableIsIdentityAndLookupsClampTheIndex) {
    const Table t;
    EXPECT_EQ(t.name, "Default Table");
    EXPECT_NE(t.Id(), 0u);
    const struct {
        int index;
        // Indexes below 0 end at entry 0 and those above 127 at entry 127, so -5 reads 0 and 200
        // reads 127.
        int expected;
    } cases[] = {{-5, 0}, {0, 0}, {64, 64}, {127, 127}, {200, 127}, {std::numeric_limits<int>::min(), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(t.Scaled(c.index), c.expected) << c.index;
        EXPECT_EQ(t.TrueValue(c.index), static_cast<float>(c.expected)) << c.index;
    }
}

TEST(TableTest, CopyTakesNameAndValuesButNotTheId) {
    // Construction and assignment treat the id differently: a newly built copy gets an id of its
    // own, while an assigned table keeps the one it had.
    Table a = MarkedTable();
    a.name = "Bass";
    const Table b(a);
    EXPECT_EQ(b.name, "Bass");
    EXPECT_NE(b.Id(), a.Id());  // an editor open on `a` is not one of `b`
    for (int i = 0; i < kTableSize; ++i) {
        EXPECT_EQ(b.TrueValue(i), a.TrueValue(i));
        EXPECT_EQ(b.Scaled(i), a.Scaled(i));
    }
    Table c;
    const StableId own = c.Id();
    c = a;
    EXPECT_EQ(c.name, "Bass");
    EXPECT_EQ(c.Id(), own);  // an assignment keeps the editor open on `c`
}

// The search keeps the first of two equally near entries: 3.5 is 0.5 away from both 3 and 4 and
// gives 3, while 3.51 gives 4. A value that no entry can claim, such as NaN, gives index 0, so a
// result of 0 does not prove a match.
TEST(TableTest, IndexOfTrueValueFindsTheNearestAndTheFirstOfEqualDistances) {
    const Table t;
    const struct {
        float value;
        int expected;
    } cases[] = {
        {3.2f, 3},
        {3.5f, 3},
        {3.51f, 4},
        {-100.0f, 0},
        {1000.0f, 127},
        {1e9f, 0},  // farther than the starting distance from every entry
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(t.IndexOfTrueValue(c.value), c.expected) << c.value;
    EXPECT_EQ(t.IndexOfScaled(50), 50);
    EXPECT_EQ(t.IndexOfScaled(-7), 0);
    // Far out of range falls back to index 0, not to the nearest end, unlike the true value 1000
    // above, which still finds 127.
    EXPECT_EQ(t.IndexOfScaled(20000000), 0);
}

TEST(TableTest, PlateauLookupPicksEveryPlateauIndexAndNothingElse) {
    Table t;
    // Moves the identity's own 5 out of the way, so that the value 5 occurs on the plateau at 10
    // to 20 and nowhere else.
    t.SetTrueValue(5, 105.0f);  // the only other 5
    t.SetScaled(5, 105);
    for (int i = 10; i <= 20; ++i) {
        t.SetTrueValue(i, 5.0f);
        t.SetScaled(i, 5);
    }
    // The lookup picks at random among the plateau's entries; a fixed seed makes the run
    // repeatable.
    Random::Seed(12345);
    std::set<int> byTrue, byScaled;
    // With eleven candidates, 2000 draws leave practically no chance that an evenly drawn index is
    // missed, so the sets can be compared for equality and not just for stray members.
    for (int k = 0; k < 2000; ++k) {
        byTrue.insert(t.IndexOfTrueValue(5.0f));
        byScaled.insert(t.IndexOfScaled(5));
    }
    std::set<int> plateau;
    for (int i = 10; i <= 20; ++i) plateau.insert(i);
    EXPECT_EQ(byTrue, plateau);
    EXPECT_EQ(byScaled, plateau);
    // Entry 4 is nearer to 4 than the plateau is; no randomness there.
    EXPECT_EQ(t.IndexOfScaled(4), 4);
    EXPECT_EQ(t.IndexOfTrueValue(4.0f), 4);
}

// The distance between the two 32-bit limits is 4294967295, which does not fit in an int32_t. The
// search has to measure it in a wider type or the subtraction overflows.
TEST(TableTest, IndexOfScaledSurvivesExtremeValues) {
    Table t;
    t.SetScaled(0, std::numeric_limits<int32_t>::min());
    t.SetScaled(1, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(t.IndexOfScaled(std::numeric_limits<int32_t>::max()), 1);
    EXPECT_EQ(t.IndexOfScaled(std::numeric_limits<int32_t>::min()), 0);
    EXPECT_EQ(t.IndexOfScaled(64), 64);
}

// Converting NaN or an out-of-range float straight to an integer is undefined in C++, so the
// function has to handle these before the cast: NaN becomes 0, and values such as 1e20 stop at the
// int32_t limits.
TEST(TableTest, ScaledFromTrueRoundsHalfAwayFromZero) {
    const struct {
        float value;
        int32_t expected;
    } cases[] = {{2.5f, 3},
                 {-2.5f, -3},
                 {2.4f, 2},
                 {-0.4f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {1e20f, std::numeric_limits<int32_t>::max()},
                 {-1e20f, std::numeric_limits<int32_t>::min()}};
    for (const auto& c : cases) EXPECT_EQ(ScaledFromTrue(c.value), c.expected) << c.value;
}

TEST(TableTest, TblImageLayout) {
    const Table t = MarkedTable();
    const std::string longText(1500, 'x');
    const std::vector<uint8_t> image = TblImage(t, longText);
    ASSERT_EQ(image.size(), 2032u);
    ByteReader r(image);
    EXPECT_EQ(r.I32(), 0);
    EXPECT_EQ(r.F32(), t.TrueValue(0));
    // True value 0 is already consumed; skipping the other 127 moves from offset 8 to 516, where
    // the scaled values start.
    r.Skip(size_t{4} * 127);
    EXPECT_EQ(r.I32(), t.Scaled(0));
    // Passes the remaining 127 scaled values, which end at offset 1028, and the 4 bytes that
    // follow them. The text field then fills 1032 to 2031.
    r.Skip(4 * 127 + 4);
    // The text is cut to 999 bytes and terminated.
    const std::string text = r.FixedString(1000);
    EXPECT_EQ(text, std::string(999, 'x'));
    // The last byte of the image is the terminator, which is why 1500 characters are cut to 999
    // and not to 1000.
    EXPECT_EQ(image[2031], 0);
}

// A file of `size` bytes: the first bytes of a real image, then garbage.
TEST(TableTest, ShortAndOversizedImagesAreReadAsFarAsTheyGo) {
    const Table source = MarkedTable();
    std::vector<uint8_t> image = TblImage(source, "source");
    const struct {
        size_t size;
        TblReadStatus status;
    } cases[] = {{0, TblReadStatus::Short},       {3, TblReadStatus::Short},
                 {46, TblReadStatus::Short},      {536, TblReadStatus::Short},
                 {1031, TblReadStatus::Short},    {2031, TblReadStatus::Short},
                 {2032, TblReadStatus::Complete}, {5000, TblReadStatus::Complete}};
    // Complete means that all 2032 bytes were there. At 1031 or 2031 bytes every table value is
    // read, yet the status is still Short. Extra bytes do not change the status; they set the
    // oversized flag, and the byte count stays at 2032.
    for (const auto& c : cases) {
        std::vector<uint8_t> data(
            image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min(c.size, image.size())));
        while (data.size() < c.size) data.push_back(static_cast<uint8_t>(data.size() * 7));
        Table t;
        const TblReadResult result = ParseTbl(data, t);
        EXPECT_EQ(result.status, c.status) << c.size;
        EXPECT_EQ(result.oversized, c.size > 2032) << c.size;
        EXPECT_EQ(result.bytes, std::min<size_t>(c.size, 2032)) << c.size;
        for (int i = 0; i < kTableSize; ++i) {
            // An entry counts as read only if all four of its bytes exist. With 46 bytes, entry 9
            // ends at 44 and is read; entry 10 would end at 48, so its two stray bytes are ignored
            // and it keeps the identity value 10.
            const bool trueRead = 4 + 4 * static_cast<size_t>(i + 1) <= c.size;
            // Scaled values start at 516, so a 536-byte file delivers entries 0 to 4 and leaves
            // the rest at the identity.
            const bool scaledRead = 516 + 4 * static_cast<size_t>(i + 1) <= c.size;
            EXPECT_EQ(t.TrueValue(i), trueRead ? source.TrueValue(i) : static_cast<float>(i))
                << c.size << " " << i;
            EXPECT_EQ(t.Scaled(i), scaledRead ? source.Scaled(i) : i) << c.size << " " << i;
        }
    }
}

// Arbitrary bytes can form NaN, infinities or huge numbers as true values. Whatever the table
// holds, both lookups must return an index from 0 to 127, because callers use it to address an
// entry.
TEST(TableTest, GarbageImagesGiveUsableTables) {
    uint32_t seed = 99;
    for (size_t size : {1u, 517u, 2032u, 4000u}) {
        std::vector<uint8_t> data(size);
        // The seed runs on across the sizes, so each image gets different bytes. Unsigned
        // arithmetic wraps by definition, and the top byte of the state is used.
        for (auto& b : data) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        Table t;
        ParseTbl(data, t);
        for (int v : {-1000, 0, 64, 127, 1000}) {
            const int i = t.IndexOfScaled(v);
            EXPECT_TRUE(i >= 0 && i < kTableSize);
            const int j = t.IndexOfTrueValue(static_cast<float>(v));
            EXPECT_TRUE(j >= 0 && j < kTableSize);
        }
    }
}

TEST(TableTest, CStringTableRecordRoundTrip) {
    C_String_Table a;
    a.CopyValuesFrom(MarkedTable());
    a.text[0] = 'Q';
    a.number = -42;
    ByteWriter w;
    WriteCStringTable(w, a);
    ASSERT_EQ(w.Data().size(), kCStringTableBytes);

    C_String_Table b;
    ByteReader r(w.Data());
    ASSERT_TRUE(ReadCStringTable(r, b));
    EXPECT_EQ(b.text[0], 'Q');
    EXPECT_EQ(b.number, -42);
    EXPECT_EQ(b.Scaled(127), a.Scaled(127));

    C_String_Table c;
    // A record cut at 1100 bytes still contains all table values but not the whole record. The
    // reader returns false and keeps what it had read so far, so a failed read does not mean an
    // untouched object.
    ByteReader shortReader(std::span<const uint8_t>(w.Data()).first(1100));
    EXPECT_FALSE(ReadCStringTable(shortReader, c));
    EXPECT_EQ(c.Scaled(127), a.Scaled(127));  // the body was there
    EXPECT_EQ(c.number, 0);
}

TEST_F(TempDirTest, FileRoundTripAndUnreadablePaths) {
    const Table source = MarkedTable();
    ASSERT_TRUE(WriteTblFile(Tables() / "Lead.tbl", source, "Lead"));
    Table t;
    const TblReadResult ok = ReadTblFile(Tables() / "Lead.tbl", t);
    EXPECT_EQ(ok.status, TblReadStatus::Complete);
    EXPECT_EQ(t.TrueValue(77), source.TrueValue(77));
    EXPECT_EQ(t.Scaled(77), source.Scaled(77));

    // The second path is a directory: it exists but has no table bytes to deliver, and must be
    // reported as unreadable, not as a short file. In both cases the table keeps its identity
    // values.
    for (const fs::path& bad : {Tables() / "Missing.tbl", Protected()}) {
        Table u;
        const TblReadResult r = ReadTblFile(bad, u);
        EXPECT_EQ(r.status, TblReadStatus::Unreadable) << bad;
        EXPECT_EQ(u.Scaled(5), 5);
        EXPECT_NE(DescribeTblProblem(bad, r).find("cannot be read"), std::string::npos);
    }
    // Writing does not create a missing parent folder; it returns false.
    EXPECT_FALSE(WriteTblFile(dir_ / "NoSuchFolder" / "X.tbl", source, "X"));
}

// The store is never left empty after loading: without a usable file, or without the folder
// itself, it holds one identity table. Neither case opens a dialog.
TEST_F(TempDirTest, FolderWithoutTablesGivesOneDefaultTable) {
    WriteBytes(Tables() / "readme.txt", {1, 2, 3});
    ScriptedDialogs dialogs;
    TableStore store(dialogs);
    store.LoadTablesFolder(dir_);
    ASSERT_EQ(store.TableCount(), 1);
    EXPECT_EQ(store.At(0).name, "Default Table");
    EXPECT_EQ(store.At(0).Scaled(90), 90);
    EXPECT_EQ(store.TablesFolder(), Tables());

    TableStore noFolder(dialogs);
    noFolder.LoadTablesFolder(dir_ / "nowhere");
    EXPECT_EQ(noFolder.TableCount(), 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Only the lower-case extension is removed, so Bass.TBL keeps its ending and remains distinct from
// Bass. The test needs a file system that tells these two file names apart.
TEST_F(TempDirTest, TableNamesComeFromTheFileName) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"Bass.tbl", "Bass"}, {"Bass.TBL", "Bass.TBL"}, {"Two.tbl.tbl", "Two"}, {"PT_Li 12.tbl", "PT_Li 12"}};
    const Table source = MarkedTable();
    for (const auto& c : cases) ASSERT_TRUE(WriteTblFile(Tables() / c.file, source, "inside"));
    // Four leading bytes, then 00 00 80 3f, which is 1.0f in little-endian order. The identity has
    // 0 at entry 0, so reading 1.0 there shows that the value came from the file.
    WriteBytes(Tables() / "Short.tbl", {0, 0, 0, 0, 0, 0, 0x80, 0x3f});  // true value 0 = 1.0

    ScriptedDialogs dialogs;
    TableStore store(dialogs);
    store.LoadTablesFolder(dir_);
    ASSERT_EQ(store.TableCount(), 5);
    for (const auto& c : cases) {
        const Table* t = store.Find(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->Scaled(3), source.Scaled(3));
    }
    const Table* shortTable = store.Find("Short");
    ASSERT_NE(shortTable, nullptr);
    EXPECT_EQ(shortTable->TrueValue(0), 1.0f);
    EXPECT_EQ(shortTable->TrueValue(1), 1.0f);  // unread: the identity's value
    // A short file is still loaded as a table and also noted as a problem, while the complete ones
    // leave no entry.
    ASSERT_EQ(store.LoadProblems().size(), 1u);
    EXPECT_NE(store.LoadProblems()[0].find("Short.tbl: only 8 of 2032 bytes"), std::string::npos);
    // The text stored inside the image plays no part in naming.
    EXPECT_EQ(store.Find("inside"), nullptr);
    EXPECT_EQ(store.IndexOf("nothing"), -1);
}

// The folder's order decides which table a name prefix finds first, so it must not be the
// directory's hash order: names sort case-insensitively, whatever order they were made in.
TEST_F(TempDirTest, TablesLoadSortedByNameWhateverCase) {
    for (const char* file : {"cello.tbl", "BASS2.tbl", "Alto.tbl", "bass.tbl", "Bass.TBL"})
        ASSERT_TRUE(WriteTblFile(Tables() / file, MarkedTable(), ""));
    ScriptedDialogs dialogs;
    TableStore store(dialogs);
    store.LoadTablesFolder(dir_);
    std::vector<std::string> names;
    for (const auto& t : store.Tables()) names.push_back(t->name);
    // The order fits file names, not table names: ignoring case, "bass.tbl" precedes "bass2.tbl"
    // because '.' sorts before '2'. Bass.TBL and bass.tbl are then equal, and the upper-case 'B'
    // comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"Alto", "Bass.TBL", "bass", "BASS2", "cello"}));
}

TEST_F(TempDirTest, UnreadableFileEndsTheScan) {
    for (const char* f : {"A.tbl", "B.tbl", "C.tbl"})
        ASSERT_TRUE(WriteTblFile(Tables() / f, MarkedTable(), f));
    // A dangling link is listed in the folder but cannot be opened, which gives an unreadable
    // entry without depending on file permissions.
    fs::create_symlink(dir_ / "gone", Tables() / "Gone.tbl");

    const std::vector<std::string> expected = {"A", "B", "C"};  // the names sorted before the unreadable one

    ScriptedDialogs dialogs;
    TableStore store(dialogs);
    store.LoadTablesFolder(dir_);
    ASSERT_EQ(store.TableCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(store.At(static_cast<int>(i)).name, expected[i]);
    ASSERT_FALSE(store.LoadProblems().empty());
    EXPECT_EQ(store.LoadProblems().back(), "Gone.tbl: cannot be read");
    EXPECT_EQ(store.TablesFolder(), Tables());
}

// --- restoring a missing table ---

const std::string kAsk =
    "Table missing in 'Tables'- Folder. Filename: 'Bass...'. Look it up in the  'OriginalTablesProtected'- "
    "Folder and doubleclick to it.";
// Messages are compared in full, spacing included, and both constants have Bass built in, so the
// restore tests have to ask for that name.
const std::string kNoRestore = "No Restore-Table found. I use a Default Table-File instead of Bass";

// Returns the shown texts in order and checks on the way that every message has an empty title. A
// function that returns a value can use EXPECT but not ASSERT.
std::vector<std::string> Texts(const ScriptedDialogs& d) {
    std::vector<std::string> out;
    for (const auto& s : d.shown) {
        out.push_back(s.text);
        EXPECT_EQ(s.title, "");
    }
    return out;
}

// Nothing restored: the default stands in under the missing name for this run, so the name
// is not asked for again before the program ends; nothing is written to the folder.
TEST_F(TempDirTest, CancelledOrUnreadableRestoreKeepsADefaultTableUnderTheMissingName) {
    const fs::path broken = Protected() / "Bass.tbl";
    // A directory with a fitting name passes the name check, so the failure comes from reading it.
    fs::create_directories(broken);  // chosen, but cannot be read
    const struct {
        const char* what;
        DialogAnswer firstAnswer;
        std::vector<std::string> files;
        std::vector<std::string> texts;
    } cases[] = {
        {"message cancelled", DialogAnswer::Cancel, {}, {kAsk, kNoRestore}},
        {"open dialog cancelled", DialogAnswer::Ok, {}, {kAsk, kNoRestore}},
        {"unreadable file", DialogAnswer::Ok, {broken.string()}, {kAsk, kNoRestore}},
    };
    for (const auto& c : cases) {
        // Clears any leftover of the previous case, so the existence check below judges this one
        // alone.
        fs::remove(Tables() / "Bass.tbl");
        ScriptedDialogs dialogs;
        dialogs.answers = {c.firstAnswer};
        dialogs.files = {c.files.begin(), c.files.end()};
        TableStore store(dialogs);
        store.LoadTablesFolder(dir_);
        // Starts with marked values to prove that the table is replaced: entry 100 would be -301
        // if it were left alone, and the default gives 100.
        std::unique_ptr<Table> out = std::make_unique<Table>(MarkedTable());
        store.RestoreMissingTable("Bass", out);
        ASSERT_NE(out, nullptr) << c.what;
        EXPECT_EQ(out->name, "Bass") << c.what;
        EXPECT_EQ(out->Scaled(100), 100) << c.what;
        // One is the default that stands for the empty folder, the other the default now filed
        // under Bass.
        ASSERT_EQ(store.TableCount(), 2) << c.what;
        EXPECT_NE(out.get(), store.Find("Bass")) << c.what;
        EXPECT_EQ(Texts(dialogs), c.texts) << c.what;
        EXPECT_FALSE(fs::exists(Tables() / "Bass.tbl")) << c.what;
        const size_t shown = dialogs.shown.size();
        // The name is found in the store this time, so the count of shown messages must not grow.
        EXPECT_EQ(store.CopyOrRestore("Bass")->Scaled(7), 7) << c.what;
        EXPECT_EQ(dialogs.shown.size(), shown) << c.what;
    }
}

TEST_F(TempDirTest, RestoreAsksAgainAfterAWrongFileAndWritesTheTableBack) {
    const Table source = MarkedTable();
    const fs::path original = Protected() / "Bass2.tbl";
    ASSERT_TRUE(WriteTblFile(original, source, "Bass2"));
    ASSERT_TRUE(WriteTblFile(Protected() / "Drums.tbl", Table(), "Drums"));

    ScriptedDialogs dialogs;
    // The files are handed out in this order: Drums does not start with Bass and is refused, then
    // Bass2 does and is accepted. The match is on the prefix, not on the full name.
    dialogs.files = {(Protected() / "Drums.tbl").string(), original.string()};
    TableStore store(dialogs);
    store.LoadTablesFolder(dir_);
    std::unique_ptr<Table> out;
    store.RestoreMissingTable("Bass", out);

    EXPECT_EQ(Texts(dialogs), (std::vector<std::string>{
                                  kAsk, "Wrong File - Correct Filename: 'Bass...'.",
                                  "I try to save restored Table-File to the 'Tables'- Folder", "Done"}));
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    const FileDialogRequest& request = dialogs.fileRequests[0];
    EXPECT_EQ(request.filter, "Table Files (*.tbl)|*.tbl");
    EXPECT_EQ(request.defaultExtension, "tbl");
    // Appending an empty path adds a trailing separator, and path comparison takes it into
    // account, so the requested folder has to end in one.
    EXPECT_EQ(fs::path(request.initialFolder), Protected() / "");
    EXPECT_EQ(request.proposedName, "Needed file starts with 'Bass...'.");

    // The store gained the table, named from the chosen path; the caller got a copy.
    ASSERT_EQ(store.TableCount(), 2);
    // Index 0 is still the default from loading. The files in the protected subfolder were not
    // picked up then, so the count of 2 also shows that the scan does not descend.
    EXPECT_EQ(store.At(1).name, "Bass2");
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out.get(), &store.At(1));
    EXPECT_EQ(out->name, "Bass2");
    EXPECT_EQ(out->TrueValue(9), source.TrueValue(9));
    EXPECT_EQ(out->Scaled(9), source.Scaled(9));

    // Written under the needed name, carrying its own full path as text.
    const fs::path written = Tables() / "Bass.tbl";
    const std::vector<uint8_t> bytes = ReadBytes(written);
    ASSERT_EQ(bytes.size(), 2032u);
    ByteReader r(bytes);
    // Offset 1032 is where the text field starts: 4 leading bytes, 512 of true values, 512 of
    // scaled values and 4 more.
    r.Skip(1032);
    EXPECT_EQ(r.FixedString(1000), fs::absolute(written).string());
    Table back;
    ReadTblFile(written, back);
    EXPECT_EQ(back.Scaled(127), source.Scaled(127));
}

// A failed write-back does not undo the restore: the last message reports the missing folder
// instead of Done, but the table is in the store and the caller has a copy. The chosen file may
// also come from outside the protected folder.
TEST_F(TempDirTest, RestoreWithoutTablesFolderStillGivesTheTable) {
    ASSERT_TRUE(WriteTblFile(dir_ / "Bass.tbl", MarkedTable(), "Bass"));
    ScriptedDialogs dialogs;
    dialogs.files = {(dir_ / "Bass.tbl").string()};
    TableStore store(dialogs);
    store.LoadTablesFolder(dir_ / "elsewhere");
    std::unique_ptr<Table> out = store.CopyOrRestore("Bass");
    EXPECT_EQ(Texts(dialogs).back(), "Can't find 'Tables'-Folder");
    EXPECT_EQ(store.TableCount(), 2);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Scaled(0), MarkedTable().Scaled(0));

    // Now it is in the store: a copy, no dialog.
    const size_t shown = dialogs.shown.size();
    std::unique_ptr<Table> again = store.CopyOrRestore("Bass");
    EXPECT_EQ(dialogs.shown.size(), shown);
    // Every call hands out a separate object with equal values, never the store's own table.
    EXPECT_NE(again.get(), store.Find("Bass"));
    EXPECT_EQ(again->Scaled(0), out->Scaled(0));
}

}  // namespace
}  // namespace zelvo
