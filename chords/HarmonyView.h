#pragma once
// What a Harmony module shows on the GUI thread as its notification reaches it. Qt-free:
// the panel implements it and tells the module while it exists. GUI thread only.

namespace zelvo {

struct HarmonyStatusLine;

// The Harmony panel as the engine object sees it.
class HarmonyView {
public:
    virtual ~HarmonyView() = default;
    // The module's latest status line, drawn on its room.
    virtual void ShowStatusLine(const HarmonyStatusLine& line) = 0;
};

}  // namespace zelvo
