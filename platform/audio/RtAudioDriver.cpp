/*
 * Bridges an interleaved RtAudio float stream to a host that works on two alternating halves with
 * one buffer per channel. The catalog lists playable devices and makes a driver for a chosen
 * entry; Init finds that device by name and opens its stream, CreateBuffers allocates the halves,
 * and Start hands them to the callback through slot_. From then on Process runs on RtAudio's
 * thread and reaches the buffers through that slot, so Stop empties it before DisposeBuffers frees
 * memory. A frames_ of 0 means no stream is open, and a non-empty memory_ means that buffers
 * exist, which blocks a second CreateBuffers and a rate change.
 */
#include "RtAudioDriver.h"

#include <RtAudio.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

namespace zelvo {

// The header only forward-declares RtAudio, so it spells these numbers out itself; the build stops
// here if the library numbers its APIs differently.
static_assert(RtAudioDriver::kAlsa == RtAudio::LINUX_ALSA && RtAudioDriver::kPulse == RtAudio::LINUX_PULSE);

namespace {

// A steady clock does not jump when the wall clock is set. GetSamplePosition and Process both read
// it, so their times can be compared.
int64_t SystemTimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// alsa-lib prints every failed probe (no sound card, a card another program holds)
// straight to stderr; the list is read often, and a device that does not answer is simply
// not listed, so those lines only alarm. While one of these lives, they are dropped.
void DropAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                     const char* /*fmt*/, ...) {}

// Keeps alsa-lib's error printing quiet while it lives.
class QuietAlsa {
public:
    QuietAlsa() { snd_lib_error_set_handler(&DropAlsaMessage); }
    // A null handler gives alsa-lib its default printing back. The handler is global to the
    // process, so the end of a nested guard would end the silence of the outer one too.
    ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
    // A copy would restore the printing when it died, while the first guard still lived.
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;
};

bool ListedApi(RtAudio::Api api) {
    return api == RtAudio::LINUX_ALSA || api == RtAudio::LINUX_PULSE;
}

// The device's own rate when it names one, else the first of the usual ones it has.
unsigned int ChosenRate(const RtAudio::DeviceInfo& info) {
    if (info.preferredSampleRate != 0) return info.preferredSampleRate;
    for (const unsigned int rate : {48000u, 44100u})
        if (std::find(info.sampleRates.begin(), info.sampleRates.end(), rate) != info.sampleRates.end())
            return rate;
    // Reached when neither usual rate is offered: a device listing only 96000 and 192000 gets
    // 96000, and one that lists nothing is tried at 44100.
    return info.sampleRates.empty() ? 44100u : info.sampleRates.front();
}

}  // namespace

RtAudioDriver::RtAudioDriver(int api, std::string deviceName, std::string listedName)
    : api_(api), deviceName_(std::move(deviceName)), listedName_(std::move(listedName)) {}

// DisposeBuffers comes first because it stops the stream and detaches the callback from the
// buffers; only then is the stream closed.
RtAudioDriver::~RtAudioDriver() {
    DisposeBuffers();
    CloseStream();
}

bool RtAudioDriver::Init() {
    CloseStream();
    const QuietAlsa quiet;
    try {
        audio_ = std::make_unique<RtAudio>(static_cast<RtAudio::Api>(api_));
        audio_->showWarnings(false);
        const unsigned int count = audio_->getDeviceCount();
        for (unsigned int i = 0; i < count; ++i) {
            const RtAudio::DeviceInfo info = audio_->getDeviceInfo(i);
            // The name must match exactly, and the first match decides: the loop never goes on to
            // a second device of the same name.
            if (!info.probed || info.name != deviceName_) continue;
            device_ = i;
            // A device with 64 inputs is opened with its first 32; the host sees the capped count
            // through GetChannels.
            inputChannels_ = std::min(info.inputChannels, kMaxChannels);
            outputChannels_ = std::min(info.outputChannels, kMaxChannels);
            if (OpenStream(ChosenRate(info))) return true;
            // A device that plays but will not record at the same time still plays.
            inputChannels_ = 0;
            return OpenStream(ChosenRate(info));
        }
        error_ = deviceName_ + ": the device is not there any more";
    } catch (const std::exception& e) {
        error_ = e.what();
    }
    audio_.reset();
    return false;
}

