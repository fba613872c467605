#include "ClickSounds.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>

namespace zelvo {

namespace {

constexpr sf_count_t kChunkFrames = 64;
// Frames past this one land beyond the kept samples.
constexpr sf_count_t kEndFrame = kClickFirstSample + kClickSampleCount - kWavHeaderSamples;

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

float Scale(short sample, ClickKind kind) {
    if (kind == ClickKind::Click) return static_cast<float>(sample) / 32768.0f;
    return static_cast<float>(sample * 0.00003125);
}

std::vector<float> Decode(SndfilePtr file, const SF_INFO& info, ClickKind kind) {
    if (!file || info.channels < 1) return {};
    // Float files are read as full-scale 16-bit, not truncated to 0.
    sf_command(file.get(), SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    const auto channels = static_cast<size_t>(info.channels);
    std::vector<short> chunk(static_cast<size_t>(kChunkFrames) * channels);
    std::vector<float> samples(kClickNoteSamples, 0.0f);
    sf_count_t frame = 0;
    while (frame < kEndFrame) {
        const sf_count_t got =
            sf_readf_short(file.get(), chunk.data(), std::min(kChunkFrames, kEndFrame - frame));
        if (got <= 0) break;  // a short file leaves the rest at 0
        for (sf_count_t i = 0; i < got; ++i) {
            const auto index = static_cast<size_t>(frame + i) + kWavHeaderSamples;
            // Only the first channel: the note is mono.
            if (index >= kClickFirstSample) {
                samples[index] = Scale(chunk[static_cast<size_t>(i) * channels], kind);
            }
        }
        frame += got;
    }
    return samples;
}

// libsndfile's virtual I/O over bytes in memory; seeks stay inside the bytes.
struct MemoryFile {
    std::span<const uint8_t> bytes;
    sf_count_t pos = 0;
    sf_count_t Size() const { return static_cast<sf_count_t>(bytes.size()); }
};

sf_count_t MemLength(void* user) {
    return static_cast<MemoryFile*>(user)->Size();
}

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->Size() : 0;
    if (offset < -base) {
        m->pos = 0;
    } else if (offset > m->Size() - base) {
        m->pos = m->Size();
    } else {
        m->pos = base + offset;
    }
    return m->pos;
}

sf_count_t MemRead(void* out, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, m->Size() - m->pos);
    if (n > 0) std::memcpy(out, m->bytes.data() + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}

sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemTell(void* user) {
    return static_cast<MemoryFile*>(user)->pos;
}

}  // namespace

std::vector<float> DecodeClickSound(std::span<const uint8_t> bytes, ClickKind kind) {
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    MemoryFile memory{bytes};
    SF_INFO info{};
    return Decode(SndfilePtr(sf_open_virtual(&io, SFM_READ, &info, &memory)), info, kind);
}

std::vector<float> ReadClickSound(const std::filesystem::path& file, ClickKind kind) {
    SF_INFO info{};
    return Decode(SndfilePtr(sf_open(file.c_str(), SFM_READ, &info)), info, kind);
}

ClickSounds LoadMetronomeSounds(const std::filesystem::path& accessories, UserDialogs& dialogs) {
    auto load = [&](const char* name, ClickKind kind, const char* missing, const char* unreadable) {
        const std::filesystem::path file = accessories / name;
        std::error_code ec;
        if (std::filesystem::status(file, ec).type() == std::filesystem::file_type::not_found) {
            dialogs.MessageBox(missing, "");
            return std::vector<float>{};
        }
        std::vector<float> samples = ReadClickSound(file, kind);
        if (samples.empty()) dialogs.MessageBox(unreadable, "");
        return samples;
    };
    ClickSounds sounds;
    sounds.click = load(kClickSoundFile, ClickKind::Click, "Kein Metronom!", "Metronom nicht geladen!");
    sounds.accent =
        load(kAccentSoundFile, ClickKind::Accent, "Keine Metronom-Eins!", "Metronom-Eins nicht geladen!");
    return sounds;
}

}  // namespace zelvo
