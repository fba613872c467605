// The byte reader's fuzz corpus holds a seed of full size written by the byte writer: the
// most op codes an input can hold, nearly all of them long reads, over a payload of
// exactly the fields they read. This test checks that the stored seed is what the writer
// makes, and rewrites it when ZELVO_WRITE_FUZZ_CORPUS is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ByteIO.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Op codes as the fuzz target reads them: the kind in the low three bits, a size above.
enum OpKind { kU32, kI32, kF64, kF32, kBytes, kSkip, kFixedString, kCheck };
uint8_t Op(OpKind kind, unsigned size = 0) {
    return static_cast<uint8_t>(size << 3 | kind);
}
constexpr int kMostOps = 255;
constexpr unsigned kLongest = 31;  // Bytes reads 3 * 31, FixedString 31 + 1 bytes

std::vector<uint8_t> FullSeed() {
    std::vector<uint8_t> ops;
    ByteWriter payload;
    for (int i = 0; i < kMostOps; ++i) {
        const std::string text = "Thru " + std::to_string(i) + " -> Out " + std::to_string(i % 4 + 1);
        switch (i % 4) {
            case 1:
                ops.push_back(Op(kSkip, kLongest - 1));
                payload.FixedString("skipped " + text, 3 * (kLongest - 1));
                break;
            case 3:
                switch (i / 4 % 6) {
                    case 0:
                        ops.push_back(Op(kU32));
                        payload.U32(0xC0FFEE00u + static_cast<uint32_t>(i));
                        break;
                    case 1:
                        ops.push_back(Op(kI32));
                        payload.I32(-1000 * i);
                        break;
                    case 2:
                        ops.push_back(Op(kF64));
                        payload.F64(440.0 * i);
                        break;
                    case 3:
                        ops.push_back(Op(kF32));
                        payload.F32(0.5f * static_cast<float>(i));
                        break;
                    case 4:
                        ops.push_back(Op(kFixedString, kLongest));
                        payload.FixedString(text, kLongest + 1);
                        break;
                    default:
                        ops.push_back(Op(kCheck));
                        break;
                }
                break;
            default:
                ops.push_back(Op(kBytes, kLongest));
                payload.FixedString(text + ", a block read whole", 3 * kLongest);
                break;
        }
    }
    // Sized first: growing a one-byte vector here reads to GCC 12 at -O2 as a copy out of bounds.
    std::vector<uint8_t> seed;
    seed.reserve(1 + ops.size() + payload.Data().size());
    seed.push_back(static_cast<uint8_t>(ops.size()));
    seed.insert(seed.end(), ops.begin(), ops.end());
    seed.insert(seed.end(), payload.Data().begin(), payload.Data().end());
    return seed;
}

TEST(ByteReaderCorpusTest, StoredFullSeedIsWhatTheWriterWrites) {
    const fs::path dir =
        fs::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz" / "corpus" / "bytereader";
    if (!fs::is_directory(dir)) {
        GTEST_SKIP() << "no corpus folder at " << dir;
    }
    const fs::path path = dir / "full.bin";
    const std::vector<uint8_t> seed = FullSeed();
    if (std::getenv("ZELVO_WRITE_FUZZ_CORPUS") != nullptr) {
        ASSERT_TRUE(SaveFileAtomically(path, seed)) << path;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(stored, seed) << path;
}

}  // namespace
}  // namespace zelvo
