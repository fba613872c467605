#pragma once
// A driver that tests step by hand: the test sets its channels, buffer sizes, rate and the
// sample type of every channel (the usual ones and any other, to feed the host bad input),
// makes any operation fail, and runs buffer switches on its own thread with the input
// samples it chooses, capturing what the host wrote into both output halves after each
// switch. With a ManualClock it advances the clock by one buffer per switch, so the call
// time the host reads moves as with a real device. Threads: the test's thread only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AsioDriver.h"
#include "Clock.h"

namespace zelvo {

// A driver for tests whose buffer switches are stepped by hand on the caller's thread.
class SteppingAsioDriver final : public AsioDriver {
public:
    enum class Op {
        Init,
        Start,
        Stop,
        GetChannels,
        GetLatencies,
        GetBufferSize,
        GetSampleRate,
        SetSampleRate,
        GetSamplePosition,
        GetChannelInfo,
        CreateBuffers,
        DisposeBuffers,
        OutputReady,
    };

    // What the driver reports of itself and which sizes and rates it offers.
    struct Setup {
        std::string name = "Stepping Driver";
        int32_t version = 1;
        std::string errorMessage = "The stepping driver was told to fail";
        std::vector<int32_t> inputTypes{kSampleInt32};  // one sample type per input channel
        std::vector<int32_t> outputTypes{kSampleInt32, kSampleInt32};
        int32_t minimumSize = 16;
        int32_t maximumSize = 8192;
        int32_t preferredSize = 256;
        int32_t granularity = -1;
        double sampleRate = 48000.0;
        int32_t inputLatency = 256;
        int32_t outputLatency = 256;
        bool timeInfo = true;  // calls bufferSwitchTimeInfo; false: bufferSwitch
        bool capture = true;   // keeps every switch's output halves (off for long runs)
    };

    // What one switch left in the output buffers.
    struct Switch {
        int32_t half = 0;
        // Per output channel that has a buffer, in channel order: the bytes of both halves.
        std::vector<std::vector<uint8_t>> halves[2];
    };

    explicit SteppingAsioDriver(Setup setup, ManualClock* clock = nullptr)
        : setup_(std::move(setup)), clock_(clock) {}

    // Makes `op` return `result` (Init: false) from now on; kAsioOk heals it.
    void Fail(Op op, int result = kAsioFailed) { failures_[op] = result; }

    // The raw value of every frame of input channel `channel` from the next switch on:
    // integer types take integers, float types their value. A short list repeats its
    // last value; an empty one is silence.
    void SetInput(int channel, std::vector<double> values) { inputs_[channel] = std::move(values); }

    // Runs n buffer switches, halves 0, 1, 0, ... continuing from the last one.
    void Step(int n = 1) {
        for (int k = 0; k < n; ++k) {
            const int32_t half = static_cast<int32_t>(switches_ & 1);
            WriteInputs(half);
            if (setup_.timeInfo && callbacks_.bufferSwitchTimeInfo != nullptr) {
                AsioTime time;
                time.samplePosition = switches_ * setup_.preferredSize;
                time.systemTime = clock_ != nullptr ? clock_->EngineMicros() * 1000 : 0;
                time.flags = 3;
                callbacks_.bufferSwitchTimeInfo(callbacks_.context, &time, half, 1);
            } else if (callbacks_.bufferSwitch != nullptr) {
                callbacks_.bufferSwitch(callbacks_.context, half, 1);
            }
            if (setup_.capture) Capture(half);
            ++switches_;
            AdvanceClock();
        }
    }

    // Loses n buffer switches as a device that ran on while its host was late (an xrun):
    // the position and the clock move on, and no callback runs.
    void Skip(int n = 1) {
        for (int k = 0; k < n; ++k) {
            ++switches_;
            AdvanceClock();
        }
    }

    // The decoded values of output channel `channel` that switch `k` wrote into its half:
    // what the device plays next.
    std::vector<double> Played(size_t k, size_t channel) const {
        const Switch& s = history.at(k);
        return Decode(s.halves[s.half].at(channel), OutputType(channel));
    }

