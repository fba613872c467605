/*
 * Runs one audio driver from loading to release and passes its callbacks on. A start loads the
 * driver by name, initialises it, reads its channels, sizes and rate into the host's record,
 * creates the buffers, lets the caller prepare for the stream's shape and only then starts the
 * driver. Stopping undoes this in reverse. The record is also the context handed to the callbacks,
 * which get from it back to the host. A reset request from the driver's thread only sets a flag
 * and calls the poster; the restart itself happens later in ServeResetRequest.
 */
#include "AsioHost.h"

#include <algorithm>
#include <cstdio>

namespace zelvo {

namespace {

template <size_t N>
void CopyText(char (&to)[N], const std::string& from) {
    // Text longer than the array is cut and still ends in a zero. The "%s" keeps a percent sign in
    // a driver's name from being read as a format.
    std::snprintf(to, N, "%s", from.c_str());
}

}  // namespace

AsioHost::AsioHost(AsioDriverCatalog& catalog, TimeInfoCallback bufferSwitchTimeInfo) : catalog_(catalog) {
    context_.bufferSwitchTimeInfo = bufferSwitchTimeInfo;
    context_.host = this;
    callbacks_.bufferSwitch = &AsioHost::AsioBufferSwitch;
    callbacks_.sampleRateChanged = &AsioHost::AsioSampleRateChanged;
    callbacks_.resetRequest = &AsioHost::AsioResetRequest;
    callbacks_.bufferSwitchTimeInfo = bufferSwitchTimeInfo;
    // This address lies inside the host itself, so the host must stay in place while a driver may
    // still call back; copying is deleted for the class.
    callbacks_.context = &context_.state;
}

AsioHost::~AsioHost() {
    StopAsioSession();
}

AsioDrivers& AsioHost::GetAsioDrivers() {
    if (drivers_ == nullptr) drivers_ = std::make_unique<AsioDrivers>(catalog_);
    return *drivers_;
}

std::vector<std::string> AsioHost::DriverNames() {
    if (drivers_ == nullptr) {
        GetAsioDrivers();
    } else {
        // Refresh keeps the open driver's object, so current_ and the pointer in the record remain
        // valid across it.
        drivers_->Refresh();
    }
    std::vector<std::string> names(static_cast<size_t>(drivers_->GetDriverCount()));
    for (size_t i = 0; i < names.size(); ++i) drivers_->GetDriverName(static_cast<int>(i), names[i]);
    return names;
}

bool AsioHost::LoadAsioDriver(const std::string& name) {
    AsioDrivers& drivers = GetAsioDrivers();
    // The driver about to be replaced must not be released under its own callback.
    if (running_ && drivers.FindDriver(name) >= 0) StopAsioSession();
    // After a stop above, no driver is current any more, so LoadDriver has no previous one to fall
    // back to. An unknown name skips that stop and leaves the running driver in place.
    const bool loaded = drivers.LoadDriver(name);
    // Both pointers are fetched again whatever the result, since LoadDriver may have destroyed the
    // object they pointed to.
    current_ = drivers.CurrentDriver();
    context_.state.driver = current_;
    return loaded;
}

int AsioHost::StartAsioSession(const std::string& name, const PrepareStream& prepare) {
    if (!LoadAsioDriver(name)) return 0;
    if (DriverInit(context_.state) != kAsioOk) {
        // The driver said why in the record; it is released at once.
        DriverExit();
        return 0;
    }
    if (InitAsioStaticData() != 0 || CreateAsioBuffers() != 0) {
        StopAsioSession();
        return 0;
    }
    AsioHostState& s = context_.state;
    // Every block sized from the stream is made now, while no buffer flows.
    const bool prepared = !prepare || prepare(AudioStreamFormat::FromDriver(s.preferredSize, s.sampleRate));
    // A refused shape short-circuits the condition, so the driver is not started at all.
    if (!prepared || DriverStart() != kAsioOk) {
        StopAsioSession();
        return 0;
    }
    running_ = true;
    runningName_ = name;
    return 1;
}

// The order matters: the stream stops before its buffers go, and DriverExit comes last because it
// clears the pointer the two earlier calls work through. With no driver loaded those calls return
// kAsioNotPresent, which is ignored here, so a failed start can call this from any step.
void AsioHost::StopAsioSession() {
    DriverStop();
    running_ = false;
    // Dropped so that a request from the stopped stream cannot restart the next one.
    resetRequested_.store(false);
    DriverDisposeBuffers();
    DriverExit();
}

int AsioHost::InitAsioStaticData() {
    AsioHostState& s = context_.state;
    if (DriverGetChannels(s.inputChannels, s.outputChannels) != kAsioOk) return -1;
    if (DriverGetBufferSize(s.minimumSize, s.maximumSize, s.preferredSize, s.granularity) != kAsioOk)
        return -2;
    if (DriverGetSampleRate(s.sampleRate) != kAsioOk) return -3;
    // Written so that a rate that is no number is mended too.
    if (!(s.sampleRate > 0.0 && s.sampleRate <= kHighestRate)) {
        // A driver reporting 192000, for example, is asked for 44100. The rate is then read back,
        // so the record holds what the driver reports and not what was asked for.
        if (DriverSetSampleRate(kFallbackRate) != kAsioOk) return -5;
        if (DriverGetSampleRate(s.sampleRate) != kAsioOk) return -6;
    }
    // Called here as a probe, before any buffer flows: the record notes whether the driver accepts
    // this call.
    s.postOutput = DriverOutputReady() == kAsioOk;
    return 0;
}

int AsioHost::CreateAsioBuffers() {
    AsioHostState& s = context_.state;
    ForgetBuffers();
    s.inputBuffers = std::clamp(s.inputChannels, 0, kMaxInputBuffers);
    s.outputBuffers = std::clamp(s.outputChannels, 0, kMaxOutputBuffers);
    // Inputs come first in the arrays and outputs follow, each numbered from 0. With 2 inputs and
    // 4 outputs, count is 6: entries 0 and 1 are input channels 0 and 1, and entries 2 to 5 are
    // output channels 0 to 3.
    const int32_t count = s.inputBuffers + s.outputBuffers;
    for (int32_t i = 0; i < count; ++i) {
        AsioBufferInfo& b = s.bufferInfos[i];
        b.isInput = i < s.inputBuffers ? 1 : 0;
        b.channelNum = i < s.inputBuffers ? i : i - s.inputBuffers;
    }
    int result = DriverCreateBuffers(s.bufferInfos, count, s.preferredSize);
    if (result != kAsioOk) return result;
    for (int32_t i = 0; i < count; ++i) {
        AsioChannelInfo& c = s.channelInfos[i];
        c.channel = s.bufferInfos[i].channelNum;
        c.isInput = s.bufferInfos[i].isInput;
        result = DriverGetChannelInfo(c);
        if (result != kAsioOk) return result;
    }
    // A failure here or in the loop above leaves the buffers made; StartAsioSession then disposes
    // of them through StopAsioSession.
    return DriverGetLatencies(s.inputLatency, s.outputLatency);
}

// Runs before buffers are described and after they are disposed of, so the record does not keep
// addresses from an earlier stream.
void AsioHost::ForgetBuffers() {
    AsioHostState& s = context_.state;
    s.inputBuffers = 0;
    s.outputBuffers = 0;
    std::fill(std::begin(s.bufferInfos), std::end(s.bufferInfos), AsioBufferInfo{});
    std::fill(std::begin(s.channelInfos), std::end(s.channelInfos), AsioChannelInfo{});
}

int AsioHost::DriverInit(AsioHostState& state) {
    state.driverVersion = 0;
    CopyText(state.driverName, "No ASIO Driver");
    if (current_ == nullptr) return kAsioNotPresent;
    if (!current_->Init()) {
        // The message is copied while current_ still points to the driver. Clearing the pointers
        // afterwards turns later forwarding calls into kAsioNotPresent, but the object stays open
        // in the list until DriverExit.
        CopyText(state.errorMessage, current_->ErrorMessage());
        current_ = nullptr;
        state.driver = nullptr;
        return kAsioNotPresent;
    }
    CopyText(state.errorMessage, "No ASIO Driver Error");
    CopyText(state.driverName, current_->DriverName());
    state.driverVersion = current_->DriverVersion();
    return kAsioOk;
}

int AsioHost::DriverExit() {
    // Asks the list and not current_, because a failed DriverInit has already cleared current_
    // while the list still owns the open driver.
    if (drivers_ != nullptr && drivers_->CurrentIndex() >= 0) drivers_->RemoveCurrentDriver();
    current_ = nullptr;
    context_.state.driver = nullptr;
    return kAsioOk;
}

int AsioHost::DriverStart() {
    return current_ != nullptr ? current_->Start() : kAsioNotPresent;
}

int AsioHost::DriverStop() {
    return current_ != nullptr ? current_->Stop() : kAsioNotPresent;
}

int AsioHost::DriverGetChannels(int32_t& inputs, int32_t& outputs) {
    // Zeroed first, so without a driver the caller does not go on with old values; the latency and
    // buffer size calls do the same.
    inputs = outputs = 0;
    return current_ != nullptr ? current_->GetChannels(inputs, outputs) : kAsioNotPresent;
}

int AsioHost::DriverGetLatencies(int32_t& input, int32_t& output) {
    input = output = 0;
    return current_ != nullptr ? current_->GetLatencies(input, output) : kAsioNotPresent;
}

int AsioHost::DriverGetBufferSize(int32_t& minimum, int32_t& maximum, int32_t& preferred,
                                  int32_t& granularity) {
    minimum = maximum = preferred = granularity = 0;
    return current_ != nullptr ? current_->GetBufferSize(minimum, maximum, preferred, granularity)
                               : kAsioNotPresent;
}

// Unlike the calls above, this leaves rate untouched when there is no driver.
int AsioHost::DriverGetSampleRate(double& rate) {
    return current_ != nullptr ? current_->GetSampleRate(rate) : kAsioNotPresent;
}

int AsioHost::DriverSetSampleRate(double rate) {
    return current_ != nullptr ? current_->SetSampleRate(rate) : kAsioNotPresent;
}

int AsioHost::DriverGetChannelInfo(AsioChannelInfo& info) {
    if (current_ != nullptr) return current_->GetChannelInfo(info);
    info.channelGroup = -1;
    info.type = 0;
    CopyText(info.name, "None");
    return kAsioNotPresent;
}

int AsioHost::DriverCreateBuffers(AsioBufferInfo* infos, int32_t count, int32_t bufferSize) {
    if (current_ != nullptr) return current_->CreateBuffers(infos, count, bufferSize, callbacks_);
    // The null test sits in the loop condition, so a null infos simply ends the loop at once.
    for (int32_t i = 0; i < count && infos != nullptr; ++i)
        infos[i].buffers[0] = infos[i].buffers[1] = nullptr;
    return kAsioNotPresent;
}

int AsioHost::DriverDisposeBuffers() {
    const int result = current_ != nullptr ? current_->DisposeBuffers() : kAsioNotPresent;
    // Their addresses are gone with them.
    ForgetBuffers();
    return result;
}

int AsioHost::DriverOutputReady() {
    return current_ != nullptr ? current_->OutputReady() : kAsioNotPresent;
}

void AsioHost::AsioBufferSwitch(void* context, int32_t half, int32_t directProcess) {
    // The context is the record, the first member of the callback context.
    auto* c = reinterpret_cast<CallbackContext*>(static_cast<AsioHostState*>(context));
    // Lives on this call's stack, so the audio callback must not keep the pointer. Without a
    // position from the driver, it is passed on as constructed.
    AsioTime time;
    int64_t position = 0;
    int64_t systemTime = 0;
    if (c->state.driver != nullptr && c->state.driver->GetSamplePosition(position, systemTime) == kAsioOk) {
        time.samplePosition = position;
        time.systemTime = systemTime;
        time.flags = 3;
    }
    if (c->bufferSwitchTimeInfo != nullptr) c->bufferSwitchTimeInfo(context, &time, half, directProcess);
}

void AsioHost::AsioSampleRateChanged(void* /*context*/, double /*rate*/) {}

void AsioHost::AsioResetRequest(void* context) {
    auto* c = reinterpret_cast<CallbackContext*>(static_cast<AsioHostState*>(context));
    // The flag stays set until the request is served or the session stops: three requests before
    // the GUI thread gets its turn call the poster once.
    if (c->host->resetRequested_.exchange(true)) return;  // one restart serves them all
    if (c->host->resetPoster_) c->host->resetPoster_();
}

bool AsioHost::ServeResetRequest(const PrepareStream& prepare) {
    // The exchange comes first, so a request is used up even when no stream runs. A posted call
    // that arrives after a stop finds the flag cleared and does nothing.
    if (!resetRequested_.exchange(false) || !running_) return false;
    const std::string name = runningName_;
    StopAsioSession();
    if (StartAsioSession(name, prepare) == 1) return true;
    std::fprintf(stderr, "Zelvo2: the audio driver %s did not start again after it changed its buffer size\n",
                 name.c_str());
    return false;
}

}  // namespace zelvo
