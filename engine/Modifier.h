#pragma once
// The rule-based event transformer. Until its rules exist it passes nothing it is given
// and leaves audio-note chunks as they are, which is what an inactive Modifier does.
#include "MidiModul.h"

namespace zelvo {

class Modifier : public MidiModul {
public:
    explicit Modifier(ZelvoEngine& engine);
    ~Modifier() override;

    // Controller 6 on the control input is also remembered and shown (notification 1).
    // The delivering thread.
    void ReceiveControl(MidiChannelMessage* event) override;
    bool TakesRawControllerValues() const override { return true; }

    std::atomic<int32_t> lastController6{-1000000};  // the delivering thread writes, the GUI reads
};

}  // namespace zelvo
