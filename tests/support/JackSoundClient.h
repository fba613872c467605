#pragma once
// A JACK client for the end-to-end tests that plays a prepared sound once, from the cycle
// after Play, on its output, and records what reaches its audio inputs from then on with
// the frame time of each sample, on libjack directly so that it shares nothing with the layer under test.
// The process callback touches only memory prepared beforehand.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "JackMidiClient.h"

namespace zelvo::test {

// Plays a sound into a port and records the ports wired to it.
class JackSoundClient {
public:
    JackSoundClient(const std::string& name, int inputs, size_t capacity)
        : frames_(capacity), values_(static_cast<size_t>(inputs), std::vector<float>(capacity)) {
        client_ = OpenTestClient(name);
        if (client_ == nullptr) return;
        for (int i = 0; i < inputs; ++i)
            in_.push_back(jack_port_register(client_, ("in_" + std::to_string(i + 1)).c_str(),
                                             JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &JackSoundClient::ProcessThunk, this);
        jack_set_xrun_callback(client_, &JackSoundClient::XrunThunk, this);
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~JackSoundClient() {
        if (client_ != nullptr) jack_client_close(client_);
    }
    JackSoundClient(const JackSoundClient&) = delete;
    JackSoundClient& operator=(const JackSoundClient&) = delete;

    bool Ok() const { return client_ != nullptr; }
    std::string InputPort(int i) const { return jack_port_name(in_.at(static_cast<size_t>(i))); }
    std::string OutputPort() const { return jack_port_name(out_); }
    bool Connect(const std::string& from, const std::string& to) const {
        return jack_connect(client_, from.c_str(), to.c_str()) == 0;
    }
    void Disconnect(const std::string& from, const std::string& to) const {
        jack_disconnect(client_, from.c_str(), to.c_str());
    }
    jack_nframes_t SampleRate() const { return jack_get_sample_rate(client_); }
    int Xruns() const { return xruns_.load(std::memory_order_relaxed); }

    // Plays `sound` once from the next cycle on and records from that cycle until the
    // memory is full; silence before and after. An empty sound only starts the recording.
    // Once per client.
    void Play(std::vector<float> sound) {
        sound_ = std::move(sound);
        count_.store(0, std::memory_order_relaxed);
        played_.store(0, std::memory_order_relaxed);
        start_.store(true, std::memory_order_release);
    }
    bool DonePlaying() const { return !start_.load(std::memory_order_acquire) && !playing_.load(); }
    // The frame time of the sound's first sample, once it began.
    jack_nframes_t StartFrame() const { return startFrame_.load(std::memory_order_acquire); }
    // The system time (jack_get_time) its cycle ran at.
    jack_time_t StartUsecs() const { return startUsecs_.load(std::memory_order_relaxed); }
    bool Full() const { return count_.load(std::memory_order_acquire) == frames_.size(); }
    size_t Recorded() const { return count_.load(std::memory_order_acquire); }
    // Valid for k < Recorded().
    jack_nframes_t FrameAt(size_t k) const { return frames_[k]; }
    float ValueAt(int input, size_t k) const { return values_[static_cast<size_t>(input)][k]; }

private:
    static int ProcessThunk(jack_nframes_t n, void* self) {
        return static_cast<JackSoundClient*>(self)->Process(n);
    }
    static int XrunThunk(void* self) {
        static_cast<JackSoundClient*>(self)->xruns_.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }

    int Process(jack_nframes_t frames) {
        const jack_nframes_t base = jack_last_frame_time(client_);
        auto* out = static_cast<float*>(jack_port_get_buffer(out_, frames));
        std::fill(out, out + frames, 0.0f);
        if (start_.load(std::memory_order_acquire)) {
            startUsecs_.store(jack_get_time(), std::memory_order_relaxed);
            startFrame_.store(base, std::memory_order_release);
            playing_.store(true);
            recording_ = true;
            start_.store(false, std::memory_order_release);
        }
        if (playing_.load()) {
            const size_t from = played_.load(std::memory_order_relaxed);
            const size_t n = std::min<size_t>(frames, sound_.size() - from);
            std::copy(sound_.begin() + static_cast<std::ptrdiff_t>(from),
                      sound_.begin() + static_cast<std::ptrdiff_t>(from + n), out);
            played_.store(from + n, std::memory_order_relaxed);
            if (from + n == sound_.size()) playing_.store(false);
        }
        if (recording_) {
            const size_t at = count_.load(std::memory_order_relaxed);
            const size_t n = std::min<size_t>(frames, frames_.size() - at);
            for (size_t k = 0; k < in_.size(); ++k) {
                const auto* in = static_cast<const float*>(jack_port_get_buffer(in_[k], frames));
                std::copy(in, in + n, values_[k].begin() + static_cast<std::ptrdiff_t>(at));
            }
            for (size_t i = 0; i < n; ++i) frames_[at + i] = base + static_cast<jack_nframes_t>(i);
            count_.store(at + n, std::memory_order_release);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> in_;
    jack_port_t* out_ = nullptr;
    std::vector<float> sound_;
    std::vector<jack_nframes_t> frames_;
    std::vector<std::vector<float>> values_;  // per input
    std::atomic<bool> start_{false};
    std::atomic<bool> playing_{false};
    bool recording_ = false;  // the process thread's alone once the first sound began
    std::atomic<jack_nframes_t> startFrame_{0};
    std::atomic<jack_time_t> startUsecs_{0};
    std::atomic<size_t> played_{0};
    std::atomic<size_t> count_{0};
    std::atomic<int> xruns_{0};
};

}  // namespace zelvo::test