// Opens device_ with the current channel counts and sets frames_ and rate_ only on success.
// Without an output channel it refuses, as the stream is built around playback.
bool RtAudioDriver::OpenStream(unsigned int rate) {
    if (audio_ == nullptr || outputChannels_ == 0) return false;
    RtAudio::StreamParameters out;
    out.deviceId = device_;
    out.nChannels = outputChannels_;
    RtAudio::StreamParameters in;
    in.deviceId = device_;
    in.nChannels = inputChannels_;
    // Goes in as a request and comes back as the size granted, so frames_ may differ from 256.
    unsigned int frames = kPreferredFrames;
    RtAudio::StreamOptions options;
    options.streamName = listedName_;
    try {
        audio_->openStream(&out, inputChannels_ > 0 ? &in : nullptr, RTAUDIO_FLOAT32, rate, &frames,
                           &RtAudioDriver::Callback, this, &options);
        frames_ = frames;
        rate_ = audio_->getStreamSampleRate();
        return true;
    } catch (const std::exception& e) {
        error_ = e.what();
        // A stream left open by the failed attempt would make the next openStream throw, and both
        // Init and SetSampleRate try a second time.
        if (audio_->isStreamOpen()) audio_->closeStream();
        return false;
    }
}

// Keeps the RtAudio object and device_, so that SetSampleRate can open the same device again.
void RtAudioDriver::CloseStream() {
    if (audio_ == nullptr) return;
    try {
        if (audio_->isStreamOpen()) audio_->closeStream();
    } catch (const std::exception&) {
        // A device that went away closes by going.
    }
    frames_ = 0;
    rate_ = 0;
}

int RtAudioDriver::GetChannels(int32_t& inputs, int32_t& outputs) {
    inputs = 0;
    outputs = 0;
    if (frames_ == 0) return kAsioNotPresent;
    inputs = static_cast<int32_t>(inputChannels_);
    outputs = static_cast<int32_t>(outputChannels_);
    return kAsioOk;
}

int RtAudioDriver::GetLatencies(int32_t& input, int32_t& output) {
    input = 0;
    output = 0;
    if (frames_ == 0) return kAsioNotPresent;
    // One buffer is reported each way: 256 frames at 48000 Hz are about 5.3 ms.
    input = static_cast<int32_t>(frames_);
    output = static_cast<int32_t>(frames_);
    return kAsioOk;
}

int RtAudioDriver::GetBufferSize(int32_t& minimum, int32_t& maximum, int32_t& preferred,
                                 int32_t& granularity) {
    minimum = maximum = preferred = granularity = 0;
    if (frames_ == 0) return kAsioNotPresent;
    // Equal limits with a granularity of 0 leave the host no choice; CreateBuffers refuses any
    // other size.
    minimum = maximum = preferred = static_cast<int32_t>(frames_);
    return kAsioOk;
}

int RtAudioDriver::GetSampleRate(double& rate) {
    rate = 0.0;
    if (frames_ == 0) return kAsioNotPresent;
    rate = static_cast<double>(rate_);
    return kAsioOk;
}

int RtAudioDriver::SetSampleRate(double rate) {
    if (frames_ == 0) return kAsioNotPresent;
    if (rate <= 0.0 || rate > 1.0e6) return kAsioFailed;
    // The fraction is cut off, so 44100.7 counts as 44100 and changes nothing on a stream at that
    // rate.
    const auto wanted = static_cast<unsigned int>(rate);
    if (wanted == rate_) return kAsioOk;
    // The buffers are sized for the present frames_, and a reopened stream may be granted another
    // size, so they must be disposed of first.
    if (running_ || !memory_.empty()) return kAsioFailed;
    const QuietAlsa quiet;
    // Saved before CloseStream sets rate_ to 0; if the wanted rate fails, the stream is reopened
    // at this one and the call still reports failure.
    const unsigned int old = rate_;
    CloseStream();
    if (OpenStream(wanted)) return kAsioOk;
    OpenStream(old);
    return kAsioFailed;
}

int RtAudioDriver::GetSamplePosition(int64_t& position, int64_t& systemTime) {
    // The position moves a whole block at a time, while the time beside it is read at this moment.
    position = position_.load(std::memory_order_relaxed);
    systemTime = SystemTimeNs();
    return kAsioOk;
}

