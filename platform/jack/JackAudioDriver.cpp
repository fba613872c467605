/*
 * Runs a host's double-buffered audio stream inside the cycles of a JACK client. Init makes the
 * ports, CreateBuffers allocates two halves for each requested channel and keeps the host's
 * callbacks, and Start installs the driver as the client's audio hook. From then on ProcessAudio
 * runs on the JACK process thread and works on those buffers without a lock. That is why they are
 * set up before the hook goes in, and why DisposeBuffers calls Stop before it lets go of them. The
 * catalog at the end offers one driver for as long as a client can be found.
 */
#include "JackAudioDriver.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "JackMidiDevices.h"

namespace zelvo {

namespace {

// The steady clock does not jump when the wall clock is set, so the times given out by
// GetSamplePosition and ProcessAudio can be compared with each other.
int64_t SystemTimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Cuts a longer name to 31 characters; the terminating zero is written either way.
void CopyName(char (&to)[32], const char* from) {
    std::snprintf(to, sizeof to, "%s", from);
}

}  // namespace

JackAudioDriver::JackAudioDriver(JackClient& client, std::string name)
    : client_(client), name_(std::move(name)) {}

// Takes the hook and the period listener away first: both point at this object.
JackAudioDriver::~JackAudioDriver() {
    DisposeBuffers();
}

// Alive comes first, so a vanished server ends the test. MakeAudioPorts publishes the outputs
// before the inputs, so seeing input 0 means the outputs are there too.
bool JackAudioDriver::Usable() {
    return client_.Alive() && client_.AudioInput(0) != nullptr;
}

bool JackAudioDriver::Init() {
    if (!client_.Alive()) {
        error_ = "The JACK server has stopped";
        return false;
    }
    // The ports belong to the client and stay when a driver goes; a later driver's Init finds them
    // made and succeeds at once.
    if (!client_.MakeAudioPorts()) {
        error_ = "JACK refused the audio ports";
        return false;
    }
    initialised_ = true;
    return true;
}

int JackAudioDriver::GetChannels(int32_t& inputs, int32_t& outputs) {
    inputs = 0;
    outputs = 0;
    if (!initialised_ || !Usable()) return kAsioNotPresent;
    inputs = JackClient::kAudioInputs;
    outputs = JackClient::kAudioOutputs;
    return kAsioOk;
}

int JackAudioDriver::GetLatencies(int32_t& input, int32_t& output) {
    input = 0;
    output = 0;
    if (!initialised_ || !Usable()) return kAsioNotPresent;
    // One period each way: the cycle that reads the input also writes the output.
    input = static_cast<int32_t>(client_.Period());
    output = static_cast<int32_t>(client_.Period());
    return kAsioOk;
}

int JackAudioDriver::GetBufferSize(int32_t& minimum, int32_t& maximum, int32_t& preferred,
                                   int32_t& granularity) {
    minimum = maximum = preferred = granularity = 0;
    if (!initialised_ || !Usable()) return kAsioNotPresent;
    // The server's period is the only size there is.
    minimum = maximum = preferred = static_cast<int32_t>(client_.Period());
    return kAsioOk;
}

int JackAudioDriver::GetSampleRate(double& rate) {
    rate = 0.0;
    if (!initialised_ || !Usable()) return kAsioNotPresent;
    rate = static_cast<double>(client_.SampleRate());
    return kAsioOk;
}

// The exact comparison works because GetSampleRate hands out the same integer converted to double:
// on a server at 48000, 48000.0 succeeds and 44100.0 fails.
int JackAudioDriver::SetSampleRate(double rate) {
    if (!initialised_ || !Usable()) return kAsioNotPresent;
    // The server decides the rate; asking for the one it has is no change.
    return rate == static_cast<double>(client_.SampleRate()) ? kAsioOk : kAsioFailed;
}

// The position is the one at the end of the last cycle played. It is not tied to Usable, so it can
// still be read after the server has gone.
int JackAudioDriver::GetSamplePosition(int64_t& position, int64_t& systemTime) {
    position = position_.load(std::memory_order_relaxed);
    systemTime = SystemTimeNs();
    return initialised_ ? kAsioOk : kAsioNotPresent;
}

int JackAudioDriver::GetChannelInfo(AsioChannelInfo& info) {
    const bool input = info.isInput != 0;
    const int count = input ? JackClient::kAudioInputs : JackClient::kAudioOutputs;
    // The channel number comes from the host and indexes the arrays below, so its range is checked
    // first.
    if (!initialised_ || info.channel < 0 || info.channel >= count) return kAsioFailed;
    const Channel& c = input ? inputs_[info.channel] : outputs_[info.channel];
    // A channel is active once CreateBuffers has given it memory, whether or not the stream runs.
    info.isActive = c.halves[0] != nullptr ? 1 : 0;
    info.channelGroup = 0;
    info.type = kSampleFloat32;
    CopyName(info.name, input ? JackClient::kAudioInputPorts[info.channel]
                              : JackClient::kAudioOutputPorts[info.channel]);
    return kAsioOk;
}

int JackAudioDriver::CreateBuffers(AsioBufferInfo* infos, int32_t count, int32_t bufferSize,
                                   const AsioCallbacks& callbacks) {
    if (!initialised_ || !Usable()) return kAsioNotPresent;
    // One set of buffers at a time: the host must call DisposeBuffers before it asks for another.
    if (running_ || !memory_.empty()) return kAsioFailed;
    if (infos == nullptr || count <= 0 || bufferSize <= 0 ||
        static_cast<jack_nframes_t>(bufferSize) != client_.Period()) {
        error_ = "The buffer size is not the JACK server's period";
        return kAsioFailed;
    }
    // All entries are checked before anything is allocated, so a bad channel number leaves no
    // half-made set behind.
    for (int32_t i = 0; i < count; ++i) {
        const AsioBufferInfo& b = infos[i];
        const int channels = b.isInput != 0 ? JackClient::kAudioInputs : JackClient::kAudioOutputs;
        if (b.channelNum < 0 || b.channelNum >= channels) return kAsioFailed;
    }
    const auto frames = static_cast<size_t>(bufferSize);
    for (int32_t i = 0; i < count; ++i) {
        AsioBufferInfo& b = infos[i];
        Channel& c = b.isInput != 0 ? inputs_[b.channelNum] : outputs_[b.channelNum];
        for (int h = 0; h < 2; ++h) {
            // A channel listed twice gets its memory once, and both entries point at the same
            // halves.
            if (c.halves[h] == nullptr) {
                memory_.push_back(std::make_unique<float[]>(frames));  // zeroed
                c.halves[h] = memory_.back().get();
            }
            b.buffers[h] = c.halves[h];
        }
    }
    callbacks_ = callbacks;
    bufferSize_ = static_cast<jack_nframes_t>(bufferSize);
    half_ = 0;
    return kAsioOk;
}

int JackAudioDriver::DisposeBuffers() {
    Stop();
    // Releasing the pointers leaves the arrays allocated for good; the clear below then destroys
    // only empty owners.
    if (hookStuck_) {
        // A call that never ended may still write them: better kept than freed under it.
        for (auto& m : memory_) static_cast<void>(m.release());
    }
    memory_.clear();
    for (Channel& c : inputs_) c = Channel{};
    for (Channel& c : outputs_) c = Channel{};
    callbacks_ = AsioCallbacks{};
    bufferSize_ = 0;
    return kAsioOk;
}

int JackAudioDriver::Start() {
    if (running_) return kAsioOk;
    if (!Usable() || memory_.empty()) return kAsioNotPresent;
    // Reset before the hook is installed, because afterwards the process thread owns these values.
    position_.store(0, std::memory_order_relaxed);
    framed_ = false;
    running_ = true;
    // Publishes the buffers and callbacks to the process thread.
    if (!client_.SetAudioHook(this)) hookStuck_ = true;
    // Another period needs other buffers, made by the host away from the process thread;
    // until then the cycles are silent.
    client_.SetPeriodListener([this](jack_nframes_t frames) {
        if (frames != bufferSize_ && callbacks_.resetRequest != nullptr)
            callbacks_.resetRequest(callbacks_.context);
    });
    if (client_.Period() != bufferSize_ && callbacks_.resetRequest != nullptr)
        callbacks_.resetRequest(callbacks_.context);  // changed before the listener was there
    return kAsioOk;
}

int JackAudioDriver::Stop() {
    if (!running_) return kAsioOk;
    running_ = false;
    // Goes first, so that no request for new buffers reaches the host from a stream that is
    // ending.
    client_.SetPeriodListener(nullptr);
    if (!client_.SetAudioHook(nullptr)) {
        hookStuck_ = true;
        std::fprintf(stderr,
                     "Zelvo2: the JACK process thread did not come back; its audio buffers are kept\n");
    }
    return kAsioOk;
}

void JackAudioDriver::ProcessAudio(jack_nframes_t frames) {
    if (frames != bufferSize_) {
        // The server changed its period under a running stream: the host's blocks are made
        // for the old one, so the cycles are silent until the host has made new ones.
        for (int k = 0; k < JackClient::kAudioOutputs; ++k) {
            jack_port_t* port = client_.AudioOutput(k);
            if (port != nullptr) std::memset(jack_port_get_buffer(port, frames), 0, frames * sizeof(float));
        }
        skipped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const int32_t h = half_;
    const size_t bytes = frames * sizeof(float);
    for (int k = 0; k < JackClient::kAudioInputs; ++k) {
        jack_port_t* port = client_.AudioInput(k);
        if (inputs_[k].halves[h] != nullptr && port != nullptr)
            std::memcpy(inputs_[k].halves[h], jack_port_get_buffer(port, frames), bytes);
    }
    // The position follows the server's frame clock, so the cycles an xrun lost show as a
    // jump of their length.
    const jack_nframes_t start = jack_last_frame_time(client_.Handle());
    // The unsigned difference survives the wrap of the frame counter: from 4294967040 to 0 is 256.
    // With a period of 256, one lost cycle moves the position by 512. Skipped cycles count as
    // well, since they leave lastStart_ alone.
    framePosition_ = framed_ ? framePosition_ + (start - lastStart_) : 0;
    framed_ = true;
    lastStart_ = start;
    AsioTime time;
    time.samplePosition = framePosition_;
    time.systemTime = SystemTimeNs();
    time.flags = 3;
    // The host gets one call per cycle, by the callback with the time if it gave one. Input half h
    // is already filled, and what the host leaves in output half h is copied out below.
    if (callbacks_.bufferSwitchTimeInfo != nullptr) {
        callbacks_.bufferSwitchTimeInfo(callbacks_.context, &time, h, 1);
    } else if (callbacks_.bufferSwitch != nullptr) {
        callbacks_.bufferSwitch(callbacks_.context, h, 1);
    }
    for (int k = 0; k < JackClient::kAudioOutputs; ++k) {
        jack_port_t* port = client_.AudioOutput(k);
        if (port == nullptr) continue;
        void* out = jack_port_get_buffer(port, frames);
        // A port without a host buffer must be silenced, since JACK does not clear audio output
        // buffers itself.
        if (outputs_[k].halves[h] != nullptr) {
            std::memcpy(out, outputs_[k].halves[h], bytes);
        } else {
            std::memset(out, 0, bytes);
        }
    }
    position_.store(time.samplePosition + frames, std::memory_order_relaxed);
    // Alternates 0, 1, 0; a skipped cycle returns earlier and does not use up a half.
    half_ = h ^ 1;
}

JackAudioDriverCatalog::JackAudioDriverCatalog(JackMidiDevices& devices)
    : devices_(devices), name_("JACK: " + devices.ProgramName()) {}

// Looks for the client on each call, so the list follows a server that comes or goes.
std::vector<std::string> JackAudioDriverCatalog::DriverNames() {
    if (devices_.LookForClient() == nullptr) return {};
    return {name_};
}

// The driver keeps a reference to the client, not ownership. The only valid index is 0, and the
// server may have gone since the names were listed.
std::unique_ptr<AsioDriver> JackAudioDriverCatalog::OpenDriver(int index) {
    JackClient* client = devices_.LookForClient();
    if (index != 0 || client == nullptr) return nullptr;
    return std::make_unique<JackAudioDriver>(*client, name_);
}

}  // namespace zelvo