    // Encodes one raw value in a type's bytes (little- or big-endian as the type says).
    static void Encode(double value, int32_t type, uint8_t* out) {
        const int width = AsioSampleBytes(type);
        uint64_t bits = 0;
        if (type == kSampleFloat32 || type == kSampleFloat32Big) {
            const auto f = static_cast<float>(value);
            uint32_t u = 0;
            std::memcpy(&u, &f, 4);
            bits = u;
        } else if (type == kSampleFloat64 || type == kSampleFloat64Big) {
            std::memcpy(&bits, &value, 8);
        } else {
            bits = static_cast<uint64_t>(static_cast<int64_t>(value));
        }
        const bool big = type < kSampleInt16;
        for (int b = 0; b < width; ++b) {
            const auto byte = static_cast<uint8_t>(bits >> (8 * b));
            out[big ? width - 1 - b : b] = byte;
        }
    }

    // Decodes a half of one channel into raw values (integers sign-extended from their width).
    static std::vector<double> Decode(const std::vector<uint8_t>& bytes, int32_t type) {
        const int width = AsioSampleBytes(type);
        std::vector<double> values;
        if (width == 0) return values;
        for (size_t at = 0; at + static_cast<size_t>(width) <= bytes.size();
             at += static_cast<size_t>(width)) {
            uint64_t bits = 0;
            const bool big = type < kSampleInt16;
            for (int b = 0; b < width; ++b) {
                const uint8_t byte = bytes[at + static_cast<size_t>(big ? width - 1 - b : b)];
                bits |= uint64_t{byte} << (8 * b);
            }
            if (type == kSampleFloat32 || type == kSampleFloat32Big) {
                float f = 0;
                const auto u = static_cast<uint32_t>(bits);
                std::memcpy(&f, &u, 4);
                values.push_back(f);
            } else if (type == kSampleFloat64 || type == kSampleFloat64Big) {
                double d = 0;
                std::memcpy(&d, &bits, 8);
                values.push_back(d);
            } else {
                const int shift = 64 - 8 * width;
                values.push_back(static_cast<double>(static_cast<int64_t>(bits << shift) >> shift));
            }
        }
        return values;
    }

    // AsioDriver.
    bool Init() override { return Result(Op::Init) == kAsioOk; }
    std::string DriverName() override { return setup_.name; }
    int32_t DriverVersion() override { return setup_.version; }
    std::string ErrorMessage() override { return setup_.errorMessage; }
    int Start() override {
        const int r = Result(Op::Start);
        if (r == kAsioOk) running = true;
        return r;
    }
    int Stop() override {
        running = false;
        return Result(Op::Stop);
    }
    int GetChannels(int32_t& inputs, int32_t& outputs) override {
        const int r = Result(Op::GetChannels);
        inputs = r == kAsioOk ? static_cast<int32_t>(setup_.inputTypes.size()) : 0;
        outputs = r == kAsioOk ? static_cast<int32_t>(setup_.outputTypes.size()) : 0;
        return r;
    }
    int GetLatencies(int32_t& input, int32_t& output) override {
        input = setup_.inputLatency;
        output = setup_.outputLatency;
        return Result(Op::GetLatencies);
    }
    int GetBufferSize(int32_t& minimum, int32_t& maximum, int32_t& preferred, int32_t& granularity) override {
        minimum = setup_.minimumSize;
        maximum = setup_.maximumSize;
        preferred = setup_.preferredSize;
        granularity = setup_.granularity;
        return Result(Op::GetBufferSize);
    }
    int GetSampleRate(double& rate) override {
        rate = setup_.sampleRate;
        return Result(Op::GetSampleRate);
    }
    int SetSampleRate(double rate) override {
        const int r = Result(Op::SetSampleRate);
        if (r == kAsioOk) setup_.sampleRate = rate;
        return r;
    }
    int GetSamplePosition(int64_t& position, int64_t& systemTime) override {
        position = switches_ * setup_.preferredSize;
        systemTime = clock_ != nullptr ? clock_->EngineMicros() * 1000 : 0;
        return Result(Op::GetSamplePosition);
    }
    int GetChannelInfo(AsioChannelInfo& info) override {
        const int r = Result(Op::GetChannelInfo);
        if (r != kAsioOk) return r;
        const std::vector<int32_t>& types = info.isInput != 0 ? setup_.inputTypes : setup_.outputTypes;
        if (info.channel < 0 || static_cast<size_t>(info.channel) >= types.size()) return kAsioFailed;
        info.isActive = HasBuffer(info.isInput != 0, info.channel) ? 1 : 0;
        info.channelGroup = 0;
        info.type = types[static_cast<size_t>(info.channel)];
        const std::string name = (info.isInput != 0 ? "In " : "Out ") + std::to_string(info.channel + 1);
        std::snprintf(info.name, sizeof info.name, "%s", name.c_str());
        return kAsioOk;
    }
    int CreateBuffers(AsioBufferInfo* infos, int32_t count, int32_t bufferSize,
                      const AsioCallbacks& callbacks) override {
        const int r = Result(Op::CreateBuffers);
        if (r != kAsioOk) return r;
        if (bufferSize < 1) return kAsioFailed;
        buffers_.clear();
        for (int32_t i = 0; i < count; ++i) {
            AsioBufferInfo& info = infos[i];
            const std::vector<int32_t>& types = info.isInput != 0 ? setup_.inputTypes : setup_.outputTypes;
            if (info.channelNum < 0 || static_cast<size_t>(info.channelNum) >= types.size())
                return kAsioFailed;
            const int width = AsioSampleBytes(types[static_cast<size_t>(info.channelNum)]);
            Buffer& b = buffers_[{info.isInput != 0, info.channelNum}];
            for (auto& half : b.halves)
                half.assign(static_cast<size_t>(bufferSize * (width > 0 ? width : 4)), 0);
            info.buffers[0] = b.halves[0].data();
            info.buffers[1] = b.halves[1].data();
        }
        setup_.preferredSize = bufferSize;
        callbacks_ = callbacks;
        return kAsioOk;
    }
    int DisposeBuffers() override {
        buffers_.clear();
        callbacks_ = {};
        return Result(Op::DisposeBuffers);
    }
    int OutputReady() override {
        ++outputReadyCalls;
        return Result(Op::OutputReady);
    }

