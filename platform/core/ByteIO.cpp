/*
 * Loads files into memory under a byte limit and replaces files by way of a temporary one. The
 * readers differ at the limit: one refuses a longer file, the other cuts it there.
 */
#include "ByteIO.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace zelvo {

std::optional<std::vector<uint8_t>> ReadFileBounded(const std::filesystem::path& path, size_t maxBytes) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return std::nullopt;  // would read as empty
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Grows chunk by chunk, so a generous limit costs nothing for a small file and a
    // file that is larger than the limit is never read whole.
    constexpr size_t kChunk = size_t{64} * 1024;
    std::vector<uint8_t> data;
    for (;;) {
        const size_t have = data.size();
        // Near the limit it asks for one byte too many, which tells a full file from an oversized
        // one. With maxBytes 100 it wants 101: a 100-byte file comes up short and is returned, a
        // 101-byte file is refused.
        const size_t want = maxBytes - have < kChunk ? maxBytes - have + 1 : kChunk;
        data.resize(have + want);
        in.read(reinterpret_cast<char*>(data.data() + have), static_cast<std::streamsize>(want));
        const auto got = static_cast<size_t>(in.gcount());
        data.resize(have + got);
        if (data.size() > maxBytes || in.bad()) return std::nullopt;
        if (got < want) return data;
    }
}

std::optional<std::vector<uint8_t>> ReadFileHead(const std::filesystem::path& path, size_t maxBytes) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return std::nullopt;  // would read as empty
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> data(maxBytes);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(maxBytes));
    // A file shorter than maxBytes sets eof and fail but not bad, so it is still returned, trimmed
    // to gcount.
    if (in.bad()) return std::nullopt;
    data.resize(static_cast<size_t>(in.gcount()));
    return data;
}

bool SaveFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> data) {
    std::filesystem::path tmp = path;
    tmp += ".tmp~";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Flushed before the rename, so the target's name does not pass to data that is not yet on
    // disk.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    // The rename replaces the target in one step; until then its old content stays whole, and a
    // failure removes only the temporary file.
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace zelvo
