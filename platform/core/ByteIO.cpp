#include "ByteIO.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace zelvo {

std::optional<std::vector<uint8_t>> ReadFileBounded(const std::filesystem::path& path,
                                                    size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> data;
    data.resize(maxBytes + 1);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(maxBytes + 1));
    const auto got = static_cast<size_t>(in.gcount());
    if (got > maxBytes) return std::nullopt;
    if (in.bad()) return std::nullopt;
    data.resize(got);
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
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace zelvo