    std::vector<Switch> history;  // one entry per switch while capturing
    int outputReadyCalls = 0;
    bool running = false;

private:
    // The two halves of one channel's double buffer, in the channel's sample type.
    struct Buffer {
        std::vector<uint8_t> halves[2];
    };

    int Result(Op op) const {
        const auto it = failures_.find(op);
        return it == failures_.end() ? kAsioOk : it->second;
    }
    bool HasBuffer(bool input, int32_t channel) const { return buffers_.count({input, channel}) != 0; }
    int32_t OutputType(size_t channel) const {
        size_t n = 0;
        for (const auto& [key, buffer] : buffers_) {
            if (key.first) continue;
            if (n++ == channel) return setup_.outputTypes[static_cast<size_t>(key.second)];
        }
        return -1;
    }

    void WriteInputs(int32_t half) {
        for (auto& [key, buffer] : buffers_) {
            if (!key.first) continue;
            const int32_t type = setup_.inputTypes[static_cast<size_t>(key.second)];
            const int width = AsioSampleBytes(type);
            std::vector<uint8_t>& bytes = buffer.halves[half];
            std::fill(bytes.begin(), bytes.end(), 0);
            const auto it = inputs_.find(key.second);
            if (width == 0 || it == inputs_.end() || it->second.empty()) continue;
            const std::vector<double>& values = it->second;
            for (int32_t i = 0; i < setup_.preferredSize; ++i) {
                const double v = values[std::min(static_cast<size_t>(i), values.size() - 1)];
                Encode(v, type, bytes.data() + static_cast<size_t>(i * width));
            }
        }
    }

    void Capture(int32_t half) {
        Switch s;
        s.half = half;
        for (const auto& [key, buffer] : buffers_) {
            if (key.first) continue;
            s.halves[0].push_back(buffer.halves[0]);
            s.halves[1].push_back(buffer.halves[1]);
        }
        history.push_back(std::move(s));
    }

    void AdvanceClock() {
        if (clock_ == nullptr || setup_.sampleRate <= 0) return;
        const auto at = [this](int64_t k) {
            return static_cast<int64_t>(
                std::floor(static_cast<double>(k) * setup_.preferredSize * 1e6 / setup_.sampleRate));
        };
        clock_->AdvanceMicros(at(switches_) - at(switches_ - 1));
    }

    Setup setup_;
    ManualClock* clock_;
    std::map<Op, int> failures_;
    std::map<int, std::vector<double>> inputs_;
    std::map<std::pair<bool, int32_t>, Buffer> buffers_;  // (input, channel) -> both halves
    AsioCallbacks callbacks_;
    int64_t switches_ = 0;
};

}  // namespace zelvo
