#pragma once
// One bounded reader and one writer for every file and image: little-endian, field by
// field. A reader never reads past its end: a short read sets a sticky failure and
// yields zeros, so callers check Ok() once after a group of reads.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelvo {

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    bool Ok() const { return ok_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return ok_ ? data_.size() - pos_ : 0; }
    void Fail() { ok_ = false; }

    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint32_t U32() {
        uint8_t b[4] = {};
        Bytes(b, 4);
        return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    float F32() {
        const uint32_t u = U32();
        float f = 0;
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
    // All eight bytes or none: a value cut short must not come back half read.
    double F64() {
        uint8_t b[8] = {};
        Bytes(b, 8);
        uint64_t u = 0;
        for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
        double d = 0;
        std::memcpy(&d, &u, sizeof d);
        return d;
    }
    // Copies n bytes, or fails and zero-fills when fewer remain.
    bool Bytes(void* out, size_t n) {
        if (n == 0) return ok_;  // memcpy and memset must not see a null pointer, even for 0 bytes
        if (!ok_ || n > data_.size() - pos_) {
            ok_ = false;
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, data_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    bool Skip(size_t n) {
        if (!ok_ || n > data_.size() - pos_) {
            ok_ = false;
            return false;
        }
        pos_ += n;
        return true;
    }
    // A zero-terminated string inside a fixed field of n bytes; never reads past the field.
    std::string FixedString(size_t n) {
        std::string s(n, '\0');
        Bytes(s.data(), n);
        s.resize(std::strlen(s.c_str()));
        return s;
    }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U32(uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        Bytes(b, 4);
    }
    void F32(float f) {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        U32(u);
    }
    void F64(double d) {
        uint64_t u = 0;
        std::memcpy(&u, &d, sizeof u);
        U32(static_cast<uint32_t>(u));
        U32(static_cast<uint32_t>(u >> 32));
    }
    void Bytes(const void* p, size_t n) {
        if (n == 0) return;
        // Grown, then copied into: GCC 12 at -O3 takes an inserted range for a write past an
        // empty vector's end (-Wstringop-overflow) and would stop an optimised build.
        const size_t at = data_.size();
        data_.resize(at + n);
        std::memcpy(data_.data() + at, p, n);
    }
    // s cut to n-1 bytes plus a terminator, padded with zeros to n bytes.
    void FixedString(const std::string& s, size_t n) {
        if (n == 0) return;
        const size_t len = s.size() < n ? s.size() : n - 1;
        Bytes(s.data(), len);
        data_.insert(data_.end(), n - len, 0);
    }
    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t>& Data() { return data_; }

private:
    std::vector<uint8_t> data_;
};

// Reads a whole file of at most maxBytes; nullopt when it cannot be read or is larger.
std::optional<std::vector<uint8_t>> ReadFileBounded(const std::filesystem::path& path, size_t maxBytes);
// Reads the first maxBytes of a file, or all of a shorter one; nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadFileHead(const std::filesystem::path& path, size_t maxBytes);

// True for an existing regular file that nobody may write by its mode bits.
bool IsWriteProtected(const std::filesystem::path& path);

// Writes a temporary file beside the target, flushes it and renames it over the target,
// so a failed save never leaves a half-written file; a replaced file keeps its
// permissions. False (with the target untouched) on any failure, and for a target that
// is write-protected.
bool SaveFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> data);

}  // namespace zelvo