int RtAudioDriver::GetChannelInfo(AsioChannelInfo& info) {
    const bool input = info.isInput != 0;
    const unsigned int count = input ? inputChannels_ : outputChannels_;
    if (frames_ == 0 || info.channel < 0 || static_cast<unsigned int>(info.channel) >= count)
        return kAsioFailed;
    // Looking at half 0 is enough, since CreateBuffers fills both halves of a channel together.
    // Before that call the vectors are empty and the channel counts as inactive.
    const auto& halves = input ? stream_.inputs[0] : stream_.outputs[0];
    const auto channel = static_cast<size_t>(info.channel);
    info.isActive = channel < halves.size() && halves[channel] != nullptr ? 1 : 0;
    info.channelGroup = 0;
    info.type = kSampleFloat32;
    std::snprintf(info.name, sizeof info.name, "%s %d", input ? "In" : "Out", info.channel + 1);
    return kAsioOk;
}

int RtAudioDriver::CreateBuffers(AsioBufferInfo* infos, int32_t count, int32_t bufferSize,
                                 const AsioCallbacks& callbacks) {
    if (frames_ == 0) return kAsioNotPresent;
    if (running_ || !memory_.empty()) return kAsioFailed;
    if (infos == nullptr || count <= 0 || bufferSize <= 0 ||
        static_cast<unsigned int>(bufferSize) != frames_) {
        error_ = "The buffer size is not the device's";
        return kAsioFailed;
    }
    // Every entry is checked before anything is allocated, so a bad channel number leaves no
    // half-made buffers behind.
    for (int32_t i = 0; i < count; ++i) {
        const unsigned int channels = infos[i].isInput != 0 ? inputChannels_ : outputChannels_;
        if (infos[i].channelNum < 0 || static_cast<unsigned int>(infos[i].channelNum) >= channels)
            return kAsioFailed;
    }
    for (int h = 0; h < 2; ++h) {
        stream_.inputs[h].assign(inputChannels_, nullptr);
        stream_.outputs[h].assign(outputChannels_, nullptr);
    }
    for (int32_t i = 0; i < count; ++i) {
        AsioBufferInfo& b = infos[i];
        const auto channel = static_cast<size_t>(b.channelNum);
        for (int h = 0; h < 2; ++h) {
            float*& half = b.isInput != 0 ? stream_.inputs[h][channel] : stream_.outputs[h][channel];
            // A channel named twice in the list gets the same two buffers both times. The pointers
            // stay valid as memory_ grows, because only the owning pointers move, not the arrays.
            if (half == nullptr) {
                memory_.push_back(std::make_unique<float[]>(frames_));  // zeroed
                half = memory_.back().get();
            }
            b.buffers[h] = half;
        }
    }
    stream_.callbacks = callbacks;
    stream_.frames = frames_;
    stream_.half = 0;
    return kAsioOk;
}

int RtAudioDriver::DisposeBuffers() {
    Stop();
    if (callbackStuck_) {
        // A call that never ended may still write them: better kept than freed under it.
        for (auto& m : memory_) static_cast<void>(m.release());
    }
    // After a release the entries are null, so this frees nothing more; the emptied vector is what
    // allows CreateBuffers and SetSampleRate again.
    memory_.clear();
    stream_ = Stream{};
    return kAsioOk;
}

int RtAudioDriver::Start() {
    if (running_) return kAsioOk;
    if (frames_ == 0 || memory_.empty()) return kAsioNotPresent;
    position_.store(0, std::memory_order_relaxed);
    // Set before the stream starts, because the first callback may arrive before startStream
    // returns and would otherwise play silence.
    slot_.Set(&stream_);
    try {
        audio_->startStream();
    } catch (const std::exception& e) {
        error_ = e.what();
        slot_.Set(nullptr);
        return kAsioFailed;
    }
    running_ = true;
    return kAsioOk;
}

int RtAudioDriver::Stop() {
    if (!running_) return kAsioOk;
    running_ = false;
    try {
        if (audio_->isStreamRunning()) audio_->stopStream();
    } catch (const std::exception&) {
        // A device that went away has stopped by going; the slot below makes sure.
    }
    // The slot is emptied even when stopping threw. A false result means a callback is still
    // inside Use, and DisposeBuffers then gives the memory up instead of freeing it.
    if (!slot_.Set(nullptr)) {
        callbackStuck_ = true;
        std::fprintf(stderr, "Zelvo2: the audio device's thread did not come back; its buffers are kept\n");
    }
    return kAsioOk;
}

