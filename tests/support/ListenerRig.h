#pragma once
// A Listener's memory and evaluation on a headless engine, without the module: a stand-in
// owner records what they post, and tests play events into the memory with a
// hand-stepped clock.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Asio_IO_Info.h"
#include "EngineFixture.h"
#include "Evaluation.h"
#include "ListenerOwner.h"
#include "Memory.h"

namespace zelvo::test {

// The tick a rig's clock starts at.
constexpr int32_t kRigStart = 2'000'000;

// The Listener as its memory and evaluation see it: records posts, alerts and meters.
class TestListener final : public ListenerOwner {
public:
    TestListener(ZelvoEngine& engine, int32_t notes = kDefaultMemoryNotes, int32_t samples = 20000,
                 const Asio_IO_Info* stream = nullptr, UserDialogs* dialogs = nullptr,
                 const AudioMemory::SampleAllocator& allocate = {})
        : engine_(engine), stream_(stream) {
        memory = std::make_unique<Memory>(this, notes, samples, stream, dialogs, allocate);
        evaluation = std::make_unique<Evaluation>(this);
    }

    ZelvoEngine& OwnerEngine() override { return engine_; }
    bool Listening() const override { return listening.load(std::memory_order_relaxed); }
    void PostToListener(int code) override {
        std::lock_guard lock(mutex_);
        posted.push_back(code);
    }
    void PostAlert(ListenerAlert alert) override {
        std::lock_guard lock(mutex_);
        alerts.push_back(alert);
    }
    int32_t ChordDeltaTime() const override { return chordDelta.load(std::memory_order_relaxed); }
    void QueueInputMeter(int32_t, int32_t, int32_t) override {
        meters.fetch_add(1, std::memory_order_relaxed);
    }
    Memory* CurrentMemory() override { return memory.get(); }
    Evaluation* Analysis() override { return evaluation.get(); }
    const Asio_IO_Info* AudioStream() const override { return stream_; }

    int Posted(int code) {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (int c : posted) n += c == code ? 1 : 0;
        return n;
    }
    int Alerted(ListenerAlert alert) {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (ListenerAlert a : alerts) n += a == alert ? 1 : 0;
        return n;
    }

    std::atomic<bool> listening{true};
    std::atomic<int32_t> chordDelta{40};
    std::atomic<int> meters{0};
    std::vector<int> posted;
    std::vector<ListenerAlert> alerts;
    std::unique_ptr<Memory> memory;
    std::unique_ptr<Evaluation> evaluation;

private:
    ZelvoEngine& engine_;
    const Asio_IO_Info* stream_;
    std::mutex mutex_;
};

// An event as it reaches a Listener: status without channel, due at `tick`.
inline MidiChannelMessage ListenerEvent(int32_t tick, int32_t status, int32_t data1, int32_t data2,
                                        int32_t noteId = -1, int32_t length = 0) {
    MidiChannelMessage e(tick, status, 1, data1, data2, length);
    e.noteId = noteId;
    return e;
}

// A stream record as a started driver leaves it.
inline void PrepareStreamRecord(Asio_IO_Info& stream, int32_t frames = 64, int32_t rate = 44100) {
    stream.frames.store(frames);
    stream.samplesPerBlock.store(2 * frames);
    stream.sampleRate.store(rate);
    stream.bufferDuration.store(rate > 0 ? frames * 1000 / rate : 0);
}

}  // namespace zelvo::test
