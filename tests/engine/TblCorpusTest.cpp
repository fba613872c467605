// The ".tbl" fuzz corpus is written by the program's own writer. This test checks that
// the stored files still equal what the writer makes, and rewrites them when
// ZELVO_WRITE_FUZZ_CORPUS is set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "Table.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::vector<uint8_t>> CorpusImages() {
    std::map<std::string, std::vector<uint8_t>> images;
    images["identity.tbl"] = TblImage(Table(), "Default Table");

    Table curve;
    for (int i = 0; i < kTableSize; ++i) {
        const float v = 20.0f * std::pow(2.0f, static_cast<float>(i) / 16.0f);
        curve.SetTrueValue(i, v);
        curve.SetScaled(i, ScaledFromTrue(v));
    }
    images["curve.tbl"] = TblImage(curve, "Curve");

    Table plateau;
    for (int i = 10; i <= 20; ++i) {
        plateau.SetTrueValue(i, 5.0f);
        plateau.SetScaled(i, 5);
    }
    images["plateau.tbl"] = TblImage(plateau, "/home/zelvo/Tables/" + std::string(1200, 'p') + ".tbl");

    std::vector<uint8_t> cut = TblImage(curve, "Curve");
    cut.resize(600);
    images["short.tbl"] = cut;

    // One byte more than a table file holds: read, but reported as oversized.
    std::vector<uint8_t> grown = TblImage(plateau, "Grown");
    grown.push_back(0x0A);
    images["oversized.tbl"] = grown;
    return images;
}

TEST(TblCorpusTest, StoredCorpusIsWhatTheWriterWrites) {
    const fs::path dir =
        fs::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz" / "corpus" / "tbl";
    const bool write = std::getenv("ZELVO_WRITE_FUZZ_CORPUS") != nullptr;
    if (!fs::is_directory(dir)) {
        GTEST_SKIP() << "no corpus folder at " << dir;
    }
    for (const auto& [file, image] : CorpusImages()) {
        const fs::path path = dir / file;
        if (write) {
            ASSERT_TRUE(SaveFileAtomically(path, image)) << path;
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
        EXPECT_EQ(stored, image) << path;
    }
}

}  // namespace
}  // namespace zelvo
