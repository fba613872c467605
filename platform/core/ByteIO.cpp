#include "ByteIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace zelvo {

namespace {

// Up to `limit` bytes from the start of the file.
std::optional<std::vector<uint8_t>> ReadUpTo(const std::filesystem::path& path, size_t limit) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return std::nullopt;  // would read as empty
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Grows chunk by chunk, so a generous limit costs nothing for a small file and a
    // file that is larger than the limit is never read whole.
    constexpr size_t kChunk = size_t{64} * 1024;
    std::vector<uint8_t> data;
    while (data.size() < limit) {
        const size_t have = data.size();
        const size_t want = std::min(limit - have, kChunk);
        data.resize(have + want);
        in.read(reinterpret_cast<char*>(data.data() + have), static_cast<std::streamsize>(want));
        const auto got = static_cast<size_t>(in.gcount());
        data.resize(have + got);
        if (in.bad()) return std::nullopt;
        if (got < want) break;
    }
    return data;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadFileBounded(const std::filesystem::path& path, size_t maxBytes) {
    // One byte more than allowed tells a file that is too large from one that just fits.
    auto data = ReadUpTo(path, maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1);
    if (data && data->size() > maxBytes) return std::nullopt;
    return data;
}

std::optional<std::vector<uint8_t>> ReadFileHead(const std::filesystem::path& path, size_t maxBytes) {
    return ReadUpTo(path, maxBytes);
}

bool IsWriteProtected(const std::filesystem::path& path) {
    // The mode bits, not access(): root may write anything, yet a file its owner marked
    // read-only is still meant to stay as it is.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool SaveFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> data) {
    if (IsWriteProtected(path)) return false;
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::filesystem::path tmp = path;
    tmp += ".tmp~";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The new file takes the place of the old one, with its permissions.
    bool ok = !replacing || ::fchmod(fd, old.st_mode & 07777) == 0;
    size_t done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace zelvo
