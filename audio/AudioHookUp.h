#pragma once
// The audio engine and the driver host as the program hooks them into the engine root:
// the root builds the audio engine with its own engine and keeps it, starts the driver
// saved in "Asio.Str" at start-up, lists the drivers for the settings dialog, and stops
// the driver when the room's In module goes and at shutdown. Declared before the root, so
// that it outlives it. GUI thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AsioDriver.h"
#include "AsioHost.h"
#include "AudioEngine.h"
#include "EngineRoot.h"

namespace zelvo {

// Ties the driver host and the audio engine into the engine root's audio hooks.
class AudioHookUp {
public:
    // `catalog` outlives it. `bufferSwitchTimeInfo` is the audio callback: the engine's own
    // by default; a test may put another in its place.
    explicit AudioHookUp(AsioDriverCatalog& catalog,
                         AsioHost::TimeInfoCallback bufferSwitchTimeInfo = &AsioBufferSwitchTimeInfo);
    AudioHookUp(const AudioHookUp&) = delete;
    AudioHookUp& operator=(const AudioHookUp&) = delete;

    // Fills the root's audio hooks.
    void Into(EngineRoot::Options& options);
    // A driver whose buffer size changed under the running stream is started again on the
    // GUI thread, its stream prepared anew: `post` runs a function there later. Called
    // before any driver starts.
    void FollowDriverResets(std::function<void(std::function<void()>)> post);

    AsioHost& Host() { return host_; }
    // The audio engine the root built; null before. Valid while the root lives (no stream
    // runs once it is gone).
    AudioEngine* Audio() const { return audio_; }

private:
    bool PrepareStream(const AudioStreamFormat& format, const EngineRoot::PrepareAudioStream& fallback);

    AsioHost host_;
    AudioEngine* audio_ = nullptr;
};

}  // namespace zelvo
