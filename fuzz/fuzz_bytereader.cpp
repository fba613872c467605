// The bounded reader under every file reader: the first byte counts the op codes that
// follow, the rest is the data they read. Whatever the ops, the reader never moves past
// its end, a failure is sticky and yields zeros, and what was read writes back unchanged.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>

#include "ByteIO.h"
#include "FuzzMaxLen.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// At most 255 op codes, each reading at most 93 bytes (Bytes with the largest size).
constexpr size_t kMostOps = 255;
constexpr size_t kLongestRead = 31 * 3;

size_t SizeArg(uint8_t op) {
    const size_t n = size_t{op} / 8;
    return n == 31 ? std::numeric_limits<size_t>::max() - 2 : n * 3;
}

}  // namespace

// Every op reading its longest, with payload past the last op's reach.
const size_t zelvo::fuzz::kMaxLen = 1 + kMostOps + kMostOps * kLongestRead + 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t nOps = data[0] < size - 1 ? data[0] : size - 1;
    const std::span<const uint8_t> ops(data + 1, nOps);
    const std::span<const uint8_t> payload(data + 1 + nOps, size - 1 - nOps);

    zelvo::ByteReader r(payload);
    zelvo::ByteWriter echo;
    for (const uint8_t op : ops) {
        const bool wasOk = r.Ok();
        const size_t before = r.Position();
        switch (op & 7) {
            case 0:
                echo.U32(r.U32());
                break;
            case 1:
                echo.I32(r.I32());
                break;
            case 2:
                echo.F64(r.F64());
                break;
            case 3: {
                const float f = r.F32();
                echo.F32(f);
                break;
            }
            case 4: {
                const size_t n = size_t{op} / 8 * 3;
                std::string buf(n, 'x');
                const bool got = r.Bytes(buf.data(), n);
                Check(got == r.Ok());
                if (!got) Check(buf == std::string(n, '\0'));
                echo.Bytes(buf.data(), n);
                break;
            }
            case 5: {
                const size_t n = SizeArg(op);
                const bool skipped = r.Skip(n);
                Check(skipped == r.Ok());
                if (skipped) echo.Bytes(payload.data() + before, n);
                break;
            }
            case 6: {
                const size_t n = (op >> 3) + 1;
                const std::string s = r.FixedString(n);
                Check(s.size() <= n);
                Check(s.find('\0') == std::string::npos);
                if (r.Ok()) {
                    // The field's bytes up to its terminator, never past the field.
                    size_t len = 0;
                    while (len < n && payload[before + len] != 0) ++len;
                    Check(s.size() == len);
                    echo.Bytes(payload.data() + before, n);
                }
                break;
            }
            default:
                Check(r.Remaining() == (r.Ok() ? payload.size() - r.Position() : 0));
                break;
        }
        Check(r.Position() <= payload.size());
        if (!wasOk) {
            Check(!r.Ok());
            Check(r.Position() == before);
        }
        if (!r.Ok()) Check(r.Remaining() == 0 && r.U32() == 0 && r.F64() == 0.0);
    }
    // Successful reads, written back field by field, give the bytes they came from.
    if (r.Ok()) {
        const auto& out = echo.Data();
        Check(out.size() == r.Position());
        for (size_t i = 0; i < out.size(); ++i) Check(out[i] == payload[i]);
    }
    return 0;
}
