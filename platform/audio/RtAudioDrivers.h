#pragma once
// The audio drivers of the running system: every device RtAudio finds through the APIs
// that open here (JACK, ALSA, PulseAudio), named "<API>: <device>". An API that does not
// answer has no devices. Listing opens no stream. GUI thread only.
#include "AudioDrivers.h"

namespace zelvo {

class RtAudioDrivers final : public AudioDrivers {
public:
    std::vector<std::string> DriverNames() override;
};

}  // namespace zelvo
