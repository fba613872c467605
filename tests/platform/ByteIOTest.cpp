/*
 * Checks an in-memory writer and reader of fixed-width fields, then the functions that save and
 * load whole files. The field tests write values and read them back, or give the reader less input
 * than it asks for and look at what it yields. The file tests share a fixture that gives each a
 * fresh folder and a target path inside it. Short reads and failing saves are tables of named
 * cases holding callables, so another case is another row run through the same test body.
 */
#include "ByteIO.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

TEST(ByteIO, FieldsAreLittleEndianAndReadBackWhole) {
    ByteWriter w;
    w.I32(-2);
    w.U32(0x01020304u);
    w.F32(1.5f);
    w.F64(-0.25);
    w.FixedString("Default Table", 8);
    const Bytes& d = w.Data();
    ASSERT_EQ(d.size(), 4u + 4 + 4 + 8 + 8);
    // -2 is 0xFFFFFFFE, so its low byte FE comes first, and 0x01020304 comes out as 04 03 02 01.
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 8), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01}));
    // The text starts at offset 20, after 4 + 4 + 4 + 8 bytes of numbers. Seven letters and a zero
    // fill its field of 8.
    EXPECT_EQ(Bytes(d.begin() + 20, d.end()), (Bytes{'D', 'e', 'f', 'a', 'u', 'l', 't', 0}));

    // The 28 bytes hold field contents and no tags, so the reads must follow the writes in the
    // same order and with the same widths.
    ByteReader r(d);
    EXPECT_EQ(r.I32(), -2);
    EXPECT_EQ(r.U32(), 0x01020304u);
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_EQ(r.F64(), -0.25);
    EXPECT_EQ(r.FixedString(8), "Default");  // cut to fit its terminator
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
}

struct ShortRead {
    const char* name;
    // Bytes of input given to the reader, fewer than the row's read asks for: I32 needs 4 and gets
    // 3.
    size_t available;
    std::function<bool(ByteReader&)> readZero;  // the read; true when it yielded zeros
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShortRead. Without it a failure would print the struct as raw bytes.
void PrintTo(const ShortRead& c, std::ostream* os) {
    *os << c.name;
}

class ByteReaderShortInput : public ::testing::TestWithParam<ShortRead> {};

TEST_P(ByteReaderShortInput, FailsYieldsZerosAndStaysFailed) {
    const ShortRead& c = GetParam();
    const Bytes data(c.available, 0xAB);  // exactly sized: a read past it trips AddressSanitizer
    ByteReader r(data);
    // The row's read runs first and puts the reader in its failed state, which the checks below
    // rely on. Remaining() then drops to 0 even where bytes were left, such as the 3 offered to
    // I32.
    EXPECT_TRUE(c.readZero(r));
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
    // Sticky: even a read that would fit now fails, so one Ok() check covers a group.
    EXPECT_EQ(r.I32(), 0);
    // Starts nonzero, so the zero expected below proves that a failed read clears its destination
    // instead of leaving it alone.
    uint8_t one = 0x55;
    EXPECT_FALSE(r.Bytes(&one, 1));
    EXPECT_EQ(one, 0);
    EXPECT_FALSE(r.Ok());
}

// The last lambda turns each row's name into part of the test name, so names must be unique and
// made of letters, digits or underscores. SkipHuge asks for the largest size_t, which a signed
// comparison would take for -1 and let through.
INSTANTIATE_TEST_SUITE_P(
    Reads, ByteReaderShortInput,
    ::testing::Values(ShortRead{"I32", 3, [](ByteReader& r) { return r.I32() == 0; }},
                      ShortRead{"U32", 0, [](ByteReader& r) { return r.U32() == 0; }},
                      ShortRead{"F32", 2, [](ByteReader& r) { return r.F32() == 0.0f; }},
                      ShortRead{"F64", 7, [](ByteReader& r) { return r.F64() == 0.0; }},
                      ShortRead{"Bytes", 15,
                                [](ByteReader& r) {
                                    uint8_t b[16];
                                    // Filled with 0x55 so that the check for zeros passes only if
                                    // the reader clears all 16 bytes, including the 15 that the
                                    // input could have supplied.
                                    std::fill(std::begin(b), std::end(b), 0x55);
                                    r.Bytes(b, sizeof b);
                                    return std::all_of(std::begin(b), std::end(b),
                                                       [](uint8_t x) { return x == 0; });
                                }},
                      ShortRead{"Skip", 4, [](ByteReader& r) { return !r.Skip(5); }},
                      ShortRead{"SkipHuge", 4, [](ByteReader& r) { return !r.Skip(SIZE_MAX); }},
                      ShortRead{"FixedString", 31, [](ByteReader& r) { return r.FixedString(32).empty(); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ByteIO, ZeroLengthFieldsAreHarmlessOnEmptyInput) {
    ByteReader r(std::span<const uint8_t>{});
    // A null pointer is accepted when the length is 0, for reading and for writing alike, and does
    // not put the reader in its failed state.
    EXPECT_TRUE(r.Bytes(nullptr, 0));
    EXPECT_EQ(r.FixedString(0), "");
    EXPECT_TRUE(r.Ok());
    ByteWriter w;
    w.Bytes(nullptr, 0);
    // A field of width 0 has no room even for a terminator, so nothing is written.
    w.FixedString("abc", 0);
    EXPECT_TRUE(w.Data().empty());
}

TEST(ByteIO, FixedStringNeverReadsPastItsField) {
    // A field with no terminator at the very end of the input.
    const Bytes full{'a', 'b', 'c', 'd'};
    ByteReader r(full);
    // All four characters come back. The reader accepts a field without a terminator, although the
    // writer keeps the last byte of a field for one.
    EXPECT_EQ(r.FixedString(4), "abcd");
    EXPECT_TRUE(r.Ok());

    // An early terminator ends the text; the reader still moves by the whole field.
    const Bytes early{'x', 0, 'y', 'z', 7, 0, 0, 0};
    ByteReader r2(early);
    EXPECT_EQ(r2.FixedString(4), "x");
    EXPECT_EQ(r2.Position(), 4u);
    // Reads 7, 0, 0, 0 from offset 4. Had the reader stopped after the terminator at offset 1, it
    // would start at 'y' instead.
    EXPECT_EQ(r2.I32(), 7);
}

// A scratch folder per test, removed afterwards even when it was made read-only.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("zelvo-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // The process id keeps runs in parallel apart; a folder left by an earlier process with
        // the same id is cleared here.
        fs::remove_all(dir);
        // A parameterized test's name contains a slash, so its folder lies one level deeper and
        // the parent has to be created too.
        fs::create_directories(dir);
        target = dir / "room.rom";
    }
    void TearDown() override {
        // The overloads taking an error code do not throw on a filesystem error, so cleanup cannot
        // fail the test that way.
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    static void Write(const fs::path& p, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before the next step looks at it.
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A view, not a copy: the string must outlive the span. A temporary string works only within
    // the same full expression, as in the calls that pass one straight to a save.
    static std::span<const uint8_t> AsBytes(const std::string& s) {
        return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
    }
    // Counts the direct entries, folders included, without descending into them.
    size_t FilesIn(const fs::path& p) const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(p), fs::directory_iterator()));
    }
    fs::path dir;
    // Only a path; SetUp creates no file there, so a test that needs old contents writes them
    // first.
    fs::path target;
};

TEST_F(SaveFileTest, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    Write(target, "old contents");
    const std::string next(100000, 'n');
    ASSERT_TRUE(SaveFileAtomically(target, AsBytes(next)));
    EXPECT_EQ(Read(target), next);
    EXPECT_EQ(FilesIn(dir), 1u);
}

TEST_F(SaveFileTest, AReplacedFileKeepsItsPermissions) {
    // Each mode leaves the owner write access, so the next round can write the file again. They
    // differ so that no single fixed mode could pass all three.
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755)}) {
        Write(target, "old contents");
        fs::permissions(target, mode);
        ASSERT_TRUE(SaveFileAtomically(target, AsBytes(std::string("new"))));
        EXPECT_EQ(Read(target), "new");
        // The message shows the mode in decimal: 0640 appears as 416.
        EXPECT_EQ(fs::status(target).permissions(), mode) << static_cast<int>(mode);
    }
}

