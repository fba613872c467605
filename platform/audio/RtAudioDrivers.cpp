/*
 * Builds the driver list afresh on each call, in the order of RtAudio's compiled APIs and then by
 * device index, keeping only devices that can play sound.
 */
#include "RtAudioDrivers.h"

#include <RtAudio.h>

#include <exception>

namespace zelvo {

std::vector<std::string> RtAudioDrivers::DriverNames() {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    std::vector<std::string> names;
    for (const RtAudio::Api api : apis) {
        if (api != RtAudio::UNIX_JACK && api != RtAudio::LINUX_ALSA && api != RtAudio::LINUX_PULSE) continue;
        // Each API has its own try, so a failure midway keeps the names already added and moves on
        // to the next API.
        try {
            RtAudio audio(api);
            audio.showWarnings(false);
            const unsigned int count = audio.getDeviceCount();
            for (unsigned int i = 0; i < count; ++i) {
                const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
                if (!info.probed || info.outputChannels == 0) continue;
                names.push_back(RtAudio::getApiDisplayName(api) + ": " + info.name);
            }
        } catch (const std::exception&) {
            // The API is there but its system is not running: no devices of that kind.
        }
    }
    return names;
}

}  // namespace zelvo
