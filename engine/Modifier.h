#pragma once
// The rule-based event transformer. Until its rules exist it passes nothing it is given
// and leaves audio-note chunks as they are, which is what an inactive Modifier does.
#include "MidiModul.h"

namespace zelvo {

class Modifier : public MidiModul {
public:
    explicit Modifier(ZelvoEngine& engine);
    ~Modifier() override;
};

}  // namespace zelvo