TEST_F(SaveFileTest, FailsWhenTheFolderIsAFile) {
    // Fails for root too: nothing can be created beneath a regular file.
    Write(dir / "plain", "x");
    EXPECT_FALSE(SaveFileAtomically(dir / "plain" / "room.rom", AsBytes(std::string("data"))));
    EXPECT_EQ(Read(dir / "plain"), "x");
}

// One way for a save to fail. Obstacles on disk belong in `arrange`, which runs after the old file
// is written; those that bind the process belong in `save`.
struct FailingSave {
    const char* name;
    // Makes the next save into `target` fail; returns false when this machine cannot.
    std::function<bool(const fs::path& dir, const fs::path& target)> arrange;
    // Runs the save; true when it reported success.
    std::function<bool(const fs::path& target, std::span<const uint8_t>)> save;
};

void PrintTo(const FailingSave& c, std::ostream* os) {
    *os << c.name;
}

bool PlainSave(const fs::path& target, std::span<const uint8_t> data) {
    return SaveFileAtomically(target, data);
}

// A write that runs out of room halfway, in a child because the limit binds the whole
// process; root cannot bypass it.
bool SaveWithFileSizeLimit(const fs::path& target, std::span<const uint8_t> data) {
    // The child has its own copy of the memory behind `data`, while the files it writes are the
    // ones the parent checks. It leaves through _exit, which skips exit handlers and does not
    // flush stdio buffers inherited from the parent.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write beyond 4096 bytes returns an error instead of killing the
        // child, so the save gets to handle it.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(SaveFileAtomically(target, data) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only a normal exit with code 0 counts as a successful save.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// SaveFileTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SaveFileFailure : public SaveFileTest, public ::testing::WithParamInterface<FailingSave> {};

TEST_P(SaveFileFailure, ReportsFailureAndKeepsTheOldFile) {
    const FailingSave& c = GetParam();
    Write(target, "old contents");
    if (!c.arrange(dir, target)) GTEST_SKIP() << "this user cannot be stopped that way (root)";
    // 65536 bytes, 16 times the file size limit of DiskFullHalfway, so that save is cut off
    // partway.
    const std::string next(size_t{64} * 1024, 'n');
    EXPECT_FALSE(c.save(target, AsBytes(next)));
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(Read(target), "old contents");
    for (const auto& e : fs::directory_iterator(dir)) {
        const auto name = e.path().filename().string();
        EXPECT_TRUE(name == "room.rom" || name == "room.rom.tmp~") << "left behind: " << name;
        // This name may remain only as the folder that TemporaryNameTakenByAFolder puts there; a
        // regular file would be a leftover of the save.
        if (name == "room.rom.tmp~") {
            EXPECT_TRUE(e.is_directory()) << "a half-written temporary file";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Causes, SaveFileFailure,
                         ::testing::Values(FailingSave{"ReadOnlyFolder",
                                                       [](const fs::path& dir, const fs::path&) {
                                                           // Without write permission no entry can be created
                                                           // or renamed in the folder, while the old file in it
                                                           // can still be opened.
                                                           fs::permissions(dir, fs::perms::owner_read |
                                                                                    fs::perms::owner_exec);
                                                           // Root writes anyway: find out rather than guess
                                                           // from the user id.
                                                           const fs::path probe = dir / "probe";
                                                           // Failing to create the probe shows that the
                                                           // obstacle works. Otherwise the folder is opened up
                                                           // again, the probe removed, and false makes the test
                                                           // skip.
                                                           if (!std::ofstream(probe)) return true;
                                                           fs::permissions(dir, fs::perms::owner_all);
                                                           fs::remove(probe);
                                                           return false;
                                                       },
                                                       PlainSave},
                                           // Refused for root too: the mode bits decide.
                                           FailingSave{"WriteProtectedFile",
                                                       [](const fs::path&, const fs::path& target) {
                                                           // The folder stays writable, so the system itself
                                                           // would allow a rename over this file. The file also
                                                           // stays readable for the later check of its
                                                           // contents.
                                                           fs::permissions(target, fs::perms(0444));
                                                           return true;
                                                       },
                                                       PlainSave},
                                           FailingSave{"TemporaryNameTakenByAFolder",
                                                       [](const fs::path&, const fs::path& target) {
                                                           fs::path tmp = target;
                                                           // += appends to the file name, giving room.rom.tmp~,
                                                           // where / would name an entry beneath room.rom.
                                                           tmp += ".tmp~";
                                                           fs::create_directory(tmp);
                                                           return true;
                                                       },
                                                       PlainSave},
                                           FailingSave{"DiskFullHalfway",
                                                       [](const fs::path&, const fs::path&) { return true; },
                                                       SaveWithFileSizeLimit}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SaveFileTest, ReadFileHeadReadsNoMoreThanItsStart) {
    std::string text(70000, 'h');  // more than one read chunk
    text.replace(0, 5, "head:");
    Write(target, text);
    // value_or turns a failed read into an empty vector, so the comparison fails cleanly instead
    // of dereferencing an empty optional.
    EXPECT_EQ(ReadFileHead(target, 5).value_or(Bytes{}), (Bytes{'h', 'e', 'a', 'd', ':'}));
    EXPECT_EQ(ReadFileHead(target, 2033).value_or(Bytes{}).size(), 2033u);
    EXPECT_EQ(ReadFileHead(target, 65537).value_or(Bytes{}).size(), 65537u);
    // A limit beyond the end is no error: the result is the smaller of limit and file size, here
    // 70000 bytes.
    EXPECT_EQ(ReadFileHead(target, SIZE_MAX).value_or(Bytes{}).size(), text.size());
    EXPECT_FALSE(ReadFileHead(dir / "missing", 100));
    EXPECT_FALSE(ReadFileHead(dir, 100));
    Write(dir / "empty", "");
    const auto empty = ReadFileHead(dir / "empty", 34);
    // An empty file gives a value holding no bytes, unlike the missing file and the folder above,
    // which give no value.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST_F(SaveFileTest, ReadFileBoundedRefusesWhatIsTooLargeOrMissing) {
    const std::string text(70000, 'r');  // more than one read chunk
    Write(target, text);
    EXPECT_EQ(ReadFileBounded(target, text.size()).value_or(Bytes{}).size(), text.size());
    EXPECT_EQ(ReadFileBounded(target, SIZE_MAX).value_or(Bytes{}).size(), text.size());
    // The limit is inclusive: 70000 bytes pass a limit of 70000, but 69999 refuses the file
    // outright, where ReadFileHead would return its first 69999 bytes.
    EXPECT_FALSE(ReadFileBounded(target, text.size() - 1));
    EXPECT_FALSE(ReadFileBounded(dir / "missing", 100));
    EXPECT_FALSE(ReadFileBounded(dir, 100));
    Write(dir / "empty", "");
    // An empty file fits even a limit of 0.
    const auto empty = ReadFileBounded(dir / "empty", 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace zelvo
