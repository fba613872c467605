#pragma once
// A JACK client with audio ports for the end-to-end tests, on libjack directly so that it
// shares nothing with the layer under test: it plays on its output a signal whose every
// sample names the frame it was played in (scaled by a level the test sets, or one cycle of
// a constant burst), and records what reaches its inputs and what it played with the frame
// time of each sample, into memory prepared beforehand.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "JackMidiClient.h"

namespace zelvo::test {

// A JACK client that plays a known signal and records what comes back.
class JackAudioClient {
public:
    // Never zero, exact in a float, and different for frames near each other.
    static float Signal(jack_nframes_t frame) {
        const uint32_t h = (frame * 2654435761u) >> 12;
        return static_cast<float>((h & 0xFFFFu) + 1u) / 131072.0f;
    }

    JackAudioClient(const std::string& name, int inputs, bool output, size_t capacity,
                    const std::string& server = {})
        : frames_(capacity),
          values_(static_cast<size_t>(inputs), std::vector<float>(capacity)),
          played_(output ? capacity : 0) {
        client_ = OpenTestClient(name, server);
        if (client_ == nullptr) return;
        for (int i = 0; i < inputs; ++i)
            in_.push_back(jack_port_register(client_, ("in_" + std::to_string(i + 1)).c_str(),
                                             JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        if (output) out_ = jack_port_register(client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &JackAudioClient::ProcessThunk, this);
        jack_set_xrun_callback(client_, &JackAudioClient::XrunThunk, this);
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~JackAudioClient() {
        if (client_ != nullptr) jack_client_close(client_);
    }
    JackAudioClient(const JackAudioClient&) = delete;
    JackAudioClient& operator=(const JackAudioClient&) = delete;

    bool Ok() const { return client_ != nullptr; }
    std::string InputPort(int i) const { return jack_port_name(in_.at(static_cast<size_t>(i))); }
    std::string OutputPort() const { return out_ != nullptr ? jack_port_name(out_) : ""; }
    bool Connect(const std::string& from, const std::string& to) const {
        return jack_connect(client_, from.c_str(), to.c_str()) == 0;
    }
    void Disconnect(const std::string& from, const std::string& to) const {
        jack_disconnect(client_, from.c_str(), to.c_str());
    }
    jack_nframes_t BufferSize() const { return jack_get_buffer_size(client_); }
    int Xruns() const { return xruns_.load(std::memory_order_relaxed); }

    // Scales the signal from the next cycle on.
    void SetLevel(float level) { level_.store(level, std::memory_order_relaxed); }
    // The next cycle plays `value` on every frame.
    void Burst(float value) {
        burstValue_.store(value, std::memory_order_relaxed);
        burst_.store(true, std::memory_order_release);
    }
    // The frame time the last burst began at, once it was played.
    bool BurstPlayed() const { return !burst_.load(std::memory_order_acquire) && burstFrame_.load() != 0; }
    jack_nframes_t BurstFrame() const { return burstFrame_.load(); }
    int Cycles() const { return cycles_.load(std::memory_order_acquire); }

    // Records from the next cycle on until the memory is full.
    void Record() { recording_.store(true, std::memory_order_release); }
    bool Full() const { return count_.load(std::memory_order_acquire) == frames_.size(); }
    size_t Recorded() const { return count_.load(std::memory_order_acquire); }
    // Valid for k < Recorded().
    jack_nframes_t FrameAt(size_t k) const { return frames_[k]; }
    float ValueAt(int input, size_t k) const { return values_[static_cast<size_t>(input)][k]; }
    // What the output played at `frame`, when that frame was recorded and no xrun broke the
    // recording's run of frames.
    bool PlayedAt(jack_nframes_t frame, float& value) const {
        const size_t n = Recorded();
        if (played_.empty() || n == 0) return false;
        const jack_nframes_t k = frame - frames_[0];
        if (k >= n || frames_[k] != frame) return false;
        value = played_[k];
        return true;
    }

private:
    static int ProcessThunk(jack_nframes_t n, void* self) {
        return static_cast<JackAudioClient*>(self)->Process(n);
    }
    static int XrunThunk(void* self) {
        static_cast<JackAudioClient*>(self)->xruns_.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }

    int Process(jack_nframes_t frames) {
        const jack_nframes_t base = jack_last_frame_time(client_);
        float* out = nullptr;
        if (out_ != nullptr) {
            out = static_cast<float*>(jack_port_get_buffer(out_, frames));
            if (burst_.load(std::memory_order_acquire)) {
                std::fill(out, out + frames, burstValue_.load(std::memory_order_relaxed));
                burstFrame_.store(base);
                burst_.store(false, std::memory_order_release);
            } else {
                const float level = level_.load(std::memory_order_relaxed);
                for (jack_nframes_t i = 0; i < frames; ++i) out[i] = Signal(base + i) * level;
            }
        }
        if (recording_.load(std::memory_order_acquire)) {
            size_t at = count_.load(std::memory_order_relaxed);
            const size_t n = std::min<size_t>(frames, frames_.size() - at);
            for (size_t k = 0; k < in_.size(); ++k) {
                const auto* in = static_cast<const float*>(jack_port_get_buffer(in_[k], frames));
                std::copy(in, in + n, values_[k].begin() + static_cast<std::ptrdiff_t>(at));
            }
            if (out != nullptr) std::copy(out, out + n, played_.begin() + static_cast<std::ptrdiff_t>(at));
            for (size_t i = 0; i < n; ++i) frames_[at + i] = base + static_cast<jack_nframes_t>(i);
            count_.store(at + n, std::memory_order_release);
        }
        cycles_.fetch_add(1, std::memory_order_release);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> in_;
    jack_port_t* out_ = nullptr;
    std::vector<jack_nframes_t> frames_;
    std::vector<std::vector<float>> values_;  // per input
    std::vector<float> played_;               // the output, when it has one
    std::atomic<float> level_{1.0f};
    std::atomic<bool> burst_{false};
    std::atomic<float> burstValue_{0.0f};
    std::atomic<jack_nframes_t> burstFrame_{0};
    std::atomic<int> cycles_{0};
    std::atomic<bool> recording_{false};
    std::atomic<size_t> count_{0};
    std::atomic<int> xruns_{0};
};

}  // namespace zelvo::test
