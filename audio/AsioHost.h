#pragma once
// The audio driver host: the list of drivers, loading one by name, starting and stopping
// it, and the callbacks the driver calls on its own thread. One driver runs at a time; each
// buffer switch goes to the audio callback with the host's record (`AsioHostState`) as
// context, and the host itself only forwards.
//
// A start either ends with the driver running or leaves no driver loaded at all: a driver
// that loads but fails a later step is stopped and released, and the start counts as
// failed. Before the driver starts, `prepare` gets the stream's shape, so every block
// sized from the stream is made while no buffer flows; a shape the engine refuses fails
// the start too.
//
// Threads: everything on the GUI thread except the callbacks, which run on the driver's
// thread between its start and its stop; no callback runs once StopAsioSession returns.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "AsioDriver.h"
#include "AsioDriverList.h"
#include "AsioHostState.h"
#include "AudioStreamFormat.h"

namespace zelvo {

// The audio driver host ("Asio": the engine's word for its driver model).
class AsioHost {
public:
    // Makes what the stream needs before it runs; false when the stream cannot be used.
    using PrepareStream = std::function<bool(const AudioStreamFormat&)>;
    // The audio callback: `context` is the host's record.
    using TimeInfoCallback = AsioTime* (*)(void* context, AsioTime* time, int32_t half,
                                           int32_t directProcess);

    static constexpr int32_t kMaxInputBuffers = 32;
    static constexpr int32_t kMaxOutputBuffers = 32;
    static constexpr double kHighestRate = 96000.0;
    static constexpr double kFallbackRate = 44100.0;

    // `catalog` outlives the host; `bufferSwitchTimeInfo` may be null (no audio work).
    AsioHost(AsioDriverCatalog& catalog, TimeInfoCallback bufferSwitchTimeInfo);
    ~AsioHost();  // stops and releases a running driver
    AsioHost(const AsioHost&) = delete;
    AsioHost& operator=(const AsioHost&) = delete;

    // The driver list, read from the catalog on first use.
    AsioDrivers& GetAsioDrivers();
    // Every entry's name as GetDriverName cuts it, the list read afresh (the first call
    // reads it for the first time); a current driver stays current.
    std::vector<std::string> DriverNames();
    // Makes the named driver current (AsioDrivers::LoadDriver); a running stream of the
    // driver it replaces is stopped first.
    bool LoadAsioDriver(const std::string& name);
    // 1 when the named driver loaded, initialised, made its buffers and started; else 0,
    // with no driver loaded.
    int StartAsioSession(const std::string& name, const PrepareStream& prepare);
    // Stops the driver, disposes of its buffers and releases it. Always safe.
    void StopAsioSession();
    // How a driver's reset request reaches the GUI thread: `poster` is called on the
    // driver's thread and must have ServeResetRequest run there soon. Set before any
    // driver starts; without one a request waits for a ServeResetRequest call.
    void SetResetPoster(std::function<void()> poster) { resetPoster_ = std::move(poster); }
    // After the running driver asked for it: stops the stream and starts the same driver
    // again, so the stream takes the driver's new shape. False when nothing was asked for
    // or the restart failed (then no driver runs). GUI thread.
    bool ServeResetRequest(const PrepareStream& prepare);
    // Reads channels, buffer sizes and rate into the record, mending a rate outside
    // 0 < rate <= 96000 to 44100: 0, or -1 .. -6 for the step that failed.
    int InitAsioStaticData();
    // Describes at most 32 input and 32 output buffers, has the driver make them and reads
    // their channels and the latencies: 0, or the driver's failing result.
    int CreateAsioBuffers();

    AsioHostState& State() { return context_.state; }
    const AsioCallbacks& Callbacks() const { return callbacks_; }
    bool StreamRunning() const { return running_; }

    // Forwarding operations over the current driver: its result, or kAsioNotPresent with
    // harmless values when none is current.
    int DriverInit(AsioHostState& state);
    int DriverExit();  // releases the current driver; 0
    int DriverStart();
    int DriverStop();
    int DriverGetChannels(int32_t& inputs, int32_t& outputs);
    int DriverGetLatencies(int32_t& input, int32_t& output);
    int DriverGetBufferSize(int32_t& minimum, int32_t& maximum, int32_t& preferred, int32_t& granularity);
    int DriverGetSampleRate(double& rate);
    int DriverSetSampleRate(double rate);
    int DriverGetChannelInfo(AsioChannelInfo& info);
    int DriverCreateBuffers(AsioBufferInfo* infos, int32_t count, int32_t bufferSize);
    int DriverDisposeBuffers();
    int DriverOutputReady();

    // The callbacks a driver gets besides the audio callback. Driver's thread.
    // A buffer switch without time: asks the driver for its position, then the audio callback.
    static void AsioBufferSwitch(void* context, int32_t half, int32_t directProcess);
    static void AsioSampleRateChanged(void* context, double rate);  // nothing to do
    static void AsioResetRequest(void* context);                    // a driver's thread

private:
    // What every callback gets as context: the record first, so the audio callback takes
    // the context as the record itself.
    struct CallbackContext {
        AsioHostState state;
        TimeInfoCallback bufferSwitchTimeInfo = nullptr;
        AsioHost* host = nullptr;
    };
    static_assert(std::is_standard_layout_v<CallbackContext>);

    void ForgetBuffers();

    AsioDriverCatalog& catalog_;
    std::unique_ptr<AsioDrivers> drivers_;
    AsioDriver* current_ = nullptr;  // the driver the forwarding operations use
    bool running_ = false;           // started and not stopped since
    std::string runningName_;        // the name the running driver was started by
    std::atomic<bool> resetRequested_{false};
    std::function<void()> resetPoster_;
    CallbackContext context_;
    AsioCallbacks callbacks_;
};

}  // namespace zelvo
