/*
 * Writes and reads back the small settings files (two device-name files and the global
 * preferences) and decodes the two metronome click sounds, all inside a temporary folder of the
 * test's own. Most tests plant exact bytes, call the reader and compare the result with the
 * defaults or with what the bytes hold; others go through the real writer first and then look at
 * the stored bytes. Failures have two outlets that are checked separately: readers of settings
 * return a status, while writers and the sound loader add a message to a scripted dialog object.
 * That object collects messages over a whole test, so the order of calls decides which entry is
 * which.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "ClickSounds.h"
#include "SettingsFiles.h"
#include "TempBaseFolder.h"
#include "UserDialogs.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// The temporary folder must be declared before the path, because members are initialized in
// declaration order and the path is taken from the folder.
class SettingsFilesTest : public ::testing::Test {
protected:
    // Opening the stream empties an existing file, so a loop of cases can put 5 bytes where 41
    // stood before. The stream closes on return, which puts the bytes in the file before a reader
    // opens it.
    void WriteRaw(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A read that fails gives an empty vector, so a file that was never written shows up as size 0
    // in the size checks.
    std::vector<uint8_t> ReadRaw(const std::string& name) {
        return ReadFileBounded(dir_ / name, 1 << 20).value_or(std::vector<uint8_t>{});
    }

    test::TempBaseFolder folder_{"zelvo-settings"};
    const fs::path dir_ = folder_.Path();
    ScriptedDialogs dialogs_;
};

// Adds no terminating zero; a test that wants one appends it, which lets the name tests decide
// where the zero lies.
std::vector<uint8_t> Text(const std::string& s) {
    return {s.begin(), s.end()};
}

// --- name files ---

TEST_F(SettingsFilesTest, NameFilesRoundTripAndMissingFilesLeaveNameEmpty) {
    // A name file that does not exist is an ordinary state: it has its own status and an empty
    // name, and no message is shown for it, as the check at the end of the test confirms.
    EXPECT_EQ(ReadAsioString(dir_).status, SettingsFileStatus::Missing);
    EXPECT_EQ(ReadMidiString(dir_).name, "");

    ASSERT_TRUE(WriteAsioString(dir_, "Dummy Audio Device", dialogs_));
    ASSERT_TRUE(WriteMidiString(dir_, "USB Keys", dialogs_));
    EXPECT_EQ(ReadRaw(kAsioStringFile).size(), kNameFileBytes);
    EXPECT_EQ(ReadRaw(kMidiStringFile).size(), kNameFileBytes);

    const NameFileResult asio = ReadAsioString(dir_);
    EXPECT_EQ(asio.status, SettingsFileStatus::Read);
    EXPECT_EQ(asio.name, "Dummy Audio Device");
    EXPECT_EQ(ReadMidiString(dir_).name, "USB Keys");
    EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(SettingsFilesTest, NameFileContentsAreCutAtTheTerminatorAndAtThirtyThreeCharacters) {
    // 8 characters, the zero and 25 bytes from 0xA0 to 0xB8 fill the 34-byte field exactly. None
    // of the trailing bytes is zero, so a reader that ran past the terminator would return them as
    // part of the name.
    std::vector<uint8_t> eightThenJunk = Text("Keyboard");
    eightThenJunk.push_back(0);
    for (int i = 0; i < 25; ++i) eightThenJunk.push_back(static_cast<uint8_t>(0xA0 + i));
    std::vector<uint8_t> nulAfterField = Text(std::string(40, 'B'));
    nulAfterField.push_back(0);

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string name;
    } cases[] = {
        {"8 characters, zero, 25 arbitrary bytes", eightThenJunk, "Keyboard"},
        {"34 bytes without a zero", Text(std::string(34, 'A')), std::string(33, 'A')},
        {"zero only after the 34-byte field", nulAfterField, std::string(33, 'B')},
        {"short file without a zero", Text("Short"), "Short"},
        {"empty file", {}, ""},
    };
    // Every case counts as read, even the empty file: an empty name alone does not tell a missing
    // file from an empty one, only the status does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRaw(kMidiStringFile, c.bytes);
        const NameFileResult r = ReadMidiString(dir_);
        EXPECT_EQ(r.status, SettingsFileStatus::Read);
        EXPECT_EQ(r.name, c.name);
    }
}

TEST_F(SettingsFilesTest, OverlongNameIsStoredTruncatedAndStillMatchesTheLiveName) {
    // The first 33 characters end with the blank after "Port-0", so the stored name has a trailing
    // blank. Trimming it on either side would break the match with the live name.
    const std::string live = "Midi Through:Midi Through Port-0 128:0 (very long JACK alias)";
    ASSERT_TRUE(WriteMidiString(dir_, live, dialogs_));

    const std::vector<uint8_t> bytes = ReadRaw(kMidiStringFile);
    ASSERT_EQ(bytes.size(), kNameFileBytes);
    // The 34th byte, at index 33, stays reserved for the zero however long the name is.
    EXPECT_EQ(bytes[kDeviceNameChars], 0);
    const std::string stored = ReadMidiString(dir_).name;
    EXPECT_EQ(stored, live.substr(0, kDeviceNameChars));

    EXPECT_TRUE(SameDeviceName(stored, live));
    // Two names that differ only after the 33rd character count as the same device, since the file
    // could not tell them apart either.
    EXPECT_TRUE(SameDeviceName(live, live + " more"));
    std::string other = live;
    // Index 32 is the last character that is stored, so a difference there must still be noticed.
    other[kDeviceNameChars - 1] = '#';
    EXPECT_FALSE(SameDeviceName(stored, other));
    // A shorter name is not accepted as a prefix: the cut at 33 characters applies to both names,
    // and below that length they must be equal.
    EXPECT_FALSE(SameDeviceName("Keys", "Keys 2"));
}

// A settings file that grew (copied over, appended to by some tool) still yields what its
// first bytes hold; the rest is never read, however much there is.
TEST_F(SettingsFilesTest, OversizedSettingsFilesYieldWhatTheirLayoutsHold) {
    // Built with the writer's own layout, so the name is properly terminated and the megabyte of
    // filler begins right behind the field.
    std::vector<uint8_t> asio = NameFileBytes("Dummy Audio Device");
    asio.resize(asio.size() + (size_t{1} << 20), 'x');
    WriteRaw(kAsioStringFile, asio);
    std::vector<uint8_t> midi = Text(std::string(40, 'B'));  // no zero in the first 34 bytes
    midi.push_back(0);
    midi.resize(midi.size() + 100000, 'y');
    WriteRaw(kMidiStringFile, midi);
    EngineSettings saved;
    // Both values differ from their defaults (2 and 0.0091), which proves that they came from the
    // file. 0.25 is exact as a float, so the gate can be compared without a tolerance.
    saved.PitchbendRange = 7;
    saved.AudioGate = 0.25;
    WriteRaw(kGlobalPrefsFile, GlobalPrefsBytes(saved));
    // Sparse: far more than could ever be read whole, yet it costs no disk.
    std::error_code ec;
    // Grows the file to 1 TiB. A reader that sized its buffer by the file length would fail here,
    // and one that rejected long files would not return the saved values.
    fs::resize_file(dir_ / kGlobalPrefsFile, uint64_t{1} << 40, ec);
    if (ec) GTEST_SKIP() << "no sparse files here: " << ec.message();

    const NameFileResult a = ReadAsioString(dir_);
    EXPECT_EQ(a.status, SettingsFileStatus::Read);
    EXPECT_EQ(a.name, "Dummy Audio Device");
    const NameFileResult m = ReadMidiString(dir_);
    EXPECT_EQ(m.status, SettingsFileStatus::Read);
    EXPECT_EQ(m.name, std::string(kDeviceNameChars, 'B'));
    EngineSettings s;
    EXPECT_EQ(ReadGlobalPrefs(dir_, s), SettingsFileStatus::Read);
    EXPECT_EQ(s.PitchbendRange, 7);
    EXPECT_EQ(s.NormalizeVolumeTo, 96);
    EXPECT_EQ(s.AudioGate, 0.25);
}

TEST_F(SettingsFilesTest, NonRegularSettingsFilesAreRefusedAndChangeNothing) {
    // A folder under the file's name exists but cannot be read as a file, which must be told apart
    // from a missing file on every platform without relying on access rights.
    fs::create_directory(dir_ / kMidiStringFile);
    const NameFileResult r = ReadMidiString(dir_);
    EXPECT_EQ(r.status, SettingsFileStatus::Unreadable);
    EXPECT_EQ(r.name, "");

    fs::create_directory(dir_ / kGlobalPrefsFile);
    EngineSettings s;
    EXPECT_EQ(ReadGlobalPrefs(dir_, s), SettingsFileStatus::Unreadable);
    EXPECT_EQ(s.NormalizeVolumeTo, 96);
    EXPECT_DOUBLE_EQ(s.AudioGate, 0.0091);
}

// --- Global.Prefs ---

TEST_F(SettingsFilesTest, GlobalPrefsRoundTripKeepsTheGateAtFloatPrecision) {
    EngineSettings s;
    EXPECT_EQ(ReadGlobalPrefs(dir_, s), SettingsFileStatus::Missing);
    // After a missing file the settings hold their defaults; the values written below all differ
    // from them, so none can pass the round trip by staying at its default.
    EXPECT_EQ(s.NormalizeVolumeTo, 96);
    EXPECT_EQ(s.InitialVolumeZero, 0);
    EXPECT_EQ(s.PitchbendRange, 2);
    EXPECT_EQ(s.PitchbendLimiter, 1);
    EXPECT_DOUBLE_EQ(s.AudioGate, 0.0091);

    s.NormalizeVolumeTo = 100;
    s.InitialVolumeZero = 1;
    s.PitchbendRange = 12;
    s.PitchbendLimiter = 0;
    s.AudioGate = 0.02;
    ASSERT_TRUE(WriteGlobalPrefs(dir_, s, dialogs_));
    EXPECT_EQ(ReadRaw(kGlobalPrefsFile).size(), kGlobalPrefsBytes);

    EngineSettings back;
    EXPECT_EQ(ReadGlobalPrefs(dir_, back), SettingsFileStatus::Read);
    EXPECT_EQ(back.NormalizeVolumeTo, 100);
    EXPECT_EQ(back.InitialVolumeZero, 1);
    EXPECT_EQ(back.PitchbendRange, 12);
    EXPECT_EQ(back.PitchbendLimiter, 0);
    // The gate is narrowed to a float on its way to the file, so 0.02 comes back as about
    // 0.0199999996. An exact comparison with the double 0.02 would fail.
    EXPECT_EQ(back.AudioGate, static_cast<double>(0.02f));
}

// Lays out a preferences file: the count at byte 0, four settings at bytes 4 to 19, the gate flag
// at 20 and the gate at 24 to 31. The initial values form a valid file in which each setting and
// the gate differ from the defaults, so a test changes one field and sees at once whether the rest
// was taken.
struct PrefsImage {
    int32_t count = 4;
    int32_t values[4] = {100, 1, 12, 0};
    int32_t flag = 1;
    double gate = 0.5;
    size_t size = kGlobalPrefsBytes;

    std::vector<uint8_t> Bytes() const {
        ByteWriter w;
        w.I32(count);
        for (const int32_t v : values) w.I32(v);
        w.I32(flag);
        w.F64(gate);
        std::vector<uint8_t> bytes = w.Data();
        // Cuts the image short or pads it with 0xEE: size 28 leaves half of the gate, size 40 adds
        // 8 bytes that the reader must ignore.
        bytes.resize(size, 0xEE);
        return bytes;
    }
};

// Values outside the dialog's ranges are read as their defaults and named; a file that
// ends before the gate keeps the default gate.
TEST_F(SettingsFilesTest, GlobalPrefsReadsFieldByFieldWithinTheDialogsRanges) {
    // The refused count covers only values that were present but out of range; fields that are
    // absent or cut off fall back to defaults without being named.
    struct Case {
        const char* what;
        PrefsImage image;
        bool settingsTaken;
        double gate;
        size_t refused = 0;
    };
    const double kGate = kDefaultAudioGate;
    const int32_t kDefaults[4] = {96, 0, 2, 1};
    // With a count other than 4 the settings are not skipped: the flag is expected at byte 4 and
    // the gate at bytes 8 to 15. The low word 0 and the high word 0x3FE00000 together make the
    // double 0.5. In the plain count 3 case the flag's place holds 100, so the gate stays at its
    // default.
    PrefsImage flagAtFourthByte;
    flagAtFourthByte.count = 3;
    flagAtFourthByte.values[0] = 1;  // read as the gate flag, so the gate is the next 8 bytes
    flagAtFourthByte.values[1] = 0;
    flagAtFourthByte.values[2] = 0x3FE00000;  // high word of 0.5
    PrefsImage outOfRange;
    outOfRange.values[0] = -5;
    outOfRange.values[2] = 1000;
    outOfRange.gate = -0.5;
    PrefsImage flippedByte;  // one flipped byte in the pitch-bend range
    // This is 12 with its top byte turned from 0x00 to 0xFF: 12 - 16777216 = -16777204.
    flippedByte.values[2] = -16777204;

    const Case cases[] = {
        {"complete file", PrefsImage{}, true, 0.5},
        {"20 bytes: count and settings only", PrefsImage{.size = 20}, true, kGate},
        {"first word not 4", PrefsImage{.count = 3}, false, kGate},
        {"first word not 4, next word 1", flagAtFourthByte, false, 0.5},
        {"gate flag not 1", PrefsImage{.flag = 2}, true, kGate},
        {"cut inside the settings", PrefsImage{.size = 12}, false, kGate},
        {"cut inside the gate", PrefsImage{.size = 28}, true, kGate},
        {"longer than 32 bytes", PrefsImage{.size = 40}, true, 0.5},
        {"empty file", PrefsImage{.size = 0}, false, kGate},
        {"gate beyond float range", PrefsImage{.gate = -1e300}, true, kGate, 1},
        {"gate not a number", PrefsImage{.gate = std::numeric_limits<double>::quiet_NaN()}, true, kGate, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRaw(kGlobalPrefsFile, c.image.Bytes());
        EngineSettings s;
        std::vector<std::string> refused;
        EXPECT_EQ(ReadGlobalPrefs(dir_, s, &refused), SettingsFileStatus::Read);
        // The four settings are taken together or not at all: a file cut after 12 bytes holds two
        // whole settings, yet all four stay at their defaults.
        const int32_t* want = c.settingsTaken ? c.image.values : kDefaults;
        EXPECT_EQ(s.NormalizeVolumeTo, want[0]);
        EXPECT_EQ(s.InitialVolumeZero, want[1]);
        EXPECT_EQ(s.PitchbendRange, want[2]);
        EXPECT_EQ(s.PitchbendLimiter, want[3]);
        EXPECT_EQ(s.AudioGate, c.gate);
        EXPECT_EQ(refused.size(), c.refused);
    }

    // The names must come in file order, because the vectors are compared element by element.
    const struct {
        PrefsImage image;
        std::vector<std::string> refused;
    } bad[] = {
        {outOfRange, {"the volume to normalize to", "the pitch-bend range", "the audio gate"}},
        {flippedByte, {"the pitch-bend range"}},
    };
    for (const auto& b : bad) {
        WriteRaw(kGlobalPrefsFile, b.image.Bytes());
        EngineSettings s;
        std::vector<std::string> refused;
        EXPECT_EQ(ReadGlobalPrefs(dir_, s, &refused), SettingsFileStatus::Read);
        EXPECT_EQ(refused, b.refused);
        EXPECT_EQ(s.PitchbendRange, 2);
        EXPECT_EQ(s.InitialVolumeZero, 1);  // the values in range are taken
        EXPECT_EQ(s.PitchbendLimiter, 0);
    }
}

TEST_F(SettingsFilesTest, FailedWritesAreReportedAndLeaveNoFile) {
    // A regular file as parent folder fails for every user, root included.
    WriteRaw("notAFolder", Text("x"));
    // Using a file as the folder makes each write fail without depending on permissions.
    const fs::path bad = dir_ / "notAFolder";
    EngineSettings s;
    EXPECT_FALSE(WriteAsioString(bad, "Driver", dialogs_));
    EXPECT_FALSE(WriteMidiString(bad, "Device", dialogs_));
    EXPECT_FALSE(WriteGlobalPrefs(bad, s, dialogs_));

    ASSERT_EQ(dialogs_.shown.size(), 3u);
    EXPECT_EQ(dialogs_.shown[0].text, "Can't write AsioString");
    EXPECT_EQ(dialogs_.shown[1].text, "Can't write MidiString");
    EXPECT_EQ(dialogs_.shown[2].text, "Can't write Global Prefs");
    for (const auto& m : dialogs_.shown) EXPECT_EQ(m.title, "");
    // Only the planted file may remain in the folder, which also rules out a leftover temporary
    // file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// --- click sounds ---

// A 16-bit mono WAV with the usual 44-byte header.
std::vector<uint8_t> Wav(const std::vector<int16_t>& frames) {
    // WAV stores its numbers with the low byte first, so the value is split by hand and does not
    // depend on the machine's byte order.
    auto u16 = [](ByteWriter& w, uint16_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        w.Bytes(b, 2);
    };
    const auto dataBytes = static_cast<uint32_t>(frames.size() * 2);
    ByteWriter w;
    w.Bytes("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes, hence 44 - 8 = 36 plus the sample data.
    w.U32(36 + dataBytes);
    w.Bytes("WAVEfmt ", 8);
    w.U32(16);
    u16(w, 1);  // PCM
    u16(w, 1);  // mono
    w.U32(44100);
    w.U32(44100 * 2);
    u16(w, 2);
    u16(w, 16);
    w.Bytes("data", 4);
    w.U32(dataBytes);
    for (const int16_t f : frames) u16(w, static_cast<uint16_t>(f));
    return w.Data();
}

fs::path RepositoryAccessories() {
    // Climbs from tests/engine/SettingsFilesTest.cpp through engine and tests to the root. The
    // path is the one given to the compiler, so the source tree must still be there when the test
    // runs.
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "Accessories";
}

TEST_F(SettingsFilesTest, CheckedInClickSoundsLoadIntoTheKeptRange) {
    const ClickSounds sounds = LoadMetronomeSounds(RepositoryAccessories(), dialogs_);
    EXPECT_TRUE(dialogs_.shown.empty());
    for (const std::vector<float>* note : {&sounds.click, &sounds.accent}) {
        ASSERT_EQ(note->size(), kClickNoteSamples);
        float peak = 0;
        for (size_t i = 0; i < kClickNoteSamples; ++i) {
            if (i >= kClickSampleCount) {
                EXPECT_EQ((*note)[i], 0.0f) << i;
            }
            peak = std::max(peak, std::abs((*note)[i]));
        }
        EXPECT_GT(peak, 0.3f);
        EXPECT_LT(peak, 1.0f);
        // The click is heard when it is queued: its attack passes -40 dB within 1 ms.
        const auto loud =
            std::find_if(note->begin(), note->end(), [](float s) { return std::abs(s) > 0.01f; });
        // 44 samples are 1 ms at 44100 Hz. If no sample is loud enough, the search ends at the end
        // of the note and the check fails as well.
        EXPECT_LT(loud - note->begin(), 44) << "the sound starts with near-silence";
    }
}

TEST_F(SettingsFilesTest, ClickSamplesLandWhereTheirBytesLieAndAreScaledPerKind) {
    // The kept range is counted in 16-bit words from the start of the file, header included, so
    // taking off the header's 22 words gives the index within the frames.
    const size_t firstFrame = kClickFirstSample - kWavHeaderSamples;  // 1024
    const size_t lastFrame = firstFrame + kClickSampleCount - 1;      // 4359
    std::vector<int16_t> frames(lastFrame + 100, 0);
    // The two values of 1000 sit directly outside the range; a range shifted by one sample in
    // either direction would let one of them into the note.
    frames[firstFrame - 1] = 1000;  // before the kept range
    frames[firstFrame] = 16384;
    frames[lastFrame] = -32768;
    frames[lastFrame + 1] = 1000;  // after it
    const std::vector<uint8_t> wav = Wav(frames);

    const std::vector<float> click = DecodeClickSound(wav, ClickKind::Click);
    const std::vector<float> accent = DecodeClickSound(wav, ClickKind::Accent);
    ASSERT_EQ(click.size(), kClickNoteSamples);
    ASSERT_EQ(accent.size(), kClickNoteSamples);
    // The kept samples open the note: it sounds from its first one.
    EXPECT_EQ(click[0], 0.5f);
    // The accent is scaled 1.024 times as high as the click: 16384 / 32768 = 0.5 for the click,
    // 16384 / 32000 = 0.512 for the accent.
    EXPECT_FLOAT_EQ(accent[0], 0.512f);
    EXPECT_EQ(click[kClickSampleCount - 1], -1.0f);
    EXPECT_EQ(click[kClickSampleCount], 0.0f);
    // Only the first and the last kept sample differ from 0, so this count also shows that neither
    // neighbour leaked in.
    EXPECT_EQ(std::count(click.begin(), click.end(), 0.0f), static_cast<long>(kClickNoteSamples - 2));

    // A file that ends early keeps what it has; the rest stays 0.
    frames.resize(firstFrame + 1);
    const std::vector<float> cut = DecodeClickSound(Wav(frames), ClickKind::Click);
    ASSERT_EQ(cut.size(), kClickNoteSamples);
    EXPECT_EQ(cut[0], 0.5f);
    EXPECT_EQ(cut[1], 0.0f);
}

TEST_F(SettingsFilesTest, MissingOrUnopenableClickSoundsAreReportedAndGarbageIsReadRaw) {
    // 9000 bytes are 4500 words, enough to cover the kept range, which ends at word 4381; the
    // whole click is therefore made of these bytes.
    std::vector<uint8_t> garbage(9000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);

    // No header is interpreted: any bytes make a note, within full scale.
    WriteRaw(kClickSoundFile, garbage);
    fs::create_directory(dir_ / kAccentSoundFile);  // exists but cannot be read
    ClickSounds sounds = LoadMetronomeSounds(dir_, dialogs_);
    ASSERT_EQ(sounds.click.size(), kClickNoteSamples);
    for (float s : sounds.click) EXPECT_LE(std::abs(s), 1.0f);
    EXPECT_TRUE(sounds.accent.empty());

    fs::remove(dir_ / kClickSoundFile);
    // This removes the empty folder made above, so the second load finds neither sound.
    fs::remove(dir_ / kAccentSoundFile);
    sounds = LoadMetronomeSounds(dir_, dialogs_);
    EXPECT_TRUE(sounds.click.empty());
    EXPECT_TRUE(sounds.accent.empty());

    // One message comes from the first load and two from the second. An accent file that exists
    // but cannot be read has a different text from one that is missing.
    ASSERT_EQ(dialogs_.shown.size(), 3u);
    EXPECT_EQ(dialogs_.shown[0].text, "Metronom-Eins nicht geladen!");
    EXPECT_EQ(dialogs_.shown[1].text, "Kein Metronom!");
    EXPECT_EQ(dialogs_.shown[2].text, "Keine Metronom-Eins!");
    for (const auto& m : dialogs_.shown) EXPECT_EQ(m.title, "");
}

}  // namespace
}  // namespace zelvo
