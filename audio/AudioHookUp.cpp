/*
 * Fills the engine root's audio hooks with lambdas over one driver host and one audio engine. A
 * first start and a later driver reset both size the stream through PrepareStream, which relies on
 * the engine pointer that makeAudioEngine recorded.
 */
#include "AudioHookUp.h"

namespace zelvo {

AudioHookUp::AudioHookUp(AsioDriverCatalog& catalog, AsioHost::TimeInfoCallback bufferSwitchTimeInfo)
    : host_(catalog, bufferSwitchTimeInfo) {}

void AudioHookUp::Into(EngineRoot::Options& options) {
    // The caller owns the engine; audio_ and the host's record keep plain pointers to it, the
    // latter for the buffer callback.
    options.makeAudioEngine = [this](ZelvoEngine& engine) -> std::unique_ptr<AudioOutputLink> {
        auto audio = std::make_unique<AudioEngine>(engine);
        audio_ = audio.get();
        host_.State().audio = audio_;
        return audio;
    };
    options.startAudioDriver = [this](const std::string& name,
                                      const EngineRoot::PrepareAudioStream& prepare) {
        // `prepare` is captured by reference, so the lambda must not be kept beyond this call.
        return host_.StartAsioSession(name, [this, &prepare](const AudioStreamFormat& format) {
            return PrepareStream(format, prepare);
        }) == 1;
    };
    options.stopAudioDriver = [this] { host_.StopAsioSession(); };
    options.listAudioDrivers = [this] { return host_.DriverNames(); };
}

bool AudioHookUp::PrepareStream(const AudioStreamFormat& format,
                                const EngineRoot::PrepareAudioStream& fallback) {
    // The audio engine makes its stream record, the mixer's output halves, the input and
    // scratch blocks, and through the engine every module's blocks.
    if (audio_ != nullptr) return audio_->PrepareStream(host_.State());
    // Reached only before an engine is built; an empty fallback, as a driver reset passes, gives
    // false.
    return fallback && fallback(format);
}

void AudioHookUp::FollowDriverResets(std::function<void(std::function<void()>)> post) {
    host_.SetResetPoster([this, post = std::move(post)] {
        post([this] {
            host_.ServeResetRequest([this](const AudioStreamFormat& f) { return PrepareStream(f, {}); });
        });
    });
}

}  // namespace zelvo
