#pragma once
// What a Modifier shows on the GUI thread: its panel, as its notifications reach it, and
// the Active and Mute switches of its open editor. Qt-free: each implements its part and
// tells the Modifier while it exists. GUI thread only.

namespace zelvo {

// The Modifier's panel as the engine object sees it.
class ModifierView {
public:
    virtual ~ModifierView() = default;
    // The Modifier bound its tables: the panel copies its image's tables in.
    virtual void TablesBound() = 0;
    // Every other notification: the panel shows the alerts and updates its buttons.
    virtual void Notice(int code) = 0;
};

// The Active and Mute switches of the Modifier's open editor.
class ModifierSwitchesView {
public:
    virtual ~ModifierSwitchesView() = default;
    // Shows `down` on the Active (kind 0) or Mute (kind 1) switch.
    virtual void ShowSwitch(int kind, bool down) = 0;
};

}  // namespace zelvo
