/*
 * Turns the metronome's two 16-bit sound files into float samples and queues them as reusable
 * notes. LoadMetronomeSounds reports a failed file in a message box and leaves that sound empty.
 * ClickNotes::Fill gives the samples to its two notes, and QueueClickNote hands a note to the
 * mixer with its start tick.
 */
#include "ClickSounds.h"

#include <algorithm>
#include <system_error>

#include "ByteIO.h"

namespace zelvo {

namespace {

// A click sample of 16384 becomes 0.5; an accent is divided by 32000 instead, so 16384 becomes
// 0.512.
float Scale(int16_t sample, ClickKind kind) {
    if (kind == ClickKind::Click) return static_cast<float>(sample) / 32768.0f;
    return static_cast<float>(sample * 0.00003125);
}

}  // namespace

std::vector<float> DecodeClickSound(std::span<const uint8_t> bytes, ClickKind kind) {
    // Full length from the start: a short file ends in silence, and an empty vector is left to
    // mean a failed read.
    std::vector<float> samples(kClickNoteSamples, 0.0f);
    const size_t available = std::min(bytes.size(), kClickRawBytes);
    for (size_t i = kClickFirstSample; i < kClickFirstSample + kClickSampleCount; ++i) {
        if (2 * i + 1 >= available) break;  // the raw buffer past the file's end holds 0
        // Low byte first: 0x00 0x40 gives 16384. The int16_t cast below restores the sign, so
        // 0xFFFF becomes -1.
        const auto u = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        samples[i - kClickFirstSample] = Scale(static_cast<int16_t>(u), kind);
    }
    return samples;
}

std::vector<float> ReadClickSound(const std::filesystem::path& file, ClickKind kind) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    const auto raw = ReadFileHead(file, kClickRawBytes);
    if (!raw) return {};
    return DecodeClickSound(*raw, kind);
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

ClickNotes::ClickNotes() {
    for (EineAudioNote* note : {&click, &accent}) {
        note->sampleCount = static_cast<int32_t>(kClickNoteSamples);
        note->fadeIn = 0;
        note->fadeOut = 0;
        // The notes are members and get queued again, so the mixer must not free them.
        note->freeWhenFinished = 0;
    }
}

void ClickNotes::Fill(const ClickSounds& sounds) {
    click.samples = sounds.click;
    accent.samples = sounds.accent;
}

bool QueueClickNote(AudioOutputLink& audio, EineAudioNote& note, int32_t tick) {
    // A note still waiting keeps its start tick; false tells the caller that nothing was queued.
    if (note.playState.load(std::memory_order_acquire) == kNoteQueued) return false;
    note.start = tick;
    audio.AddNote(&note);
    return true;
}

}  // namespace zelvo
