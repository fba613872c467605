#include "AudioHookUp.h"

namespace zelvo {

AudioHookUp::AudioHookUp(AsioDriverCatalog& catalog, AsioHost::TimeInfoCallback bufferSwitchTimeInfo)
    : host_(catalog, bufferSwitchTimeInfo) {}

void AudioHookUp::Into(EngineRoot::Options& options) {
    options.makeAudioEngine = [this](ZelvoEngine& engine) -> std::unique_ptr<AudioOutputLink> {
        auto audio = std::make_unique<AudioEngine>(engine);
        audio_ = audio.get();
        host_.State().audio = audio_;
        return audio;
    };
    options.startAudioDriver = [this](const std::string& name,
                                      const EngineRoot::PrepareAudioStream& prepare) {
        return host_.StartAsioSession(name, [this, &prepare](const AudioStreamFormat& format) {
            // The audio engine makes its stream record, the mixer's output halves, the
            // input and scratch blocks, and through the engine every module's blocks.
            return audio_ != nullptr ? audio_->PrepareStream(host_.State()) : prepare(format);
        }) == 1;
    };
    options.stopAudioDriver = [this] { host_.StopAsioSession(); };
    options.listAudioDrivers = [this] { return host_.DriverNames(); };
}

}  // namespace zelvo