// RtAudio takes a plain function, so the object travels as the `this` given to openStream.
// Returning 0 keeps the stream running.
int RtAudioDriver::Callback(void* out, void* in, unsigned int frames, double /*time*/,
                            unsigned int /*status*/, void* self) {
    static_cast<RtAudioDriver*>(self)->Process(static_cast<float*>(out), static_cast<const float*>(in),
                                               frames);
    return 0;
}

void RtAudioDriver::Process(float* out, const float* in, unsigned int frames) {
    const unsigned int outChannels = outputChannels_;
    const unsigned int inChannels = inputChannels_;
    slot_.Use([&](Stream* s) {
        // A block of another size would overrun the halves, so it is played as silence, as is one
        // without a stream in the slot. Neither the position nor the half advances then.
        if (s == nullptr || frames != s->frames) {
            if (out != nullptr) std::memset(out, 0, sizeof(float) * frames * outChannels);
            return;
        }
        const int32_t h = s->half;
        // The stream is interleaved, the halves one channel each.
        for (unsigned int c = 0; c < inChannels && in != nullptr; ++c) {
            float* half = s->inputs[h][c];
            if (half == nullptr) continue;
            // With 2 channels, frame 3 of channel 1 lies at 3 * 2 + 1 = 7.
            for (unsigned int f = 0; f < frames; ++f) half[f] = in[f * inChannels + c];
        }
        AsioTime time;
        time.samplePosition = position_.load(std::memory_order_relaxed);
        time.systemTime = SystemTimeNs();
        time.flags = 3;
        if (s->callbacks.bufferSwitchTimeInfo != nullptr) {
            s->callbacks.bufferSwitchTimeInfo(s->callbacks.context, &time, h, 1);
        } else if (s->callbacks.bufferSwitch != nullptr) {
            s->callbacks.bufferSwitch(s->callbacks.context, h, 1);
        }
        for (unsigned int c = 0; c < outChannels && out != nullptr; ++c) {
            const float* half = s->outputs[h][c];
            // Output channels the host took no buffer for must be written as zeros, or whatever
            // the device buffer held would be heard.
            for (unsigned int f = 0; f < frames; ++f)
                out[f * outChannels + c] = half != nullptr ? half[f] : 0.0f;
        }
        // Stored after the host's call, so the first block after Start is announced at 0 and, with
        // 256 frames, the second at 256.
        position_.store(time.samplePosition + frames, std::memory_order_relaxed);
        s->half = h ^ 1;
    });
}

// Rebuilds entries_ and returns the names in the same order, so an index into this list fits
// OpenDriver until the next call. If an API throws midway, the devices it had already given stay
// listed.
std::vector<std::string> RtAudioDriverCatalog::DriverNames() {
    entries_.clear();
    const QuietAlsa quiet;
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    for (const RtAudio::Api api : apis) {
        if (!ListedApi(api)) continue;
        try {
            RtAudio audio(api);
            audio.showWarnings(false);
            const unsigned int count = audio.getDeviceCount();
            for (unsigned int i = 0; i < count; ++i) {
                const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
                if (!info.probed || info.outputChannels == 0) continue;
                // The bare device name is kept beside the shown one, because Init compares it with
                // RtAudio's own: a device "X" of ALSA is shown as "ALSA: X" but looked up as "X".
                entries_.push_back({api, info.name, RtAudio::getApiDisplayName(api) + ": " + info.name});
            }
        } catch (const std::exception&) {
            // The API is there but its system is not running: no devices of that kind.
        }
    }
    std::vector<std::string> names;
    for (const Entry& e : entries_) names.push_back(e.name);
    return names;
}

// Gives null for an index outside the last list, so also before any listing. The driver comes back
// with no stream open; the caller has to run Init.
std::unique_ptr<AsioDriver> RtAudioDriverCatalog::OpenDriver(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
    const Entry& e = entries_[static_cast<size_t>(index)];
    return std::make_unique<RtAudioDriver>(e.api, e.device, e.name);
}

}  // namespace zelvo
